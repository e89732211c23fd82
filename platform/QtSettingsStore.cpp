/*
 * Keeps per-user string values in native-format QSettings and writes each one through to storage
 * as soon as it is set.
 */
#include "platform/QtSettingsStore.h"

QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORTAL SYSTEMS"),
                 QStringLiteral("KURVIX-7"))
{
}

QString QtSettingsStore::value(const QString &key) const
{
    // A missing key gives an invalid value, whose string is empty.
    return m_settings.value(key).toString();
}

void QtSettingsStore::setValue(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    m_settings.sync();
}

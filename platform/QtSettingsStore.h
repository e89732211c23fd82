/*
 * Declares the SettingsStore that reads and writes per-user values through one QSettings object it
 * holds for its lifetime.
 */
#pragma once

#include "platform/SettingsStore.h"

#include <QSettings>

// SettingsStore on QSettings: ~/.config/VORTAL SYSTEMS/KURVIX-7.conf on Linux.
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    QString value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;

private:
    mutable QSettings m_settings;
};

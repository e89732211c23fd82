/*
 * Reads and writes the chosen port under the key Port, and maps a port name such as COM3 to a
 * serial device: a stored Devices/COM3 entry, or a default built from the number. The number comes
 * from the fourth character alone, so only one-digit names map to a list entry.
 */
#include "platform/PortSetting.h"

#include "platform/SettingsStore.h"

namespace {
const QString kPortKey = QStringLiteral("Port");
const QString kDefaultPort = QStringLiteral("COM1");
const QString kDeviceGroup = QStringLiteral("Devices/");
}  // namespace

QStringList PortSetting::portNames()
{
    QStringList names;
    for (int i = 1; i <= kPortCount; ++i)
        names << QStringLiteral("COM%1").arg(i);
    return names;
}

QString PortSetting::read(const SettingsStore &settings)
{
    const QString stored = settings.value(kPortKey);
    return stored.isEmpty() ? kDefaultPort : stored;
}

void PortSetting::store(SettingsStore &settings, const QString &portText)
{
    settings.setValue(kPortKey, portText);
}

int PortSetting::portNumber(const QString &portText)
{
    // Only one digit is read: "COM12" gives 1, and "COM" with nothing after it gives 0.
    if (portText.size() < 4 || !portText.at(3).isDigit())
        return 0;
    return portText.at(3).digitValue();
}

int PortSetting::listIndexFor(const QString &portText)
{
    const int number = portNumber(portText);
    // "COM9" gives 9, past the eight entries, so -1.
    return (number >= 1 && number <= kPortCount) ? number - 1 : -1;
}

QString PortSetting::deviceFor(const SettingsStore &settings, const QString &portText)
{
    // A text that starts with a slash is already a device path and skips the stored mapping.
    if (portText.startsWith(QLatin1Char('/')))
        return portText;
    const QString configured = settings.value(kDeviceGroup + portText);
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    // There COMn is the device itself.
    return portText;
#else
    const int number = portNumber(portText);
    // "COM1" maps to /dev/ttyUSB0; a name without a digit is returned unchanged.
    if (number >= 1)
        return QStringLiteral("/dev/ttyUSB%1").arg(number - 1);
    return portText;
#endif
}

void PortSetting::storeDevice(SettingsStore &settings, const QString &portText,
                              const QString &device)
{
    settings.setValue(kDeviceGroup + portText, device);
}

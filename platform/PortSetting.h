#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// The persisted port ("Port", "COM1" to "COM8") and the serial device each port name stands for.
class PortSetting {
public:
    static constexpr int kPortCount = 8;

    // COM1 ... COM8, the entries of every port list.
    static QStringList portNames();
    // The stored port, "COM1" when none is stored.
    static QString read(const SettingsStore &settings);
    static void store(SettingsStore &settings, const QString &portText);
    // The whole number of the fourth character ("COM5" gives 5); 0 when it is not a digit.
    static int portNumber(const QString &portText);
    // The list entry to preselect for a port text, -1 for none.
    static int listIndexFor(const QString &portText);

    // The device behind a port name: the setting "Devices/COMn" when present, else
    // /dev/ttyUSB<n-1> (on Windows the name itself). A path is used as it stands.
    static QString deviceFor(const SettingsStore &settings, const QString &portText);
    // Stores the device a port name stands for ("Devices/COMn").
    static void storeDevice(SettingsStore &settings, const QString &portText,
                            const QString &device);
};

/*
 * Checks how PortSetting turns a port name into a device path on Linux. A Devices/<port> entry in
 * the settings wins. Otherwise a COM name with a number maps to /dev/ttyUSB of that number minus
 * one, and anything else is returned as given. storeDevice writes the same key that deviceFor
 * reads.
 */
#include "platform/PortSetting.h"

#include "support/MemorySettingsStore.h"

#include <QtTest>

class tst_portsetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceFor_data();
    void deviceFor();
    void storeDevice();
};

void tst_portsetting::deviceFor_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("configured");  // Devices/<port>, empty for none
    QTest::addColumn<QString>("device");
    // COM1 gives ttyUSB0 and COM8 gives ttyUSB7, because the device count starts at zero.
    QTest::newRow("COM1") << "COM1"
                          << ""
                          << "/dev/ttyUSB0";
    QTest::newRow("COM8") << "COM8"
                          << ""
                          << "/dev/ttyUSB7";
    // A configured device is used even when the port name has a number.
    QTest::newRow("configured") << "COM2"
                                << "/dev/ttyS0"
                                << "/dev/ttyS0";
    QTest::newRow("configured pty") << "COM1"
                                    << "/work/.run/lnzp-sim.tty"
                                    << "/work/.run/lnzp-sim.tty";
    QTest::newRow("a path as it stands") << "/dev/ttyACM0"
                                         << ""
                                         << "/dev/ttyACM0";
    // A COM name without a number has nothing to map and comes back unchanged.
    QTest::newRow("no number") << "COMX"
                               << ""
                               << "COMX";
}

// The Linux mapping; Windows uses the port name itself.
void tst_portsetting::deviceFor()
{
    QFETCH(QString, port);
    QFETCH(QString, configured);
    QFETCH(QString, device);
    MemorySettingsStore settings;
    if (!configured.isEmpty())
        settings.values.insert(QStringLiteral("Devices/") + port, configured);
    QCOMPARE(PortSetting::deviceFor(settings, port), device);
}

void tst_portsetting::storeDevice()
{
    MemorySettingsStore settings;
    PortSetting::storeDevice(settings, QStringLiteral("COM3"), QStringLiteral("/dev/ttyACM1"));
    QCOMPARE(settings.values.value(QStringLiteral("Devices/COM3")), QStringLiteral("/dev/ttyACM1"));
    QCOMPARE(PortSetting::deviceFor(settings, QStringLiteral("COM3")),
             QStringLiteral("/dev/ttyACM1"));
    // COM4 has no entry, so it falls back to 4 minus 1, which gives ttyUSB3.
    QCOMPARE(PortSetting::deviceFor(settings, QStringLiteral("COM4")),
             QStringLiteral("/dev/ttyUSB3"));
}

QTEST_GUILESS_MAIN(tst_portsetting)
#include "tst_portsetting.moc"

#pragma once

#include <QList>
#include <QString>
#include <optional>

// The serial ports of this computer with their physical identity: the device, the names udev
// gives it under /dev/serial (by-id: the adapter's maker, model and serial number; by-path: the
// USB socket), and what the adapter says of itself. Qt Core and SerialPort only.
class SerialPortList {
public:
    struct Port {
        QString device;  // /dev/ttyUSB0, COM3
        QString byId;    // /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ-if00-port0
        QString byPath;  // /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0
        QString description;
        QString serial;
        QString maker;
        // The name a line job keeps: by-id, else by-path, else the device.
        QString stableName() const
        {
            return !byId.isEmpty() ? byId : !byPath.isEmpty() ? byPath : device;
        }
    };

    static constexpr char kSystemFolder[] = "/dev/serial";

    // Every port the system reports, and every device a by-id or by-path name leads to, sorted
    // by device. folder: where by-id and by-path are (the system's unless a test gives one).
    static QList<Port> systemPorts(const QString &folder = QString::fromLatin1(kSystemFolder));
    // The port a name stands for: its device, or one of its by-id or by-path names, or a
    // symlink to the device; nothing when no listed port matches.
    static std::optional<Port> find(const QList<Port> &ports, const QString &name);
};

#pragma once

#include <QList>
#include <QString>
#include <functional>

// The serial ports the system reports; the port dialog reads them off its own thread.
class SerialPortScan {
public:
    struct Port {
        QString device;       // what the port is opened by: /dev/ttyUSB0, COM3
        QString description;  // as the system or the USB device names it
        QString maker;
        QString usbId;  // "0403:6001" (vendor:product, hex), empty when not USB
        // The name that follows the adapter (/dev/serial/by-id, else by-path); empty when none.
        QString stableName;
        QString serial;  // the adapter's serial number, when it tells one
    };
    using Scanner = std::function<QList<Port>()>;

    // QSerialPortInfo::availablePorts; may take a while (it walks the system's device tree).
    static QList<Port> systemPorts();
};

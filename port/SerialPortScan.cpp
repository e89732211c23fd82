#include "port/SerialPortScan.h"

#include <QSerialPortInfo>

QList<SerialPortScan::Port> SerialPortScan::systemPorts()
{
    QList<Port> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        Port port;
        port.device = info.systemLocation();
        port.description = info.description();
        port.maker = info.manufacturer();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            port.usbId = QStringLiteral("%1:%2")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        }
        ports << port;
    }
    return ports;
}

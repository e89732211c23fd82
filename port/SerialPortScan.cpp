/*
 * Builds the port list from QSerialPortInfo, then fills in each port's stable name and serial
 * number from SerialPortList's identities, matched by the device path.
 */
#include "port/SerialPortScan.h"

#include "line/SerialPortList.h"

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
            // Four zero-padded hex digits each, so vendor 0x403 and product 0x6001 give
            // "0403:6001".
            port.usbId = QStringLiteral("%1:%2")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        }
        ports << port;
    }
    // The names under /dev/serial and the serial numbers, for the ports listed above.
    const QList<SerialPortList::Port> identities = SerialPortList::systemPorts();
    for (Port &port : ports) {
        if (const auto found = SerialPortList::find(identities, port.device)) {
            // The by-id name wins, and by-path is used only when by-id is empty; a port with no
            // matching identity keeps both fields empty.
            port.stableName = found->byId.isEmpty() ? found->byPath : found->byId;
            port.serial = found->serial;
        }
    }
    return ports;
}

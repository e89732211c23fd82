#include "line/SerialPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>

namespace {
// Where a name finally leads: the canonical path of a device behind any symlinks.
QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}
}  // namespace

QList<SerialPortList::Port> SerialPortList::systemPorts(const QString &folder)
{
    QMap<QString, Port> byDevice;  // by canonical device path
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        Port port;
        port.device = info.systemLocation();
        port.description = info.description();
        port.serial = info.serialNumber();
        port.maker = info.manufacturer();
        byDevice.insert(resolved(port.device), port);
    }
    for (const char *kind : {"by-id", "by-path"}) {
        const QDir dir(folder + QLatin1Char('/') + QLatin1String(kind));
        const QFileInfoList links =
            dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &link : links) {
            const QString target = link.canonicalFilePath();
            if (target.isEmpty())
                continue;  // a name whose device is gone
            Port &port = byDevice[target];
            if (port.device.isEmpty())
                port.device = target;
            QString &name = qstrcmp(kind, "by-id") == 0 ? port.byId : port.byPath;
            // One name of each kind: the first in order, so the choice is the same every time.
            if (name.isEmpty())
                name = link.absoluteFilePath();
        }
    }
    return byDevice.values();
}

std::optional<SerialPortList::Port> SerialPortList::find(const QList<Port> &ports,
                                                         const QString &name)
{
    const QString target = resolved(name);
    for (const Port &port : ports) {
        if (port.device == name || port.byId == name || port.byPath == name ||
            resolved(port.device) == target)
            return port;
    }
    return std::nullopt;
}

#pragma once

#include "cli/CliOptions.h"
#include "line/SerialPortList.h"

#include <QList>
#include <QString>

// kurvix7-cli ports: every serial port with its device, by-id and by-path names, description
// and serial number; one JSON object per port with --json.
class PortsRun {
public:
    static QString run(const CliOptions &options, const QList<SerialPortList::Port> &ports);
};

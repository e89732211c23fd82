#pragma once

#include "cli/PortOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The results of a run as text for people and as JSON lines for a line's record system.
class ResultWriter {
public:
    // One compact JSON object, no line end.
    static QByteArray jsonLine(const PortOutcome &outcome);
    // item, name, value; a port column first when several ports ran. "-" for a value not read.
    // Empty when no port reached its items.
    static QString readTable(const QList<PortOutcome> &outcomes);
    // Only the items whose value read differs: item, name, file, converter, difference; "No
    // value differs." for a port where none does.
    static QString compareTable(const QList<PortOutcome> &outcomes);
    // Port, device, connection, station and model, one block per port.
    static QString infoText(const QList<PortOutcome> &outcomes);
    // "COM1 (/dev/ttyUSB0): ok - ..." for one port, each further part of the message on a line
    // of its own, indented under it.
    static QString summaryLine(const PortOutcome &outcome);
};

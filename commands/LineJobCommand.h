#pragma once

#include "line/LineJob.h"
#include "line/SerialPortList.h"
#include "session/JobPlan.h"

#include <QList>
#include <QString>

class SettingsStore;
struct Services;

// File > Save as line job...: the table on screen, where it came from, read-back and as-found as
// the window would write it, and the port of the communication setting by its adapter's name,
// written as a line job for the line station.
class LineJobCommand {
public:
    struct Input {
        PointTable table;
        JobPlan::Source source;  // empty when the table stands for no file
        bool readBack = true;
        bool asFound = false;
        QString port;  // COMn or a device, as the port setting holds it
    };

    // The job, its one slot's port by the adapter's by-id or by-path name when the system has one.
    static LineJob jobOf(const Input &input, const SettingsStore &settings,
                         const QList<SerialPortList::Port> &systemPorts);
    // Asks where, writes the job and returns its path; empty when cancelled or not written (the
    // reason is said).
    static QString save(const Input &input, Services &services, const QString &folder);
};

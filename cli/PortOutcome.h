#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "model/PointTable.h"
#include "records/JobRecord.h"
#include "records/StoreResult.h"
#include "session/JobReport.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <optional>

// What one port's run found, for the text and JSON results.
struct PortOutcome {
    QString port;  // as given on the command line
    CliOptions::Command command = CliOptions::Command::Info;
    QString device;                // the device tried
    QString portError;             // the system's reason when it could not be opened or was lost
    bool connected = false;        // the connection check was answered
    qint16 modelCode = 0;          // 0 when no model code was read
    std::optional<QChar> station;  // the station address the converter answered with
    ExitCode::Code code = ExitCode::Success;
    QString outcome;  // word for the machine record
    QString message;  // for the user, in the user's language; empty when fine
    // The message in its parts, one line each in the text report (message joins them).
    QStringList messageLines;
    std::optional<JobReport> report;  // when a bulk job was started
    QString job;                      // the job's uuid, when the engine ran one
    // The job as its record holds it: the items' verdicts come from here.
    std::optional<JobRecord> jobRecord;
    std::optional<PointTable> expected;    // the file's table for write, verify and compare
    std::optional<PointTable> asFound;     // write --as-found: all 50 values read before writing
    QString file;                          // the file read or written
    QString fileError;                     // why the job's output file could not be written
    std::chrono::milliseconds elapsed{0};  // whole run of the port, checks included
    bool recorded = false;                 // the run ended in a record of the history
    std::optional<StoreResult> record;     // where it was stored; none while still pending
    QString recordUuid;                    // the record's uuid, known before it is stored
};

#pragma once

#include "cli/ExitCode.h"
#include "records/JobRecord.h"

#include <QString>

// The command line's exit code for a job's outcome (the outcome itself is JobRecord's), and the
// verdict of the identification check alone, which is no job.
class OutcomeJudge {
public:
    struct Verdict {
        ExitCode::Code code = ExitCode::Success;
        QString outcome;  // "ok", "no-connection", "wrong-model"
    };

    static ExitCode::Code exitCodeOf(JobRecord::Outcome outcome);
    // The identification check alone: online, or which model answered (0 when none).
    static Verdict judgeIdentity(bool online, qint16 modelCode);
};

#pragma once

#include "cli/ExitCode.h"
#include "records/JobRecord.h"

#include <QString>
#include <QStringList>

// The command line's exit code for a job's outcome (the outcome itself is JobRecord's), and the
// verdict of the identification check alone, which is no job.
class OutcomeJudge {
public:
    struct Verdict {
        ExitCode::Code code = ExitCode::Success;
        JobOutcome outcome = JobOutcome::Ok;  // Ok, NoConnection or WrongModel
    };

    static ExitCode::Code exitCodeOf(JobRecord::Outcome outcome);
    // The identification check alone: online, or which model answered (0 when none).
    static Verdict judgeIdentity(bool online, qint16 modelCode);
    // The word of a port's run that ended before any job because a file could not be read or
    // written; every other run's word is its job's outcome word.
    static QString fileErrorWord();
    // Every word a port's run can end with, for --help: the outcome words, then file-error.
    static QStringList runWords();
};

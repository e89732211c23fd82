#pragma once

#include "cli/ExitCode.h"
#include "model/PointTable.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QString>
#include <optional>

// How one port's run ended, as an exit code and a word for the machine record, from what the
// session reported; and the verdict word of each item.
class OutcomeJudge {
public:
    struct Verdict {
        ExitCode::Code code = ExitCode::Success;
        QString outcome;  // "ok", "differences", "no-connection", "wrong-model", ...
    };

    // A bulk job's end; expected is the file's table for write, verify and compare.
    static Verdict judge(const JobReport &report, const std::optional<PointTable> &expected);
    static Verdict judge(ConverterSession::Refusal why);
    // The identification check alone: online, or which model answered (0 when none).
    static Verdict judgeIdentity(bool online, qint16 modelCode);

    // "ok", "no-reply", "invalid-reply" (a read answered with a spoiled reply), "unconfirmed" (a
    // write without a valid reply), "refused:5", "bad-data", "port-lost", "not-sent".
    static QString itemWord(JobReport::Item item, QChar code = {});
    // One item: the write and read outcomes combined with the comparison, when there is one. An
    // unconfirmed write is settled by its read-back: "ok" when it matches, "differs" when not.
    static QString itemVerdict(const JobReport &report, int item,
                               const std::optional<PointTable> &expected, QChar readCode = {});
};

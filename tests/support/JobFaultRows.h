#pragma once

#include "model/PointTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// One table of plans x faults that the engine, the window and the command line each run against
// the simulator, so that the three are held to the same outcome and the same verdict per item.
struct JobFaultRow {
    enum class Plan { Write, WriteReadBack, WriteAsFound, Read, Verify };
    const char *name;
    Plan plan;
    QStringList simOptions;
    int cancelAtItem;  // 0: none; else cancel while this item is on the line
    const char *outcome;
    int item;  // an item whose verdict is checked
    const char *verdict;
};

inline QList<JobFaultRow> jobFaultRows()
{
    using P = JobFaultRow::Plan;
    return {
        {"write, read-back", P::WriteReadBack, {}, 0, "ok", 30, "ok"},
        {"write, as-found first", P::WriteAsFound, {}, 0, "ok", 1, "ok"},
        {"read", P::Read, {}, 0, "ok", 50, "ok"},
        {"verify", P::Verify, {}, 0, "differences", 1, "differs"},
        {"refused with its code",
         P::WriteReadBack,
         {"--refuse", "1105:4"},
         0,
         "items-failed",
         30,
         "refused:4"},
        {"write reply dropped",
         P::WriteReadBack,
         {"--drop", "1009"},
         0,
         "items-failed",
         9,
         "unconfirmed"},
        {"write reply spoiled, confirmed by the read-back",
         P::WriteReadBack,
         {"--spoil-bcc", "1105:write"},
         0,
         "ok",
         30,
         "ok"},
        {"hang-up", P::WriteReadBack, {"--hangup-after", "20"}, 0, "items-failed", 40, "port-lost"},
        {"cancel at item 1", P::Write, {"--baud", "9600"}, 1, "cancelled", 2, "not-sent"},
        {"cancel at item 25, read-back asked",
         P::WriteReadBack,
         {"--baud", "9600"},
         25,
         "cancelled",
         10,
         "not-read-back"},
        {"cancel with the last item on the line", P::Write, {"--baud", "9600"}, 50, "ok", 50, "ok"},
        {"cancel with the last read on the line", P::Read, {"--baud", "9600"}, 50, "ok", 50, "ok"},
        {"read-back reply spoiled",
         P::WriteReadBack,
         {"--spoil-bcc", "1009:read"},
         0,
         "items-failed",
         9,
         "invalid-reply"},
        {"write without read-back", P::Write, {}, 0, "ok", 30, "ok"},
    };
}

// The one pass rule: outcome ok, and a write read back (a write without read-back never passes).
inline bool jobFaultRowPasses(const JobFaultRow &row)
{
    return QLatin1String(row.outcome) == QLatin1String("ok") &&
           row.plan != JobFaultRow::Plan::Write;
}

// What the converter holds after a write agrees with item k's verdict: the value written where
// the verdict says it went in, the value before where it says nothing did; the others claim
// neither. Empty when it agrees, else what disagrees.
inline QString heldDisagrees(int k, const QString &verdict, qint16 held, qint16 written,
                             qint16 before)
{
    const bool in = verdict == QLatin1String("ok") || verdict == QLatin1String("not-read-back");
    const bool out =
        verdict == QLatin1String("not-sent") || verdict.startsWith(QLatin1String("refused"));
    if ((in && held != written) || (out && held != before))
        return PointTable::itemName(k) + QLatin1Char(' ') + verdict;
    return {};
}

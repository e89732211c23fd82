#pragma once

#include "job/JobVerdict.h"
#include "model/DataFile.h"
#include "session/JobPlan.h"
#include "session/JobReport.h"

#include <QChar>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>

// One job's whole report: the plan, every phase it ran (the as-found read too), how it ended,
// and what this job itself learnt of the port and the converter.
struct JobResult {
    QString uuid;       // the job's identity, shared by its journal entry and its record
    QDateTime started;  // UTC, milliseconds
    JobPlan plan;
    // The main phase; a write whose as-found read failed sent nothing and ends as that read did.
    JobReport report;
    // The as-found read of a write that asked for it.
    std::optional<JobReport> asFoundReport;

    // Facts of this job only, reset at its start.
    bool connected = false;  // a converter answered this job's identification check
    qint16 modelCode = 0;    // read by this job; 0 when none was read
    std::optional<QChar> station;
    QString device;
    QString portError;
    // The data file a read wrote its values to, when the plan named one and all 50 were read.
    std::optional<DataFile::WriteResult> output;

    // All 50 values found before the write, when the as-found read got them.
    std::optional<PointTable> asFound() const
    {
        if (!asFoundReport || !asFoundReport->fullySucceeded())
            return std::nullopt;
        PointTable found;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            found.setValue(k, *asFoundReport->values.at(std::size_t(k)));
        return found;
    }
    // Asked for the values as found and did not get them: nothing was written.
    bool asFoundFailed() const { return plan.asFound && plan.writes() && !asFound(); }
    // The job core's judgement of the whole job, as its record keeps it: a write whose as-found
    // read failed (its report is that read's) is still judged as a write.
    JobVerdict verdict() const
    {
        const JobVerdict judged = report.verdict(plan.expected());
        JobVerdict::Items items{};
        for (int k = 1; k <= JobVerdict::kItems; ++k)
            items.at(std::size_t(k - 1)) = judged.facts(k);
        return JobVerdict(plan.writes(), report.verified, items, judged.outcome());
    }
};

Q_DECLARE_METATYPE(JobResult)

#pragma once

#include "records/JobRecord.h"
#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

#include <QList>

// A unit's history by its tag: every job on it, and how its as-found values drifted from the
// as-left values of the job before, as a table and a small plot.
class UnitPage {
public:
    static constexpr int kMaxJobs = 500;

    static WebResponse answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language);
    // records: newest first, as the history lists them.
    static QString body(const QString &tag, const QList<JobRecord> &records,
                        WebText::Language language);
    // The plot of the largest drift of each job, as inline SVG (no script, no style).
    static QString driftPlot(const QList<int> &drifts);
};

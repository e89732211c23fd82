/*
 * Provides makeRecord, which gives the history tests a JobRecord shaped like a stored, verified
 * write job. It has a fixed context, an item table of expected values, read-backs and as-found
 * values, and the caller's tag, port, outcome and time.
 */
#pragma once

#include "records/JobRecord.h"

#include <QDateTime>

// A stored-looking record of a verified write: values 10 * k, read back as written except
// item `differing` (one more), with as-found values 5 * k.
inline JobRecord makeRecord(const QString &tag, const QString &port, JobRecord::Outcome outcome,
                            const QDateTime &time, int differing = 0)
{
    JobRecord::Context c;
    c.operation = JobRecord::Operation::Write;
    c.origin = JobRecord::Origin::Window;
    c.program = QStringLiteral("kurvix7");
    c.programVersion = QStringLiteral("1.0.0");
    c.port = port;
    c.device = QStringLiteral("/dev/ttyUSB0");
    c.connected = true;
    c.modelCode = 1428;
    c.station = QLatin1Char('1');
    c.tag = tag;
    c.note = QStringLiteral("line 2");
    JobRecord r = JobRecord::withoutReport(outcome, c);
    r.time = time;
    r.verified = true;
    // Indexed by item number minus one, so item k lands at k - 1. With differing = 30, item 30
    // reads back as 301 instead of 300.
    std::array<qint16, PointTable::kLastItem> found{};
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        JobRecord::Item &item = r.items.at(std::size_t(k - 1));
        item.expected = qint16(10 * k);
        item.write = JobRecord::Verdict::Done;
        item.read = qint16(10 * k + (k == differing ? 1 : 0));
        item.readVerdict = JobRecord::Verdict::Done;
        found.at(std::size_t(k - 1)) = qint16(5 * k);
    }
    r.asFound = found;
    return r;
}

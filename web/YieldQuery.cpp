/*
 * Counts the line station's jobs since a given moment in three queries over the same rows: per UTC
 * day, per job file (the 100 with the most jobs) and per failing outcome. Each query is the shared
 * FROM and WHERE text with its own select list and grouping, and each binds one value, the start
 * time. PostgreSQL and SQLite differ in how the time is passed, how a day is cut and how the file
 * hash comes out, so those fragments are chosen once from the store's dialect. The first query
 * that fails ends the run with no result and the database's error.
 */
#include "web/YieldQuery.h"

#include "records/RecordRowMapping.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Binds the one placeholder each query has, the start time, then runs the query; on failure the
// error is the driver's text.
bool exec(QSqlQuery &q, const QVariant &since, QString *error)
{
    q.addBindValue(since);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

}  // namespace

std::optional<YieldQuery> YieldQuery::run(RecordStore &store, const QDateTime &since,
                                          QString *error)
{
    const bool pg = store.dialect() == RecordSchema::Dialect::PostgreSQL;
    // PostgreSQL gets the time in JobRecord's text form, and SQLite gets milliseconds since the
    // epoch, the same unit the SQLite day expression divides by 1000.
    const QVariant from =
        pg ? QVariant(JobRecord::timeText(since)) : QVariant(since.toMSecsSinceEpoch());
    // The ids of a range of the time index, as the history's --since takes them.
    const QString where =
        QStringLiteral(
            " FROM records WHERE id IN (SELECT id FROM records WHERE recorded_at >= ?) "
            "AND %1")
            .arg(RecordSchema::lineJobCondition());
    // coalesce turns a NULL sum into 0; a job counts as passed only when it is ok and verified.
    const QString passed =
        QStringLiteral("coalesce(sum(CASE WHEN outcome = '%1' AND verified THEN 1 ELSE 0 END), 0)")
            .arg(JobRecord::word(JobRecord::Outcome::Ok));
    const QString day = pg ? QStringLiteral("to_char(recorded_at AT TIME ZONE 'UTC', 'YYYY-MM-DD')")
                           : QStringLiteral("date(recorded_at / 1000, 'unixepoch')");
    // SQLite's hex() gives upper case, and lower() turns it to lower case.
    const QString hash =
        pg ? QStringLiteral("file_sha256") : QStringLiteral("lower(hex(file_sha256))");

    YieldQuery y;
    QSqlQuery q(store.database());
    q.prepare(QStringLiteral("SELECT %1, count(*), %2").arg(day, passed) + where +
              QStringLiteral(" GROUP BY 1 ORDER BY 1 DESC"));
    if (!exec(q, from, error))
        return std::nullopt;
    while (q.next())
        y.days << Day{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    // finish() releases the result before the same QSqlQuery is prepared again.
    q.finish();

    // The rows are grouped by hash, so each hash shows one file name (the largest by max); ORDER
    // BY 3 is the count, most jobs first, capped at 100.
    q.prepare(QStringLiteral("SELECT %1, max(file_name), count(*), %2").arg(hash, passed) + where +
              QStringLiteral(" GROUP BY 1 ORDER BY 3 DESC LIMIT 100"));
    if (!exec(q, from, error))
        return std::nullopt;
    while (q.next())
        y.jobs << Job{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                      q.value(3).toLongLong()};
    q.finish();

    // Written without read-back counts as a failure of its own: outcome ok, not verified.
    q.prepare(QStringLiteral("SELECT outcome, count(*)") + where +
              QStringLiteral(" AND NOT (outcome = '%1' AND verified) GROUP BY 1 ORDER BY 2 DESC")
                  .arg(JobRecord::word(JobRecord::Outcome::Ok)));
    if (!exec(q, from, error))
        return std::nullopt;
    while (q.next()) {
        const std::optional<JobRecord::Outcome> outcome =
            JobRecord::outcomeFrom(q.value(0).toString());
        // An outcome word that outcomeFrom does not know is skipped instead of shown.
        if (outcome)
            y.failures << Failure{*outcome, q.value(1).toLongLong()};
    }
    return y;
}

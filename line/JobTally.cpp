#include "line/JobTally.h"

#include "records/JobRecorder.h"

#include <utility>

JobTally::JobTally(const LineJob &job, RecordConfig config, QObject *parent)
    : QObject(parent),
      m_table(job.table),
      m_sha256(job.dataSha256.toLower()),
      m_reader(std::move(config))
{
    connect(&m_reader, &RecordReader::listed, this, &JobTally::onListed);
}

bool JobTally::matches(const JobRecord &record) const
{
    if (record.unreadable || record.origin != JobRecord::Origin::LineStation ||
        record.operation != JobRecord::Operation::Write || record.fileSha256.toLower() != m_sha256)
        return false;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (record.items.at(std::size_t(k - 1)).expected != m_table.value(k))
            return false;
    }
    return true;
}

void JobTally::follow(JobRecorder &recorder)
{
    connect(&recorder, &JobRecorder::recorded, this, &JobTally::refresh);
}

void JobTally::refresh()
{
    if (m_ticket != 0) {
        m_again = true;
        return;
    }
    m_scan = {};
    m_scanTop = m_seenId;
    request(0);
}

void JobTally::request(qint64 beforeId)
{
    RecordFilter filter;
    filter.limit = kPage;
    filter.beforeId = beforeId;
    m_ticket = m_reader.list(filter);
}

void JobTally::onListed(quint64 ticket, const QList<JobRecord> &records, const QString &error)
{
    if (ticket != m_ticket)
        return;
    if (!error.isEmpty()) {
        // Nothing of a half reading is kept: the next one starts again where this one did.
        m_ticket = 0;
        m_error = error;
        m_again = false;
        Q_EMIT changed();
        return;
    }
    // Ids only grow, and are committed in their order (each append holds the chain's lock to
    // its commit): the reading ends at the first record the last one counted.
    bool reachedSeen = false;
    for (const JobRecord &record : records) {
        if (record.id <= m_seenId) {
            reachedSeen = true;
            break;
        }
        m_scanTop = qMax(m_scanTop, record.id);
        if (matches(record))
            (record.verdict().passes() ? m_scan.passed : m_scan.failed) += 1;
    }
    if (!reachedSeen && records.size() == kPage && records.last().id > 1) {
        request(records.last().id);
        return;
    }
    m_ticket = 0;
    m_counted.passed += m_scan.passed;
    m_counted.failed += m_scan.failed;
    m_seenId = m_scanTop;
    m_ready = true;
    m_error.clear();
    Q_EMIT changed();
    if (std::exchange(m_again, false))
        refresh();
}

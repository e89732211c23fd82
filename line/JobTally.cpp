#include "line/JobTally.h"

#include "records/JobRecorder.h"

#include <utility>

JobTally::JobTally(const LineJob &job, RecordConfig config, QObject *parent)
    : QObject(parent),
      m_table(job.table),
      m_sha256(job.dataSha256.toLower()),
      m_reader(std::move(config))
{
    connect(&m_reader, &RecordReader::lineRunsCounted, this, &JobTally::onCounted);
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
    m_ticket = m_reader.countLineRuns(m_sha256, m_table, m_seenId);
}

void JobTally::onCounted(quint64 ticket, const RecordStore::LineRuns &runs, const QString &error)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    if (!error.isEmpty()) {
        // Nothing counted: the next count starts again where this one did.
        m_error = error;
        m_again = false;
        Q_EMIT changed();
        return;
    }
    // Ids only grow, and are committed in their order (each append holds the chain's lock to
    // its commit): the next count starts after the newest record this one reached.
    m_counted.passed += int(runs.passed);
    m_counted.failed += int(runs.failed);
    m_seenId = runs.topId;
    m_ready = true;
    m_error.clear();
    Q_EMIT changed();
    if (std::exchange(m_again, false))
        refresh();
}

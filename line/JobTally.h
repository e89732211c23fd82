#pragma once

#include "line/StationModel.h"
#include "records/RecordConfig.h"
#include "records/RecordReader.h"

#include <QObject>

class JobRecorder;

// Passed, failed, total and yield of a line job's runs, from the records. A run of the job is a
// record the line station made writing the job's values from its data file (the same SHA-256 and
// the same fifty values). The database counts them in one query on the reader's thread; after
// the first count only the records stored since are counted.
class JobTally : public QObject {
    Q_OBJECT
public:
    // The history's page: a count spans any number of them.
    static constexpr int kPage = 500;

    JobTally(const LineJob &job, RecordConfig config, QObject *parent = nullptr);

    const StationModel::Counters &counters() const { return m_counted; }
    // The first reading has come back.
    bool ready() const { return m_ready; }
    // The database's words when the last reading failed; empty otherwise.
    QString error() const { return m_error; }

    // Reads what was stored since the last reading (everything, the first time).
    void refresh();
    // Reads again each time the recorder has stored a record.
    void follow(JobRecorder &recorder);

Q_SIGNALS:
    void changed();

private:
    void onCounted(quint64 ticket, const RecordStore::LineRuns &runs, const QString &error);

    PointTable m_table;
    QString m_sha256;
    RecordReader m_reader;
    StationModel::Counters m_counted;
    qint64 m_seenId = 0;   // the newest record counted
    quint64 m_ticket = 0;  // of the count asked for; 0 when none is under way
    bool m_again = false;  // a record was stored during the count
    bool m_ready = false;
    QString m_error;
};

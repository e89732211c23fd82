#pragma once

#include "line/StationModel.h"
#include "records/RecordConfig.h"
#include "records/RecordReader.h"

#include <QObject>

class JobRecorder;

// Passed, failed, total and yield of a line job's runs, from the records. A run of the job is a
// record the line station made writing the job's values from its data file (the same SHA-256 and
// the same fifty values). The records are read on the reader's thread, newest first a page at a
// time; after the first reading only the records stored since are read.
class JobTally : public QObject {
    Q_OBJECT
public:
    static constexpr int kPage = 500;

    JobTally(const LineJob &job, RecordConfig config, QObject *parent = nullptr);

    bool matches(const JobRecord &record) const;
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
    void request(qint64 beforeId);
    void onListed(quint64 ticket, const QList<JobRecord> &records, const QString &error);

    PointTable m_table;
    QString m_sha256;
    RecordReader m_reader;
    StationModel::Counters m_counted;
    StationModel::Counters m_scan;  // of the reading under way
    qint64 m_seenId = 0;            // the newest record counted
    qint64 m_scanTop = 0;           // the newest record of the reading under way
    quint64 m_ticket = 0;           // of the page asked for; 0 when no reading is under way
    bool m_again = false;           // a record was stored during the reading
    bool m_ready = false;
    QString m_error;
};

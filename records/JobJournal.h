#pragma once

#include "records/JobRecord.h"
#include "records/JournalEntry.h"
#include "session/JobResult.h"

#include <QList>
#include <QString>
#include <memory>

// The local journal of jobs under way, beside the records database: a job is noted (and on
// disk) before its first frame, each write as it goes out; its record replaces the entry. An
// entry left by a program that stopped without a word becomes a record of an interrupted job.
class JobJournal {
public:
    explicit JobJournal(QString folder);

    // The journal's folder beside a records database file.
    static QString folderBeside(const QString &databasePath);

    // Notes the job: in the file (and so past a crash of the program) when this returns; null
    // with error set when it cannot. makeDurable() takes it past a power cut.
    std::shared_ptr<JournalEntry> begin(const JobResult &job, const QString &program,
                                        const QString &programVersion, QString *error);
    // The entry and its name synced to disk: slow on some disks, so off the window's thread.
    static void makeDurable(JournalEntry &entry);
    // The converter the job's check accepted: connection, device, model and station.
    static void noteIdentity(JournalEntry &entry, const JobResult &job);
    // A write of the job is going out.
    static void noteWrite(JournalEntry &entry, int item, qint16 value);

    struct Orphan {
        std::shared_ptr<JournalEntry> entry;  // locked by this program now
        // Outcome interrupted, the writes sent as unconfirmed; the connection, device and model
        // as the journal saw them.
        JobRecord record;
    };
    // The entries whose program is gone, each taken (locked) by this program; an entry that
    // cannot be read is recorded with what could be read of it.
    QList<Orphan> takeOrphans();

private:
    QString m_folder;
};

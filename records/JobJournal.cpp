/*
 * Keeps one journal file per job in a folder beside the database, so that a job cut off before its
 * record was stored can later be recorded as interrupted. begin makes the file under a temporary
 * name, locks it, writes a one-line JSON header and renames it into place. noteIdentity and
 * noteWrite each append one line, and makeDurable syncs the file and then its folder. takeOrphans,
 * run later, removes stale unrenamed files and turns each unlocked entry into a JobRecord, marking
 * each journaled write as unconfirmed. Off Unix, begin fails and takeOrphans returns nothing.
 */
#include "records/JobJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// An entry is named <uuid>.job, and .new is added while it is being made, so the "*.job" pattern
// in takeOrphans never matches an entry that is not finished.
const QString kSuffix = QStringLiteral(".job");
const QString kFreshSuffix = QStringLiteral(".new");

#ifdef Q_OS_UNIX
void syncFolder(const QString &folder)
{
    // The new entry's name is durable too, not only its bytes.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened is not synced, and no error is reported.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

}  // namespace

JobJournal::JobJournal(QString folder)
    : m_folder(std::move(folder))
{
}

QString JobJournal::folderBeside(const QString &databasePath)
{
    // For example, /data/jobs.db gives /data/journal.
    return QFileInfo(databasePath).absolutePath() + QStringLiteral("/journal");
}

std::shared_ptr<JournalEntry> JobJournal::begin(const JobResult &job, const QString &program,
                                                const QString &programVersion, QString *error)
{
#ifdef Q_OS_UNIX
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make %1").arg(m_folder);
        return nullptr;
    }
    // Made and locked under a name no one looks for, then renamed: another program starting
    // meanwhile never sees an entry that is not locked yet.
    const QString path = m_folder + QLatin1Char('/') + job.uuid + kSuffix;
    const QString fresh = path + kFreshSuffix;
    // O_EXCL makes the open fail when the .new name already exists, so two begins for one uuid
    // never share a file; O_APPEND puts each line at the end.
    const int fd = ::open(QFile::encodeName(fresh).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    // Held until the record is stored, or the process ends: the kernel lets it go with it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        ::close(fd);
        return nullptr;
    }
    // From here on the entry holds fd and the temporary path, and every failure below goes through
    // entry->remove.
    auto entry = std::make_shared<JournalEntry>(fresh, fd);
    const JobPlan &plan = job.plan;
    QJsonObject o;
    o.insert(QStringLiteral("uuid"), job.uuid);
    o.insert(QStringLiteral("started_ms"), job.started.toMSecsSinceEpoch());
    o.insert(QStringLiteral("program"), program);
    o.insert(QStringLiteral("program_version"), programVersion);
    o.insert(QStringLiteral("origin"), JobRecord::word(plan.front));
    o.insert(QStringLiteral("operation"), JobRecord::word(plan.kind));
    o.insert(QStringLiteral("port"), plan.port);
    o.insert(QStringLiteral("tag"), plan.tag);
    o.insert(QStringLiteral("note"), plan.note);
    o.insert(QStringLiteral("read_back"), plan.readBack);
    o.insert(QStringLiteral("file_name"), plan.source.fileName);
    o.insert(QStringLiteral("file_sha256"), plan.source.sha256);
    if (plan.source.fitWorstDeviation)
        o.insert(QStringLiteral("fit_worst_deviation"), *plan.source.fitWorstDeviation);
    // Expected values are written only when the plan has them, as one array over items kFirstItem
    // to kLastItem; takeOrphans uses the array only when its size is kLastItem.
    if (plan.expected()) {
        QJsonArray values;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            values.append(int(plan.table.value(k)));
        o.insert(QStringLiteral("expected"), values);
    }
    // The header is written before the rename, so any .job file found later has its header line;
    // errno then describes whichever of the two calls failed.
    if (!entry->append(QJsonDocument(o).toJson(QJsonDocument::Compact)) ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        entry->remove();
        return nullptr;
    }
    // The entry follows the file to its final name, which makeDurable uses for the folder sync.
    entry->setPath(path);
    return entry;
#else
    Q_UNUSED(job);
    Q_UNUSED(program);
    Q_UNUSED(programVersion);
    *error = QStringLiteral("no journal on this system");
    return nullptr;
#endif
}

void JobJournal::makeDurable(JournalEntry &entry)
{
    // The file's bytes are synced first and then its folder, so the rename also reaches the disk.
    entry.sync();
#ifdef Q_OS_UNIX
    syncFolder(QFileInfo(entry.path()).absolutePath());
#endif
}

void JobJournal::noteIdentity(JournalEntry &entry, const JobResult &job)
{
    QJsonObject o;
    o.insert(QStringLiteral("connected"), job.connected);
    o.insert(QStringLiteral("device"), job.device);
    o.insert(QStringLiteral("model_code"), int(job.modelCode));
    if (job.station)
        o.insert(QStringLiteral("station"), QString(*job.station));
    // The identity line is "c " followed by compact JSON; takeOrphans tells it apart by that
    // prefix.
    entry.append("c " + QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void JobJournal::noteWrite(JournalEntry &entry, int item, qint16 value)
{
    // For example, item 5 with value -12 gives "w 5 -12", the three space-separated fields that
    // takeOrphans reads.
    entry.append("w " + QByteArray::number(item) + ' ' + QByteArray::number(value));
}

QList<JobJournal::Orphan> JobJournal::takeOrphans()
{
    QList<Orphan> orphans;
#ifdef Q_OS_UNIX
    // An entry its program left before it was renamed was cut before the job's first frame:
    // nothing went out, there is nothing to record.
    const QStringList fresh = QDir(m_folder).entryList(
        {QStringLiteral("*") + kSuffix + kFreshSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : fresh) {
        const QString path = m_folder + QLatin1Char('/') + name;
        // A young one may be a starting job's, between its making and its lock.
        if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // If the lock is taken, no process holds it, so the file is removed; a file whose lock is
        // held is left.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
        ::close(fd);
    }
    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = m_folder + QLatin1Char('/') + name;
        // The entry is opened read-write and locked, and it stays held through the returned
        // JournalEntry, so no other run takes the same orphan.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live job's program holds the lock; an entry removed meanwhile was recorded.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !QFileInfo::exists(path)) {
            ::close(fd);
            continue;
        }
        auto entry = std::make_shared<JournalEntry>(path, fd);
        QFile file(path);
        QList<QByteArray> lines;
        // An entry that cannot be read gives no lines and an empty header, so every field below
        // falls back.
        if (file.open(QIODevice::ReadOnly))
            lines = file.readAll().split('\n');
        const QJsonObject h =
            QJsonDocument::fromJson(lines.isEmpty() ? QByteArray() : lines.first()).object();

        JobRecord::Context c;
        c.uuid = h.value(QStringLiteral("uuid")).toString();
        // When the header has no uuid, the file name without .job is used.
        if (c.uuid.isEmpty())
            c.uuid = QFileInfo(name).completeBaseName();
        const qint64 started = h.value(QStringLiteral("started_ms")).toInteger(0);
        // A started_ms that is missing or not positive falls back to the file's birth time.
        c.time = started > 0 ? QDateTime::fromMSecsSinceEpoch(started, Qt::UTC)
                             : QFileInfo(path).birthTime().toUTC();
        c.program = h.value(QStringLiteral("program")).toString();
        c.programVersion = h.value(QStringLiteral("program_version")).toString();
        // Words that are missing or unknown fall back to CommandLine and Write.
        c.origin = JobRecord::originFrom(h.value(QStringLiteral("origin")).toString())
                       .value_or(JobRecord::Origin::CommandLine);
        c.operation = JobRecord::operationFrom(h.value(QStringLiteral("operation")).toString())
                          .value_or(JobRecord::Operation::Write);
        c.port = h.value(QStringLiteral("port")).toString();
        c.tag = h.value(QStringLiteral("tag")).toString();
        c.note = h.value(QStringLiteral("note")).toString();
        c.fileName = h.value(QStringLiteral("file_name")).toString();
        if (h.contains(QStringLiteral("fit_worst_deviation")))
            c.fitWorstDeviation = h.value(QStringLiteral("fit_worst_deviation")).toDouble();
        const QJsonArray expected = h.value(QStringLiteral("expected")).toArray();
        // Item k is read from position k - 1; an array of any other size leaves expected unset.
        if (expected.size() == PointTable::kLastItem) {
            PointTable table;
            for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
                table.setValue(k, qint16(expected.at(k - 1).toInt()));
            c.expected = table;
        }
        JobRecord record = JobRecord::withoutReport(JobRecord::Outcome::Interrupted, c);
        // The file hash is kept only when a file name was journaled.
        record.fileSha256 =
            c.fileName.isEmpty() ? QString() : h.value(QStringLiteral("file_sha256")).toString();
        // What went out may or may not be in the converter now.
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).startsWith("c ")) {
                // The converter the check accepted before the first write.
                const QJsonObject id = QJsonDocument::fromJson(lines.at(i).mid(2)).object();
                record.connected = id.value(QStringLiteral("connected")).toBool();
                record.device = id.value(QStringLiteral("device")).toString();
                // A model code that is missing or 0 leaves the record's own value unchanged.
                if (const int model = id.value(QStringLiteral("model_code")).toInt(); model != 0)
                    record.modelCode = model;
                const QString station = id.value(QStringLiteral("station")).toString();
                // The station is taken only when it is exactly one character.
                if (station.size() == 1)
                    record.station = station.at(0);
                continue;
            }
            const QList<QByteArray> f = lines.at(i).split(' ');
            bool ok = false;
            // Any line that is not "w <item> <value>" gives item 0 and is skipped. For example, "w
            // 5 -12" marks item 5, at index 4, as unconfirmed; the value itself is not used.
            const int item = f.size() == 3 && f.at(0) == "w" ? f.at(1).toInt(&ok) : 0;
            if (ok && item >= PointTable::kFirstItem && item <= PointTable::kLastItem)
                record.items.at(std::size_t(item - 1)).write = JobRecord::Verdict::Unconfirmed;
        }
        // Each orphan carries its still-locked entry together with the rebuilt record.
        orphans << Orphan{entry, record};
    }
#endif
    return orphans;
}

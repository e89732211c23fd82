#pragma once

#include "job/JobVerdict.h"
#include "model/PointTable.h"
#include "records/RecordSignature.h"
#include "session/JobReport.h"
#include "session/JobResult.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// One job's record for the audit trail: who, where, what was written, what was read, and how it
// ended. Typed inside; the canonical JSON form is what its hash covers.
struct JobRecord {
    // What happened to a step, decided by the job core; the record keeps it by letter.
    using Verdict = JobStep;
    using Operation = JobKind;
    using Origin = JobFront;
    using Outcome = JobOutcome;

    using Item = JobItem;

    // What the caller knows beside the session's report.
    struct Context {
        Operation operation = Operation::Read;
        Origin origin = Origin::CommandLine;
        QString program;  // "kurvix7-cli" or "kurvix7"
        QString programVersion;
        QString port;
        QString device;
        bool connected = false;
        QString portError;
        qint16 modelCode = 0;
        std::optional<QChar> station;
        QString tag;
        QString note;
        std::optional<PointTable> expected;  // the file's table for write, verify and compare
        QString fileName;
        QByteArray fileBytes;  // hashed, not kept
        std::optional<double> fitWorstDeviation;
        std::optional<PointTable> asFound;
        QString corrects;  // uuid of the record this one corrects
        // The job's own identity and start, when the engine gave them; new ones otherwise.
        QString uuid;
        QDateTime time;
    };

    qint64 id = 0;  // the database's number, 0 before it is stored
    QString uuid;
    // A stored row whose columns could not be read: only id and uuid hold what is stored, and
    // nothing else of it may be shown or used.
    bool unreadable = false;
    QDateTime time;  // UTC, milliseconds
    QString computer;
    QString osUser;
    QString program;
    QString programVersion;
    Origin origin = Origin::CommandLine;
    Operation operation = Operation::Read;
    QString port;
    QString device;
    bool connected = false;
    QString portError;
    std::optional<int> modelCode;
    std::optional<QChar> station;
    QString tag;
    QString note;
    Outcome outcome = Outcome::Ok;
    bool verified = false;
    qint64 durationMs = 0;
    QString fileName;
    QString fileSha256;  // hex, empty when no file
    std::optional<double> fitWorstDeviation;
    QString corrects;
    std::array<Item, PointTable::kLastItem> items{};  // item k at index k - 1
    std::optional<std::array<qint16, PointTable::kLastItem>> asFound;

    // Set by the store.
    QString contentSha256;
    QString prevSha256;
    QString sha256;
    // Set by the database, outside the content: its own clock and, on a server, the login that
    // stored the record and its address. Empty for records stored before it kept them.
    QDateTime insertedAt;
    QString serverUser;
    QString clientAddress;
    // Reviewers' signatures, oldest first, as a server that keeps them gave them; outside the
    // content and its hash (each signature has its own, and names this record's sha256).
    QList<RecordSignature> signatures;

    // A new record of a finished job: a fresh uuid, the time now, this computer and user.
    static JobRecord fromReport(const JobReport &report, const Context &context);
    // The record of a job the engine ran: its identity, its facts and its report.
    static JobRecord fromResult(const JobResult &result, const QString &program,
                                const QString &programVersion);
    // A job stopped before its items (no connection, wrong model): no report.
    static JobRecord withoutReport(Outcome outcome, const Context &context);

    // The outcome of a job, the one judgement every front, record and report uses: its end,
    // failed items, then values that differ from expected.
    static Outcome outcomeOf(const JobReport &report, const std::optional<PointTable> &expected);
    // Every outcome word a record may hold, in the order of the outcomes.
    static QStringList outcomeWords();
    static Verdict verdictOf(JobReport::Item item);

    // Every field but the database's id and the hashes, keys sorted, as compact UTF-8 JSON.
    QByteArray canonicalContent() const;
    QString computeContentSha256() const;
    // The chain link: SHA-256 of the previous record's hash followed by this content's hash.
    static QString chainSha256(const QString &prevSha256, const QString &contentSha256);
    // The hash the first record of a database follows.
    static QString genesisSha256();

    // The record in full, for history show --json.
    QJsonObject toJson() const;
    // The job core's judgement of this record: every item's verdict, the pass rule.
    JobVerdict verdict() const;
    ItemVerdict itemVerdict(int item) const { return verdict().item(item); }
    // Item k's verdict as its word at the JSON edge: ok, differs, not-read-back, refused:3 ...
    QString itemWord(int item) const;
    // An item verdict's word with its refusal code.
    static QString word(ItemVerdict verdict, QChar code);
    // Item k as history show --json and kurvix7-cli --json give it. Values in tenths of a percent.
    QJsonObject itemJson(int item) const;
    // A step's word with its refusal code: "refused:3".
    static QString stepWord(Verdict verdict, QChar code);

    // Words at the edges (database, command line, JSON).
    static QString word(Operation operation);
    static QString word(Origin origin);
    static QString word(Outcome outcome);
    static QChar letter(Verdict verdict);
    static std::optional<Operation> operationFrom(const QString &word);
    static std::optional<Origin> originFrom(const QString &word);
    static std::optional<Outcome> outcomeFrom(const QString &word);
    static std::optional<Verdict> verdictFrom(QChar letter);
    static QString verdictWord(Verdict verdict);
    static QString timeText(const QDateTime &time);

    // The item columns as stored and hashed: values "12,-5,,7" (empty when none), verdict letters
    // "DDN-", refusal codes as hex of the character, "35,,,".
    QString expectedColumn() const;
    QString readColumn() const;
    QString writeVerdictColumn() const;
    QString readVerdictColumn() const;
    QString codeColumn() const;
    QString asFoundColumn() const;
    // False when a column does not hold 50 entries of its kind.
    bool setItemColumns(const QString &expected, const QString &read, const QString &writeVerdicts,
                        const QString &readVerdicts, const QString &codes, const QString &asFound);

    // Items whose verdict is "differs": read, and not the expected value.
    QList<int> differences() const;

    // The operating-system user running this program.
    static QString currentUser();
};

Q_DECLARE_METATYPE(JobRecord)

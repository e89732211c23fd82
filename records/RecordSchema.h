#pragma once

#include "records/SqlDialect.h"

#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantHash>

// The tables of the job records, per database kind, made from RecordColumns, and the way an
// older version is brought up to the one the program writes. The statements run on the store's
// connection, inside the transaction the store holds with the chain locked.
class RecordSchema {
public:
    using Dialect = SqlDialect;

    // 1: one row per record, items as texts. 2: typed times, the database's clock and user,
    // one row per item, CHECKs. 3 (a shared server only): reviewers' signatures.
    static constexpr int kVersion = 2;
    static constexpr int kServerVersion = 3;
    // The version the program writes in a database of this kind.
    static int currentVersion(Dialect dialect)
    {
        return dialect == Dialect::PostgreSQL ? kServerVersion : kVersion;
    }
    // Key of the PostgreSQL advisory lock that lets one appender at a time take the chain head.
    static constexpr qint64 kChainLock = 0x4B5256374A4F42;  // "KRV7JOB"
    // The same for the chain of signatures.
    static constexpr qint64 kSignatureLock = 0x4B525637534947;  // "KRV7SIG"

    // The tables, and their indexes, as statements; ifNotExists for the shipped SQL's form.
    static QString recordsTable(Dialect dialect, bool ifNotExists = false);
    static QString itemsTable(Dialect dialect, bool ifNotExists = false);
    static QStringList indexes(Dialect dialect, bool ifNotExists = false);
    // The records a line station made writing a job: the condition of the partial index that
    // serves the station's count of a job's runs.
    static QString lineJobCondition();
    // PostgreSQL: the check that a record has all 50 item rows or none, at its commit.
    static QStringList itemCountCheck();
    // PostgreSQL: the server keeps the chain. Under the chain lock each new record is linked to
    // the last (a link or hash a client gives that is not the server's is refused), and no row
    // of a record is ever changed or removed, whoever asks.
    static QStringList serverChain();
    // PostgreSQL: the reviewers' signatures, each bound to its record's hash and chained to the
    // one before by the server, append-only as the records are; and the rights of the groups.
    static QString signaturesTable(bool ifNotExists = false);
    static QString signaturesIndex(bool ifNotExists = false);
    static QStringList signatureChain();
    static QString signatureGrants();
    // The server's expression of a signature's canonical content (RecordSignature's), over the
    // row `row` (NEW in the trigger, a table alias in a query).
    static QString signatureContent(const QString &row);
    // Statements that create the current version in an empty database.
    static QStringList create(Dialect dialect);

    RecordSchema(QSqlDatabase db, Dialect dialect);
    // The version the database holds; 0 for none (no tables).
    int version() const;
    // Makes the tables (from 0) or brings version `from` up to currentVersion(); false with
    // error().
    bool build(int from);
    // SQLite: the indexes a file of this version made by an earlier program lacks.
    bool addMissingIndexes();
    QString error() const { return m_error; }

private:
    bool run(const QStringList &steps);
    // PostgreSQL 2 to 3: the signatures added; the records stay as they are.
    QStringList addSignatures() const;
    // Every record of a version-1 table (renamed records_v1) into the version-2 tables, with its
    // own id and hashes: the chain and its verdict stay as they were.
    bool carryVersion1();
    // A record's item rows as bytes of fixed-width fields, kPackedItem an item: expected,
    // as-found and read (kPackedNumber each, blank for none), the two verdict letters, then each
    // code as "1" and its character's kPackedCode hex digits, or "0" and blanks.
    static QByteArray packedItems(const QList<QVariantHash> &rows);
    static constexpr int kPackedNumber = 6;
    static constexpr int kPackedCode = 4;
    static constexpr int kPackedItem = 3 * kPackedNumber + 2 + 2 * (1 + kPackedCode);
    // One statement: the item rows of every record set aside in records_v1_items, cut from
    // their packed texts.
    static QString itemsFromVersion1(Dialect dialect);
    // A large upgrade says how far it is on standard error, and how long it took so far.
    void progress(qint64 done, qint64 total) const;
    static constexpr qint64 kProgressStep = 50000;
    // SQLite's page cache during an upgrade (KiB), and SQLite's own default after (pages).
    static constexpr int kUpgradeCacheKiB = 256 * 1024;
    static constexpr int kDefaultCachePages = -2000;
    static constexpr qint64 kItemsStarting = -1;
    static constexpr qint64 kItemsDone = -2;

    QSqlDatabase m_db;
    Dialect m_dialect;
    QString m_error;
    QElapsedTimer m_clock;  // of the upgrade under way
};

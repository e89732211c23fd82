#pragma once

#include "records/ChainCheck.h"
#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/RecordFilter.h"
#include "records/RecordSchema.h"
#include "records/RecordSignature.h"
#include "records/SignatureCheck.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One database of job records, SQLite or PostgreSQL, on the thread that made it (a Qt SQL
// connection belongs to one thread): the connection, its transactions, chained appends and the
// listings. The tables are RecordSchema's, the rows RecordRowMapping's, the check ChainWalk's.
// Every failure comes back as false or nothing, with lastError().
class RecordStore {
public:
    RecordStore();
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // maxPages: see RecordConfig::sqliteMaxPages.
    bool openSqlite(const QString &path, int maxPages = 0);
    // password: for this connection only (a reviewer who typed it); empty for libpq's own ways
    // (~/.pgpass, PGPASSWORD, a client certificate).
    bool openServer(const RecordConfig::Server &server, const QString &password = {});
    void close();
    bool isOpen() const { return m_open; }
    RecordSchema::Dialect dialect() const { return m_dialect; }
    QString lastError() const { return m_error; }
    // The database's code for the last failure (PostgreSQL's SQLSTATE), where it gave one.
    QString lastErrorCode() const { return m_errorCode; }

    // Appends a record at the chain's head: sets its id and hashes. A record whose uuid is
    // already there is not added again; its id is given back.
    bool append(JobRecord &record);
    // Several in one transaction, in order: the benchmark's bulk load.
    bool appendAll(QList<JobRecord> &records);
    QList<JobRecord> list(const RecordFilter &filter);
    // The same records, newest first, handed to `each` a page at a time as they are read (never
    // all held at once); stops when it returns false. False when a page could not be read.
    bool listEach(const RecordFilter &filter, const std::function<bool(const JobRecord &)> &each);
    std::optional<JobRecord> find(qint64 id);
    std::optional<JobRecord> findUuid(const QString &uuid);
    // Every record, oldest first, streamed to `each` with whether its columns could be read;
    // stops when it returns false.
    bool forEach(const std::function<bool(const JobRecord &, bool)> &each);
    bool remove(const QString &uuid);  // the spool's records once pushed
    std::optional<qint64> count();
    // The runs of a line job: records the line station made writing `table` from the data file
    // of SHA-256 `fileSha256`, passed (outcome ok) and failed, among those numbered after
    // `afterId`; one query, filtered and counted by the database. topId: the newest record of
    // any kind counted up to, where the next count starts.
    struct LineRuns {
        qint64 passed = 0;
        qint64 failed = 0;
        qint64 topId = 0;
    };
    std::optional<LineRuns> countLineRuns(const QString &fileSha256, const PointTable &table,
                                          qint64 afterId);
    ChainCheck check();

    // A shared server of schema 3 or later: it keeps reviewers' signatures.
    bool hasSignatures() const { return m_signatures; }
    // A record's signatures, oldest first (list, find and findUuid fill JobRecord::signatures
    // too); nothing, with lastError(), when they could not be read.
    std::optional<QList<RecordSignature>> signatures(qint64 recordId);
    // Appends a signature of record `signature.recordId` with hash `signature.recordSha256`:
    // the server sets its signer, time, hashes and id, which come back in `signature`.
    bool appendSignature(RecordSignature &signature);
    // Every signature, oldest first: its content, its link, its hash, and its record's hash.
    SignatureCheck checkSignatures();

    // For the benchmark's bulk load and the tests' tampering.
    QSqlDatabase database() const { return m_db; }

private:
    bool ensureSchema();
    // The connection is up: the schema is made or brought up to date, or the store closes.
    bool finishOpen();
    bool exec(QSqlQuery &query, const QString &what);
    bool execText(const QString &sql);
    // One try of appendAll's transaction.
    bool appendOnce(QList<JobRecord> &records);
    // The append's statements, prepared once a connection.
    bool prepareAppend();
    bool begin();
    bool commit();
    void rollback();
    bool lockChain();
    std::optional<QString> head();
    std::optional<JobRecord> one(const QString &where, const QVariant &value);
    QString selectList() const;
    // The records that `tail` (WHERE ... ORDER BY ...) selects, each with whether it could be
    // read, and their items.
    bool select(const QString &tail, const QVariantList &values, QList<JobRecord> &records,
                QList<bool> &readable);
    // The items of the readable records, one query; a record whose items cannot be read
    // becomes unreadable.
    bool withItems(QList<JobRecord> &records, QList<bool> &readable);
    // The signatures of the records, one query (a server that keeps them).
    bool withSignatures(QList<JobRecord> &records);
    // Signatures that `tail` (WHERE ... ORDER BY ...) selects.
    bool selectSignatures(const QString &tail, const QVariantList &values,
                          QList<RecordSignature> &signatures,
                          QList<QString> *currentRecordSha256 = nullptr);
    // PostgreSQL at schema 2: brought up to 3 when this login owns the tables; otherwise left,
    // the records usable and signatures not.
    bool mayUpgrade();

    struct AppendQueries {
        explicit AppendQueries(const QSqlDatabase &db)
            : known(db),
              record(db),
              items(db)
        {
        }
        QSqlQuery known;
        QSqlQuery record;
        QSqlQuery items;
    };

    QString m_name;
    QSqlDatabase m_db;
    RecordSchema::Dialect m_dialect = RecordSchema::Dialect::SQLite;
    bool m_open = false;
    QString m_error;
    QString m_errorCode;
    bool m_signatures = false;
    // The last failed statement met another connection's lock.
    bool m_lastBusy = false;
    std::unique_ptr<AppendQueries> m_appendQueries;
};

// Reviewers' signatures on the throwaway PostgreSQL cluster: signing as a reviewer with a
// password, reading back, the refusals, what a reviewer may not do, forgeries the check names,
// and a records database of schema 2 brought up to 3.
#include "PgTestServer.h"
#include "platform/MessageCatalogue.h"
#include "records/JobRecord.h"
#include "records/RecordSchema.h"
#include "records/RecordSigner.h"
#include "records/RecordStore.h"
#include "texts/SignatureText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Login of the reviewer that fresh() creates in every database with kReviewerPassword. Every
// successful signature in these cases is made under this name, so the tests compare each
// signature's signer with it.
constexpr char kReviewer[] = "k_sato_test";
constexpr char kReviewerPassword[] = "s3cret-Review 7";

// Login of the database owner, read from the environment. It runs all SQL that a reviewer or the
// console's login may not run: disabling triggers, changing rows behind the program, and the
// schema downgrade and upgrade.
QString admin() { return qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"); }

}  // namespace

// Skips the current row with the server's own reason when no PostgreSQL test server is reachable.
// The do/while(false) makes the macro a single statement, so it stays correct after an unbraced
// if. Cases call it after their QFETCH lines, so each data row is reported as skipped on its own.
#define SKIP_WITHOUT_SERVER()                              \
    do {                                                   \
        if (!PgTestServer::available())                    \
            QSKIP(qPrintable(PgTestServer::skipReason())); \
    } while (false)

// QtTest runs the private slots in declaration order, and each *_data slot supplies the rows for
// the slot named after it. The first two case pairs need no server; every later pair needs one and
// skips without it.
class tst_signatures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void canonicalContent_data();
    void canonicalContent();
    void words_data();
    void words();
    void signAndReadBack_data();
    void signAndReadBack();
    void refused_data();
    void refused();
    void reviewerRights_data();
    void reviewerRights();
    void forgeryIsNamed_data();
    void forgeryIsNamed();
    void upgradeFromVersion2_data();
    void upgradeFromVersion2();

private:
    // A fresh database from the shipped SQL with `records` records stored by the console's
    // login; their ids and hashes in `stored`.
    std::optional<RecordConfig> fresh(int records, QList<JobRecord> *stored, QString *error);
    // Builds a record with no report: a Verify job that failed with NoConnection. Only the tag
    // differs from one call to the next.
    static JobRecord record(const QString &tag);
    static SignResult signAsReviewer(const RecordConfig &config, const JobRecord &r,
                                     RecordSignature::Meaning meaning, const QString &comment);
    // Takes the config by value and changes only the server login, so the caller's config keeps
    // the console's login. The config must already hold a server, because the user field is
    // reached through it without a check.
    static RecordConfig asLogin(RecordConfig config, const QString &login);

    // A directory that lasts for the whole run. fresh() points each config's SQLite and spool
    // paths into it.
    QTemporaryDir m_dir;
};

// Runs once before any case. It fails the run if the temporary directory could not be made.
void tst_signatures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // English is the default that words() restores after each row. The refusal and fault texts
    // that later cases search for ("comment", "refused", "No record" and so on) are English.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    // Only warns here. Each server case then skips itself through SKIP_WITHOUT_SERVER instead of
    // the whole run failing.
    if (!PgTestServer::available())
        qWarning("PostgreSQL cases skip: %s", qPrintable(PgTestServer::skipReason()));
}

JobRecord tst_signatures::record(const QString &tag)
{
    JobRecord::Context c;
    c.operation = JobRecord::Operation::Verify;
    c.program = QStringLiteral("kurvix7-cli");
    c.programVersion = QStringLiteral("1.0.4");
    c.port = QStringLiteral("COM3");
    c.portError = QStringLiteral("No such file or directory");
    c.tag = tag;
    // withoutReport carries the outcome and context only. The port and port error match the
    // NoConnection outcome.
    return JobRecord::withoutReport(JobRecord::Outcome::NoConnection, c);
}

RecordConfig tst_signatures::asLogin(RecordConfig config, const QString &login)
{
    config.server->user = login;
    return config;
}

// Order matters: create the database, create the reviewer, open the store with the server's login,
// then append. Any failure writes the reason to error and returns nullopt, so callers only need
// QVERIFY2 on the result. Each call makes a new database, so no case sees another case's records
// or signatures. With records at zero the loop does not run. A null stored is allowed.
std::optional<RecordConfig> tst_signatures::fresh(int records, QList<JobRecord> *stored,
                                                  QString *error)
{
    RecordConfig c;
    c.sqlitePath = m_dir.filePath(QStringLiteral("unused.sqlite"));
    c.spoolPath = m_dir.filePath(QStringLiteral("unused-spool.sqlite"));
    // createDatabase returns no server on failure. The || stops there, so createReviewer is never
    // tried without a database.
    c.server = PgTestServer::createDatabase(error);
    if (!c.server ||
        !PgTestServer::createReviewer(QString::fromLatin1(kReviewer),
                                      QString::fromLatin1(kReviewerPassword), false, error))
        return std::nullopt;
    RecordStore store;
    if (!store.openServer(*c.server)) {
        *error = store.lastError();
        return std::nullopt;
    }
    // Tags run from 24001 upward: with three records they are SN-24001, SN-24002 and SN-24003.
    for (int i = 0; i < records; ++i) {
        JobRecord r = record(QStringLiteral("SN-%1").arg(24001 + i));
        if (!store.append(r)) {
            *error = store.lastError();
            return std::nullopt;
        }
        // r is added to stored only after append succeeded. The cases later read the id and sha256
        // it holds at that point as the record's identity.
        if (stored)
            *stored << r;
    }
    return c;
}

// Always signs with the reviewer's login and password. It passes the record's id and sha256
// exactly as fresh() stored them, so the server sees a hash that matches.
SignResult tst_signatures::signAsReviewer(const RecordConfig &config, const JobRecord &r,
                                          RecordSignature::Meaning meaning, const QString &comment)
{
    return RecordSigner::sign(config, QString::fromLatin1(kReviewer),
                              QString::fromLatin1(kReviewerPassword), r.id, r.sha256, meaning,
                              comment);
}

// Each row replaces one field of the fixed signature built in canonicalContent() and names the
// expected text of that field.
void tst_signatures::canonicalContent_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Each field is covered, its length counted in UTF-8 bytes.
    QTest::newRow("record id") << "record_id"
                               << "13";
    // 64 'b's against the baseline's 64 'a's: same length, different content.
    QTest::newRow("record hash") << "record_sha256" << QString(64, QLatin1Char('b'));
    QTest::newRow("meaning") << "meaning"
                             << "rejected";
    // Eight characters but 24 bytes in UTF-8, three per character, so its entry must read
    // comment=24:.
    QTest::newRow("comment, Japanese") << "comment" << QStringLiteral("値がずれています");
    // The line feed stays raw inside the value. Only the length prefix, comment=3:, marks where
    // the value ends.
    QTest::newRow("comment with a line feed") << "comment"
                                              << "a\nb";
    QTest::newRow("signer") << "signer"
                            << "k_other";
    // One millisecond after the baseline time, so the row passes only if milliseconds are kept in
    // the canonical text.
    QTest::newRow("time") << "signed_at"
                          << "2027-01-12T09:14:03.121Z";
}

// Pins the exact canonical bytes of a baseline signature. Then it changes one field and checks
// three things: that field's entry, that the content hash differs from an empty signature's, and
// that the bytes differ from the baseline.
void tst_signatures::canonicalContent()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    RecordSignature s;
    s.recordId = 12;
    s.recordSha256 = QString(64, QLatin1Char('a'));
    s.meaning = RecordSignature::Meaning::Approved;
    s.signer = QStringLiteral("k_sato");
    s.signedAt =
        QDateTime::fromString(QStringLiteral("2027-01-12T09:14:03.120Z"), Qt::ISODateWithMs);
    const QByteArray before = s.canonicalContent();
    // Fields come in a fixed order, each as name=length:value followed by a line feed. Examples:
    // "12" is 2 bytes, "approved" 8 and "k_sato" 6. An empty comment still appears, as comment=0:.
    // The ISO time with milliseconds and Z is 24 bytes.
    QCOMPARE(before, QByteArray("record_id=2:12\nrecord_sha256=64:" + QByteArray(64, 'a') +
                                "\nmeaning=8:approved\ncomment=0:\nsigner=6:k_sato\n"
                                "signed_at=24:2027-01-12T09:14:03.120Z\n"));
    // Any field name not matched above is treated as signed_at. So the data rows must use exactly
    // these names.
    if (field == QLatin1String("record_id"))
        s.recordId = value.toLongLong();
    else if (field == QLatin1String("record_sha256"))
        s.recordSha256 = value;
    else if (field == QLatin1String("meaning"))
        s.meaning = *RecordSignature::meaningFrom(value);
    else if (field == QLatin1String("comment"))
        s.comment = value;
    else if (field == QLatin1String("signer"))
        s.signer = value;
    else
        s.signedAt = QDateTime::fromString(value, Qt::ISODateWithMs);
    // The expected entry is built from the UTF-8 bytes of the value, so its length counts bytes,
    // not QString characters.
    const QByteArray utf8 = value.toUtf8();
    QVERIFY2(s.canonicalContent().contains(field.toLatin1() + '=' +
                                           QByteArray::number(utf8.size()) + ':' + utf8 + '\n'),
             s.canonicalContent().constData());
    // A default RecordSignature is the reference here. Each changed signature must hash
    // differently from it.
    QVERIFY(s.computeContentSha256() != RecordSignature{}.computeContentSha256());
    // Every row must move the canonical bytes away from the baseline. The record id row does it by
    // changing 12 to 13.
    QVERIFY(s.canonicalContent() != before);
}

// The expected line has no seconds. An empty comment must give an empty comment line, not a bare
// label.
void tst_signatures::words_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("commentLine");
    QTest::newRow("en approved") << false << "approved"
                                 << ""
                                 << "Approved by k_sato, 2027-01-12 09:14 UTC"
                                 << "";
    QTest::newRow("en rejected") << false << "rejected"
                                 << "X5 drifted"
                                 << "Rejected by k_sato, 2027-01-12 09:14 UTC"
                                 << "Comment: X5 drifted";
    QTest::newRow("ja reviewed") << true << "reviewed"
                                 << "" << QStringLiteral("確認: k_sato、2027-01-12 09:14 UTC")
                                 << "";
    QTest::newRow("ja rejected") << true << "rejected" << QStringLiteral("値のずれ")
                                 << QStringLiteral("却下: k_sato、2027-01-12 09:14 UTC")
                                 << QStringLiteral("コメント: 値のずれ");
}

// Formats a signature under the row's language. It also takes the NeedsServer refusal in that
// language.
void tst_signatures::words()
{
    QFETCH(bool, japanese);
    QFETCH(QString, meaning);
    QFETCH(QString, comment);
    QFETCH(QString, line);
    QFETCH(QString, commentLine);
    // The language is process-wide state. It is switched back to English before any QCOMPARE,
    // because a failing QCOMPARE returns from the slot and would otherwise leave Japanese for
    // later cases.
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    RecordSignature s;
    s.meaning = *RecordSignature::meaningFrom(meaning);
    s.signer = QStringLiteral("k_sato");
    s.comment = comment;
    // Dated to the minute, whatever the seconds.
    s.signedAt = QDateTime(QDate(2027, 1, 12), QTime(9, 14, 59, 999), Qt::UTC);
    // 59.999 seconds must still show as 09:14: the minute is cut off, not rounded up to 09:15.
    const QString shown = SignatureText::line(s);
    const QString shownComment = SignatureText::comment(s);
    // A result made by hand with only its status set. This is enough for refusal() to choose its
    // text.
    SignResult local;
    local.status = SignResult::Status::NeedsServer;
    const QString refusal = SignatureText::refusal(local);
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QCOMPARE(shown, line);
    QCOMPARE(shownComment, commentLine);
    QVERIFY2(refusal.contains(QLatin1String("PostgreSQL")), qPrintable(refusal));
    // Both languages must name PostgreSQL. Only the Japanese refusal may contain the Japanese term
    // checked for.
    QCOMPARE(refusal.contains(QStringLiteral("署名")), japanese);
}

// The expected line is compared only as a prefix, because the server chooses the time and the test
// cannot know it in advance.
void tst_signatures::signAndReadBack_data()
{
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("line");  // SignatureText::line, before the time
    QTest::newRow("reviewed") << "reviewed"
                              << ""
                              << "Reviewed by k_sato_test, ";
    QTest::newRow("approved, with a comment") << "approved"
                                              << "batch 24-117 released"
                                              << "Approved by k_sato_test, ";
    // Quotes, a semicolon, a percent sign, a line feed, Japanese and markup must all come back
    // from the server unchanged. signAndReadBack compares the comment exactly.
    QTest::newRow("rejected, a comment that needs care")
        << "rejected" << QStringLiteral("X5 drifted 0.4 %; 'quoted' \"twice\"\n二行目 <b>")
        << "Rejected by k_sato_test, ";
}

// Signs record 1 as reviewed, then signs record 2 with the row's meaning. It checks the returned
// signature's fields and its place in the chain. It then reads the signatures back by find, by
// list and by signatures(), and runs both chain checks.
void tst_signatures::signAndReadBack()
{
    QFETCH(QString, meaning);
    QFETCH(QString, comment);
    QFETCH(QString, line);
    SKIP_WITHOUT_SERVER();
    QString error;
    QList<JobRecord> stored;
    // Two records, so that the list order and the chain link between two signatures can both be
    // checked.
    const auto config = fresh(2, &stored, &error);
    QVERIFY2(config, qPrintable(error));
    // A first signature, so the one under test follows another in the chain.
    const SignResult first =
        signAsReviewer(*config, stored.at(0), RecordSignature::Meaning::Reviewed, QString());
    QVERIFY2(first.ok(), qPrintable(SignatureText::refusal(first) + first.detail));
    // A 60-second margin on each side, because signedAt comes from the server's clock, not this
    // process's.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const SignResult result =
        signAsReviewer(*config, stored.at(1), *RecordSignature::meaningFrom(meaning), comment);
    QVERIFY2(result.ok(), qPrintable(SignatureText::refusal(result) + result.detail));
    // result.ok() was verified just above, so the signature is present here.
    const RecordSignature &s = *result.signature;
    // The server's login and clock, bound to the record's hash, chained to the first.
    QCOMPARE(s.signer, QString::fromLatin1(kReviewer));
    QVERIFY(s.signedAt >= before && s.signedAt <= QDateTime::currentDateTimeUtc().addSecs(60));
    QCOMPARE(s.recordId, stored.at(1).id);
    QCOMPARE(s.recordSha256, stored.at(1).sha256);
    QCOMPARE(s.comment, comment);
    // The stored content hash must equal the hash recomputed from the canonical text of the
    // fields.
    QCOMPARE(s.contentSha256, s.computeContentSha256());
    // The second signature links to the first signature's sha256. The first links to the same
    // genesis hash that starts the records' chain. Each sha256 is chainSha256 of its link and its
    // content hash.
    QCOMPARE(s.prevSha256, first.signature->sha256);
    QCOMPARE(first.signature->prevSha256, JobRecord::genesisSha256());
    QCOMPARE(s.sha256, JobRecord::chainSha256(s.prevSha256, s.contentSha256));
    QVERIFY(SignatureText::line(s).startsWith(line));
    QVERIFY(SignatureText::line(s).endsWith(QLatin1String(" UTC")));
    // refusal() gives text even for a successful result, so the check expects it to be non-empty
    // here.
    QCOMPARE(SignatureText::refusal(result).isEmpty(), false);

    // Read back as the console reads the records: by find, in the list, on its own.
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    // The server database has the signatures table, so signatures are attached to the records that
    // are read.
    QVERIFY(store.hasSignatures());
    const std::optional<JobRecord> found = store.find(stored.at(1).id);
    QVERIFY(found);
    QCOMPARE(found->signatures.size(), 1);
    QCOMPARE(found->signatures.constFirst().toJson(), s.toJson());
    // An empty filter lists every record, newest first. So constFirst is record 2, carrying the
    // signature under test, and constLast is record 1, carrying the first signature.
    const QList<JobRecord> listed = store.list(RecordFilter{});
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.constFirst().signatures.size(), 1);  // newest first: record 2
    QCOMPARE(listed.constLast().signatures.constFirst().toJson(), first.signature->toJson());
    // signatures() for one record id returns only that record's signature, not the whole chain.
    const auto own = store.signatures(stored.at(1).id);
    QVERIFY(own && own->size() == 1);
    // checked counts the signatures the check passed: both here.
    const SignatureCheck check = store.checkSignatures();
    QVERIFY2(check.ok(), qPrintable(SignatureText::fault(check)));
    QCOMPARE(check.checked, qint64(2));
    // A signature is outside the record's content: the records' chain is as it was.
    QVERIFY(store.check().ok());
    QCOMPARE(found->computeContentSha256(), stored.at(1).contentSha256);
}

// Each row tries one signature that must be refused. refused() resolves the keywords in login,
// password, record and sha256, and runs before, with %id resolved, as the owner ahead of signing.
void tst_signatures::refused_data()
{
    QTest::addColumn<QString>("login");     // reviewer, console, or a name
    QTest::addColumn<QString>("password");  // %p: the reviewer's
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("record");  // own, missing
    QTest::addColumn<QString>("sha256");  // own, other, or a text
    QTest::addColumn<QString>("before");  // SQL as the owner, triggers off, before signing
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // in SignatureText::refusal
    using S = SignResult::Status;
    QTest::newRow("rejected without a comment") << "reviewer"
                                                << "%p"
                                                << "rejected"
                                                << ""
                                                << "own"
                                                << "own"
                                                << "" << int(S::CommentRequired) << "comment";
    QTest::newRow("rejected, a blank comment") << "reviewer"
                                               << "%p"
                                               << "rejected"
                                               << " \n\t"
                                               << "own"
                                               << "own"
                                               << "" << int(S::CommentRequired) << "comment";
    // One character over kMaxComment. The refusal text must state the limit in figures.
    QTest::newRow("a comment too long")
        << "reviewer"
        << "%p"
        << "approved" << QString(RecordSignature::kMaxComment + 1, QLatin1Char('x')) << "own"
        << "own"
        << "" << int(S::CommentTooLong) << "2000";
    QTest::newRow("another record's sha256") << "reviewer"
                                             << "%p"
                                             << "approved"
                                             << ""
                                             << "own"
                                             << "other"
                                             << "" << int(S::WrongSha256) << "nothing was signed";
    // A value that is not a hash is refused with WrongSha256, the same as a real hash of another
    // record. Afterwards the check finds no signature stored.
    QTest::newRow("not a hash at all") << "reviewer"
                                       << "%p"
                                       << "approved"
                                       << ""
                                       << "own"
                                       << "'; DROP TABLE signatures; --"
                                       << "" << int(S::WrongSha256) << "sha256";
    QTest::newRow("no such record") << "reviewer"
                                    << "%p"
                                    << "approved"
                                    << ""
                                    << "missing"
                                    << "own"
                                    << "" << int(S::NoSuchRecord) << "No record";
    QTest::newRow("a wrong password") << "reviewer"
                                      << "not the password"
                                      << "approved"
                                      << ""
                                      << "own"
                                      << "own"
                                      << "" << int(S::LoginRefused) << "refused";
    QTest::newRow("no password") << "reviewer"
                                 << ""
                                 << "approved"
                                 << ""
                                 << "own"
                                 << "own"
                                 << "" << int(S::LoginRequired) << "password";
    QTest::newRow("no login") << ""
                              << "%p"
                              << "approved"
                              << ""
                              << "own"
                              << "own"
                              << "" << int(S::LoginRequired) << "login";
    // The console's login is not a reviewer, whatever password is given. The refusal names the
    // kurvix_reviewer role.
    QTest::newRow("an operator's login") << "console"
                                         << "any"
                                         << "approved"
                                         << ""
                                         << "own"
                                         << "own"
                                         << "" << int(S::NotReviewer) << "kurvix_reviewer";
    // The owner changes the tag with the records triggers switched off. The stored sha256 then no
    // longer matches the record, and signing must see this and refuse.
    QTest::newRow("a record changed behind the program")
        << "reviewer"
        << "%p"
        << "approved"
        << ""
        << "own"
        << "own"
        << "UPDATE records SET tag = 'SN-FORGED' WHERE id = %id" << int(S::RecordAltered)
        << "nothing was signed";
    // refused() removes the server from the config for this row only, leaving the local SQLite
    // records alone.
    QTest::newRow("the local records") << "reviewer"
                                       << "%p"
                                       << "approved"
                                       << ""
                                       << "own"
                                       << "own"
                                       << "" << int(S::NeedsServer) << "PostgreSQL";
}

// After each refusal it checks three things: no signature was returned, the refusal text contains
// the row's words, and the password appears in neither the text nor the detail. It then reopens
// the store to confirm that the signatures table is still empty.
void tst_signatures::refused()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, meaning);
    QFETCH(QString, comment);
    QFETCH(QString, record);
    QFETCH(QString, sha256);
    QFETCH(QString, before);
    QFETCH(int, status);
    QFETCH(QString, said);
    SKIP_WITHOUT_SERVER();
    QString error;
    QList<JobRecord> stored;
    const auto config = fresh(2, &stored, &error);
    QVERIFY2(config, qPrintable(error));
    // Every row signs record 1. Record 2 only supplies the other sha256.
    const JobRecord &target = stored.at(0);
    // before runs only for rows that need the database changed behind the program, and always with
    // user triggers on records disabled first.
    if (!before.isEmpty()) {
        const QString sql =
            QStringLiteral("ALTER TABLE records DISABLE TRIGGER USER; ") +
            QString(before).replace(QStringLiteral("%id"), QString::number(target.id));
        QVERIFY2(PgTestServer::exec(config->server->database, admin(), sql, &error),
                 qPrintable(error));
    }
    // A copy, so config->server is still there to reopen the store after a NeedsServer row.
    RecordConfig signing = *config;
    if (status == int(SignResult::Status::NeedsServer))
        signing.server.reset();
    // "console" becomes the database login that fresh() used. Any other text is used as the login
    // as it stands, including the empty one.
    const QString who = login == QLatin1String("reviewer")  ? QString::fromLatin1(kReviewer)
                        : login == QLatin1String("console") ? config->server->user
                                                            : login;
    const SignResult result = RecordSigner::sign(
        signing, who,
        password == QLatin1String("%p") ? QString::fromLatin1(kReviewerPassword) : password,
        record == QLatin1String("missing") ? qint64(999999) : target.id,
        sha256 == QLatin1String("own")     ? target.sha256
        : sha256 == QLatin1String("other") ? stored.at(1).sha256
                                           : sha256,
        *RecordSignature::meaningFrom(meaning), comment);
    // Status is compared as int because the data rows carry it as an int column.
    QCOMPARE(int(result.status), status);
    QVERIFY(!result.signature);
    const QString words = SignatureText::refusal(result);
    QVERIFY2(words.contains(said, Qt::CaseInsensitive), qPrintable(words));
    // Nothing signed, and the password is in none of the words.
    QVERIFY(!words.contains(QLatin1String(kReviewerPassword)));
    QVERIFY(!result.detail.contains(QLatin1String(kReviewerPassword)));
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    // Zero signatures checked proves that a refusal left no partial row behind.
    const SignatureCheck check = store.checkSignatures();
    QVERIFY(check.ok());
    QCOMPARE(check.checked, qint64(0));
}

// The reviewer may only insert signatures. Each row tries something else, or an insert that breaks
// one of the server's rules, and names the server's error text expected. The owner rows show that
// even the owner cannot change or remove a signature.
void tst_signatures::reviewerRights_data()
{
    QTest::addColumn<QString>("user");  // reviewer or owner
    QTest::addColumn<QString>("sql");   // %r1 %r2: record ids; %h2: record 2's sha256
    QTest::addColumn<QString>("said");
    QTest::newRow("UPDATE a signature") << "reviewer"
                                        << "UPDATE signatures SET comment = 'later'"
                                        << "permission denied";
    QTest::newRow("DELETE a signature") << "reviewer"
                                        << "DELETE FROM signatures"
                                        << "permission denied";
    QTest::newRow("TRUNCATE the signatures") << "reviewer"
                                             << "TRUNCATE signatures"
                                             << "permission denied";
    QTest::newRow("UPDATE a record") << "reviewer"
                                     << "UPDATE records SET tag = 'forged'"
                                     << "permission denied";
    QTest::newRow("DELETE a record") << "reviewer"
                                     << "DELETE FROM records"
                                     << "permission denied";
    QTest::newRow("INSERT a record") << "reviewer"
                                     << "INSERT INTO records (uuid) VALUES ('x')"
                                     << "permission denied";
    // Items of a record are as closed to the reviewer as the records themselves.
    QTest::newRow("INSERT an item")
        << "reviewer"
        << "INSERT INTO record_items (record_id, item, write_verdict, read_verdict) VALUES (%r1, "
           "1, '-', '-')"
        << "permission denied";
    // DROP fails on ownership, not on a privilege, hence a different message.
    QTest::newRow("DROP the signatures") << "reviewer"
                                         << "DROP TABLE signatures"
                                         << "must be owner";
    // The insert is allowed, but the server refuses it: record 1's id with record 2's hash.
    QTest::newRow("a signature under another record's hash")
        << "reviewer"
        << "INSERT INTO signatures (record_id, record_sha256, meaning) VALUES (%r1, '%h2', "
           "'approved')"
        << "record_sha256 is not the sha256 of record";
    QTest::newRow("a signature in another's name")
        << "reviewer"
        << "INSERT INTO signatures (record_id, record_sha256, meaning, signer) VALUES (%r2, "
           "'%h2', 'approved', 'k_other')"
        << "signer is not the login";
    QTest::newRow("a signature dated by the client")
        << "reviewer"
        << "INSERT INTO signatures (record_id, record_sha256, meaning, signed_at) VALUES (%r2, "
           "'%h2', 'approved', '2020-01-01')"
        << "signed_at is the server";
    QTest::newRow("a link of the client's")
        << "reviewer"
        << "INSERT INTO signatures (record_id, record_sha256, meaning, prev_sha256) VALUES (%r2, "
           "'%h2', 'approved', repeat('a', 64))"
        << "prev_sha256 is not";
    // The rule that a rejection needs a comment holds in the database too, not only in
    // RecordSigner.
    QTest::newRow("rejected without a comment, in SQL")
        << "reviewer"
        << "INSERT INTO signatures (record_id, record_sha256, meaning) VALUES (%r2, '%h2', "
           "'rejected')"
        << "check constraint";
    // Run as the owner with triggers left on. The error names the refused operation, so these rows
    // expect "UPDATE of signatures" and the like rather than a privilege error.
    QTest::newRow("the owner UPDATEs a signature") << "owner"
                                                   << "UPDATE signatures SET meaning = 'approved'"
                                                   << "UPDATE of signatures";
    QTest::newRow("the owner DELETEs a signature") << "owner"
                                                   << "DELETE FROM signatures"
                                                   << "DELETE of signatures";
    QTest::newRow("the owner TRUNCATEs") << "owner"
                                         << "TRUNCATE signatures"
                                         << "TRUNCATE of signatures";
}

// One rejected signature is made first, so the UPDATE, DELETE and TRUNCATE rows have a row to
// reach. Each statement must then fail with the expected words. Afterwards the two records, their
// chain and that one signature must be exactly as they were.
void tst_signatures::reviewerRights()
{
    QFETCH(QString, user);
    QFETCH(QString, sql);
    QFETCH(QString, said);
    SKIP_WITHOUT_SERVER();
    QString error;
    QList<JobRecord> stored;
    const auto config = fresh(2, &stored, &error);
    QVERIFY2(config, qPrintable(error));
    const SignResult signedOne = signAsReviewer(
        *config, stored.at(0), RecordSignature::Meaning::Rejected, QStringLiteral("drifted"));
    QVERIFY2(signedOne.ok(), qPrintable(SignatureText::refusal(signedOne) + signedOne.detail));
    // %r1 and %r2 become the two record ids, %h2 record 2's sha256.
    sql.replace(QStringLiteral("%r1"), QString::number(stored.at(0).id))
        .replace(QStringLiteral("%r2"), QString::number(stored.at(1).id))
        .replace(QStringLiteral("%h2"), stored.at(1).sha256);
    // The reviewer logs in with its password. The owner's statements run with an empty password.
    const bool reviewer = user == QLatin1String("reviewer");
    QVERIFY(!PgTestServer::execWithPassword(
        config->server->database, reviewer ? QString::fromLatin1(kReviewer) : admin(),
        reviewer ? QString::fromLatin1(kReviewerPassword) : QString(), sql, &error));
    // A statement that succeeded fails the QVERIFY above. Here error must hold the expected server
    // message.
    QVERIFY2(error.contains(said), qPrintable(error));
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    // value_or(-1) makes a failed count show as a mismatch, not as zero.
    QCOMPARE(store.count().value_or(-1), qint64(2));
    QVERIFY(store.check().ok());
    const SignatureCheck check = store.checkSignatures();
    QVERIFY(check.ok());
    QCOMPARE(check.checked, qint64(1));
    QCOMPARE(store.find(stored.at(0).id)->signatures.constFirst().toJson(),
             signedOne.signature->toJson());
}

// Three records are signed in turn, and the owner then tampers with signature 2 or record 3. The
// check must stop at the named signature with the expected fault. named and checked index the
// three signatures in signing order.
void tst_signatures::forgeryIsNamed_data()
{
    QTest::addColumn<QString>("sql");  // as the owner, triggers off; %s2, %r1, %r3; %content
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("named");    // 1-based signature the check names
    QTest::addColumn<int>("checked");  // signatures that matched before it
    using F = SignatureCheck::Fault;
    // Only the meaning changes, so the recomputed content no longer matches the stored
    // content_sha256.
    QTest::newRow("a meaning changed")
        << "UPDATE signatures SET meaning = 'approved' WHERE id = %s2" << int(F::ContentChanged)
        << 2 << 1;
    // The content hash is redone with the new meaning. Now the stored sha256 is no longer the
    // chain of the link and that content.
    QTest::newRow("meaning and content hash changed together")
        << "UPDATE signatures SET meaning = 'approved' WHERE id = %s2; UPDATE signatures SET "
           "content_sha256 = %content WHERE id = %s2"
        << int(F::HashChanged) << 2 << 1;
    // Signature 2 is made consistent in itself on record 1, so it passes: checked is 2. Its sha256
    // changes, so signature 3's link no longer matches.
    QTest::newRow("moved to another record, every hash of it redone")
        << "UPDATE signatures SET record_id = %r1, record_sha256 = (SELECT sha256 FROM records "
           "WHERE id = %r1) WHERE id = %s2; UPDATE signatures SET content_sha256 = %content "
           "WHERE id = %s2; UPDATE signatures SET sha256 = encode(sha256(convert_to(prev_sha256 "
           "|| content_sha256, 'UTF8')), 'hex') WHERE id = %s2"
        << int(F::LinkBroken) << 3 << 2;
    // With signature 2 gone, signature 3 links to a hash that no longer precedes it. Only
    // signature 1 is counted as checked.
    QTest::newRow("a signature removed")
        << "DELETE FROM signatures WHERE id = %s2" << int(F::LinkBroken) << 3 << 1;
    // Signature 3 no longer matches its record's sha256. Signatures 1 and 2 still pass.
    QTest::newRow("a signed record re-hashed")
        << "UPDATE records SET sha256 = repeat('c', 64) WHERE id = %r3" << int(F::WrongRecord) << 3
        << 2;
}

// Each signature i belongs to record i, so the named signature's index also names the expected
// record.
void tst_signatures::forgeryIsNamed()
{
    QFETCH(QString, sql);
    QFETCH(int, fault);
    QFETCH(int, named);
    QFETCH(int, checked);
    SKIP_WITHOUT_SERVER();
    QString error;
    QList<JobRecord> stored;
    // Three records and three signatures, so a fault in the middle of the chain and one at its end
    // can both be shown.
    const auto config = fresh(3, &stored, &error);
    QVERIFY2(config, qPrintable(error));
    QList<RecordSignature> signatures;
    // Rejected with a different comment each time, so the three content hashes differ.
    for (int i = 0; i < 3; ++i) {
        const SignResult r =
            signAsReviewer(*config, stored.at(i), RecordSignature::Meaning::Rejected,
                           QStringLiteral("reason %1").arg(i + 1));
        QVERIFY2(r.ok(), qPrintable(SignatureText::refusal(r) + r.detail));
        signatures << *r.signature;
    }
    // Switched off as a forger must; the server's own hash of the fields, recomputed.
    sql.replace(QStringLiteral("%content"),
                QStringLiteral("encode(sha256(convert_to(%1, 'UTF8')), 'hex')")
                    .arg(RecordSchema::signatureContent(QStringLiteral("signatures"))))
        .replace(QStringLiteral("%s2"), QString::number(signatures.at(1).id))
        .replace(QStringLiteral("%r1"), QString::number(stored.at(0).id))
        .replace(QStringLiteral("%r3"), QString::number(stored.at(2).id));
    // Triggers on both tables are disabled in the same exec, before the row's statements.
    QVERIFY2(PgTestServer::exec(config->server->database, admin(),
                                QStringLiteral("ALTER TABLE signatures DISABLE TRIGGER USER; ALTER "
                                               "TABLE records DISABLE TRIGGER USER; ") +
                                    sql,
                                &error),
             qPrintable(error));
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    const SignatureCheck check = store.checkSignatures();
    // fault, signatureId, recordId and checked together describe where the check stopped and why.
    QCOMPARE(int(check.fault), fault);
    QCOMPARE(check.signatureId, signatures.at(named - 1).id);
    QCOMPARE(check.recordId, stored.at(named - 1).id);
    QCOMPARE(check.checked, qint64(checked));
    // The fault text shown to users must name the signature by its id.
    QVERIFY(SignatureText::fault(check).contains(QString::number(check.signatureId)));
}

// A database downgraded to schema 2 must reach version 3 either way: when the program opens it as
// the owner, or by running the shipped SQL file.
void tst_signatures::upgradeFromVersion2_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by the program, as the owner") << "program";
    QTest::newRow("by the shipped SQL") << "sql";
}

// Makes a fresh database and downgrades it to schema 2. It checks that the console's login still
// works there and that signing is refused as NotUpgraded. After the upgrade, signing must succeed
// and both chains must hold.
void tst_signatures::upgradeFromVersion2()
{
    QFETCH(QString, how);
    SKIP_WITHOUT_SERVER();
    QString error;
    QList<JobRecord> stored;
    // One record is enough. It is the one signed once the upgrade is done.
    const auto config = fresh(1, &stored, &error);
    QVERIFY2(config, qPrintable(error));
    const QString database = config->server->database;
    // Back to what the program of schema 2 made.
    QVERIFY2(PgTestServer::exec(database, admin(),
                                QStringLiteral("DROP TABLE signatures; DROP FUNCTION "
                                               "signatures_link(); UPDATE schema_version SET "
                                               "version = 2"),
                                &error),
             qPrintable(error));
    {
        // The console's login uses the records as they are, and cannot sign.
        RecordStore store;
        QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
        // Opening with the console's login does not upgrade the database: there are still no
        // signatures.
        QVERIFY(!store.hasSignatures());
        JobRecord more = record(QStringLiteral("SN-V2"));
        QVERIFY2(store.append(more), qPrintable(store.lastError()));
        // With no signatures table, the signature check passes and has nothing to check.
        QVERIFY(store.checkSignatures().ok());
    }
    // Signing is refused as NotUpgraded before the upgrade.
    QCOMPARE(
        int(signAsReviewer(*config, stored.at(0), RecordSignature::Meaning::Approved, {}).status),
        int(SignResult::Status::NotUpgraded));
    if (how == QLatin1String("program")) {
        RecordStore owner;
        // hasSignatures is true straight after openServer with the owner's login, so the upgrade
        // happens inside that open.
        QVERIFY2(owner.openServer(asLogin(*config, admin()).server.value()),
                 qPrintable(owner.lastError()));
        QVERIFY(owner.hasSignatures());
    } else {
        // KURVIX_PG_SCHEMA is a build-time path to the shipped schema file.
        QFile sql(QStringLiteral(KURVIX_PG_SCHEMA));
        QVERIFY(sql.open(QIODevice::ReadOnly));
        // The same file is run, unchanged, on a version-2 database, so it must upgrade an existing
        // database as well as create a new one.
        QVERIFY2(PgTestServer::exec(database, admin(), QString::fromUtf8(sql.readAll()), &error),
                 qPrintable(error));
    }
    // The DO block raises, and exec fails, unless the highest recorded version is 3.
    QVERIFY2(PgTestServer::exec(database, admin(),
                                QStringLiteral("DO $$ BEGIN IF (SELECT max(version) FROM "
                                               "schema_version) <> 3 THEN RAISE EXCEPTION 'not "
                                               "version 3'; END IF; END $$"),
                                &error),
             qPrintable(error));
    // Signs the record stored before the downgrade, so a record from version 2 can be signed after
    // the upgrade.
    const SignResult r =
        signAsReviewer(*config, stored.at(0), RecordSignature::Meaning::Approved, {});
    QVERIFY2(r.ok(), qPrintable(SignatureText::refusal(r) + r.detail));
    RecordStore store;
    QVERIFY2(store.openServer(*config->server), qPrintable(store.lastError()));
    QVERIFY(store.hasSignatures());
    // The records' chain holds across both appends, the one from fresh() and the one made on
    // version 2. Only the new signature is counted.
    QVERIFY(store.check().ok());
    QCOMPARE(store.checkSignatures().checked, qint64(1));
}

// A main with no GUI, since no case shows a window. The moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_signatures)
#include "tst_signatures.moc"

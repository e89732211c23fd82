// kurvix7-cli history sign against the PostgreSQL test cluster, end to end: the login of the
// settings signs with the password libpq finds (PGPASSWORD here), then history show, check and
// the auditors' script see the signature; a forged one is named by both.
#include "CliProcess.h"
#include "records/PgTestServer.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Login the signing tests use; fresh creates it on each new database, and the success row expects
// it as the signer named in the tool's output.
constexpr char kReviewer[] = "k_cli_test";
// The password of that login, handed to the tool only through PGPASSWORD; sign checks afterwards
// that it never shows up on standard error.
constexpr char kPassword[] = "Cli-Review 9";

}  // namespace

// Runs the built tool as a separate process against fresh test databases and checks its exit
// codes, its messages and what it stored.
class tst_cli_sign : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sign_data();
    void sign();
    void signedRecordShownCheckedVerified();
    void forgedSignatureIsNamed();

private:
    // A test database as the tool is pointed at it, with the records stored in it in the order
    // they were appended; the tests read each record's id and sha256 from here.
    struct Database {
        RecordConfig::Server server;
        QList<JobRecord> records;
    };
    // A fresh database with `count` records stored by the console's login.
    static std::optional<Database> fresh(int count, QString *error);
    // The tool set to sign as the reviewer, its password where libpq finds it.
    static void asReviewer(CliProcess &cli, const RecordConfig::Server &server);
    // Feeds input to the auditors' script on standard input and collects its exit code and output;
    // gives back the Result untouched if the script does not start within 10 seconds.
    static CliProcess::Result verify(const QByteArray &input);
};

void tst_cli_sign::initTestCase()
{
    // Stops the run early, naming the expected path, when the built tool is not there to start.
    QVERIFY2(QFileInfo::exists(CliProcess::path()), qPrintable(CliProcess::path()));
}

std::optional<tst_cli_sign::Database> tst_cli_sign::fresh(int count, QString *error)
{
    Database d;
    // Each call makes a new database, so no test sees records or signatures left behind by
    // another.
    const auto server = PgTestServer::createDatabase(error);
    if (!server || !PgTestServer::createReviewer(QString::fromLatin1(kReviewer),
                                                 QString::fromLatin1(kPassword), false, error))
        return std::nullopt;
    d.server = *server;
    RecordStore store;
    // Opened with the server as created, that is the console's login, not the reviewer's; on any
    // failure error carries the reason and no Database is returned.
    if (!store.openServer(d.server)) {
        *error = store.lastError();
        return std::nullopt;
    }
    // Every record is a verify job without a report that ended in NoConnection, told apart only by
    // its tag.
    for (int i = 0; i < count; ++i) {
        JobRecord::Context c;
        c.operation = JobRecord::Operation::Verify;
        c.program = QStringLiteral("kurvix7-cli");
        c.programVersion = QStringLiteral("1.0.4");
        c.port = QStringLiteral("COM2");
        // The tag counts up from 24001, so with count 2 the tags are SN-24001 and SN-24002.
        c.tag = QStringLiteral("SN-%1").arg(24001 + i);
        JobRecord r = JobRecord::withoutReport(JobRecord::Outcome::NoConnection, c);
        if (!store.append(r)) {
            *error = store.lastError();
            return std::nullopt;
        }
        d.records << r;
    }
    return d;
}

void tst_cli_sign::asReviewer(CliProcess &cli, const RecordConfig::Server &server)
{
    // A copy, so only the user changes and the caller's server keeps the console's login; the
    // password never goes into the settings.
    RecordConfig::Server reviewer = server;
    reviewer.user = QString::fromLatin1(kReviewer);
    cli.setSetting(QStringLiteral("Records/Database"), reviewer.text());
    cli.setEnv(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kPassword));
}

CliProcess::Result tst_cli_sign::verify(const QByteArray &input)
{
    QProcess p;
    // The script's path is fixed at build time through KURVIX_VERIFY_SCRIPT.
    p.start(QStringLiteral(KURVIX_VERIFY_SCRIPT), {});
    CliProcess::Result r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    // Closing standard input lets the script see the end of the listing and finish.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(60000);
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void tst_cli_sign::sign_data()
{
    // The "local" rows run without the test cluster; every other row gets a fresh database.
    QTest::addColumn<QString>("as");             // reviewer, wrong password, operator, local
    QTest::addColumn<QStringList>("arguments");  // %id: the first record's number
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");  // on standard output when 0, standard error otherwise
    // The expected text stops at the comma, so whatever follows the signer's name on that line is
    // not compared.
    QTest::newRow("approved") << "reviewer"
                              << QStringList{"history", "sign", "%id", "--meaning", "approved"} << 0
                              << "Record %id signed: Approved by k_cli_test, ";
    QTest::newRow("rejected, with a comment, --json")
        << "reviewer" << QStringList{"history",  "sign",      "%id",        "--meaning",
                                     "rejected", "--comment", "X5 drifted", "--json"}
        << 0 << "\"meaning\":\"rejected\"";
    // Exit code 2 is expected for every wrong use of the arguments, caught before anything is
    // stored.
    QTest::newRow("rejected without a comment")
        << "reviewer" << QStringList{"history", "sign", "%id", "--meaning", "rejected"} << 2
        << "needs --comment";
    QTest::newRow("no meaning") << "reviewer" << QStringList{"history", "sign", "%id"} << 2
                                << "--meaning approved, reviewed or rejected";
    QTest::newRow("a meaning no signature has")
        << "reviewer" << QStringList{"history", "sign", "%id", "--meaning", "ok"} << 2
        << "--meaning approved, reviewed or rejected";
    QTest::newRow("not a number") << "reviewer"
                                  << QStringList{"history", "sign", "x1", "--meaning", "approved"}
                                  << 2 << "one record number";
    QTest::newRow("no such record")
        << "reviewer" << QStringList{"history", "sign", "99999", "--meaning", "approved"} << 2
        << "No record 99999";
    QTest::newRow("--meaning on the list")
        << "reviewer" << QStringList{"history", "--meaning", "approved"} << 2
        << "--meaning is for history sign only.";
    QTest::newRow("--comment on show")
        << "reviewer" << QStringList{"history", "show", "%id", "--comment", "x"} << 2
        << "--comment is for history sign only.";
    // Exit code 7 covers both a refused login and a login that lacks the kurvix_reviewer role.
    QTest::newRow("a wrong password")
        << "wrong password" << QStringList{"history", "sign", "%id", "--meaning", "approved"} << 7
        << "refused the login or the password";
    QTest::newRow("an operator's login")
        << "operator" << QStringList{"history", "sign", "%id", "--meaning", "approved"} << 7
        << "kurvix_reviewer";
    // Exit code 8: signing is refused on the local records, so the literal record number 1 is
    // enough here.
    QTest::newRow("the local records")
        << "local" << QStringList{"history", "sign", "1", "--meaning", "approved"} << 8
        << "shared PostgreSQL records";
}

void tst_cli_sign::sign()
{
    QFETCH(QString, as);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // Only rows that need the cluster are skipped when it is not there.
    if (as != QLatin1String("local") && !PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    CliProcess cli;
    // Stays "1" for the local row, where no database supplies a record number.
    QString id = QStringLiteral("1");
    std::optional<Database> d;
    if (as != QLatin1String("local")) {
        QString error;
        // Two records, so a signature stored on the wrong record would leave the first one's count
        // wrong.
        d = fresh(2, &error);
        QVERIFY2(d, qPrintable(error));
        id = QString::number(d->records.at(0).id);
        asReviewer(cli, d->server);
        // Overrides the reviewer's password set just before, keeping the reviewer as the login.
        if (as == QLatin1String("wrong password"))
            cli.setEnv(QStringLiteral("PGPASSWORD"), QStringLiteral("not it"));
        // Points the settings back at the console's login while PGPASSWORD still holds the
        // reviewer's password.
        if (as == QLatin1String("operator"))
            cli.setSetting(QStringLiteral("Records/Database"), d->server.text());
    }
    // %id becomes the first record's number both in the arguments and in the expected text.
    arguments.replaceInStrings(QStringLiteral("%id"), id);
    said.replace(QStringLiteral("%id"), id);
    const CliProcess::Result r = cli.run(arguments);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.errText() + r.outText()));
    // Success text is looked for on standard output, failure text on standard error, as the said
    // column states.
    QVERIFY2((exitCode == 0 ? r.outText() : r.errText()).contains(said),
             qPrintable(r.errText() + r.outText()));
    QVERIFY(!r.errText().contains(QLatin1String(kPassword)));
    if (!d)
        return;
    // Stored exactly when the tool said so.
    RecordStore store;
    QVERIFY2(store.openServer(d->server), qPrintable(store.lastError()));
    const auto signatures = store.signatures(d->records.at(0).id);
    QVERIFY(signatures);
    // One signature after a success and none after any failure, so a refused command must leave
    // nothing behind.
    QCOMPARE(signatures->size(), exitCode == 0 ? 1 : 0);
    if (exitCode == 0) {
        QCOMPARE(signatures->constFirst().signer, QString::fromLatin1(kReviewer));
        // The signature must carry the hash of the record it signs.
        QCOMPARE(signatures->constFirst().recordSha256, d->records.at(0).sha256);
        if (arguments.contains(QLatin1String("--json"))) {
            // The first JSON value printed is the new signature; its hash must match the stored
            // one.
            const QJsonObject o = r.json().value(0);
            QCOMPARE(o.value("sha256").toString(), signatures->constFirst().sha256);
            QCOMPARE(o.value("comment").toString(), QStringLiteral("X5 drifted"));
        }
    }
}

void tst_cli_sign::signedRecordShownCheckedVerified()
{
    if (!PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    QString error;
    // The first record gets two signatures and the third one, three in all, while the second stays
    // unsigned.
    const auto d = fresh(3, &error);
    QVERIFY2(d, qPrintable(error));
    CliProcess cli;
    asReviewer(cli, d->server);
    const QString first = QString::number(d->records.at(0).id);
    const QString third = QString::number(d->records.at(2).id);
    QCOMPARE(cli.run({"history", "sign", first, "--meaning", "reviewed"}).exitCode, 0);
    // The Japanese text checks that a comment outside Latin-1 comes back intact through the
    // database and the output.
    QCOMPARE(cli.run({"history", "sign", first, "--meaning", "approved", "--comment",
                      QStringLiteral("batch 24-117 released, 出荷可")})
                 .exitCode,
             0);
    QCOMPARE(
        cli.run({"history", "sign", third, "--meaning", "rejected", "--comment", "drift"}).exitCode,
        0);

    const CliProcess::Result show = cli.run({"history", "show", first});
    QCOMPARE(show.exitCode, 0);
    const QString text = QString::fromUtf8(show.out);
    // Reviewed must come right after the heading, since it was signed before the approval.
    QVERIFY2(text.contains(QLatin1String("Signatures:\n  Reviewed by k_cli_test, ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  Approved by k_cli_test, ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("    Comment: batch 24-117 released, 出荷可")),
             qPrintable(text));
    const QJsonObject shown = cli.run({"history", "show", first, "--json"}).json().value(0);
    // The JSON lists the first record's two signatures in signing order, so index 1 is the
    // approval.
    QCOMPARE(shown.value("signatures").toArray().size(), 2);
    QCOMPARE(shown.value("signatures").toArray().at(1).toObject().value("meaning").toString(),
             QStringLiteral("approved"));

    const CliProcess::Result check = cli.run({"history", "check"});
    QVERIFY2(check.exitCode == 0, qPrintable(check.errText()));
    // The check counts every signature in the database, not only those of one record.
    QVERIFY2(check.outText().contains(QLatin1String("signatures checked: 3.")),
             qPrintable(check.outText()));

    const CliProcess::Result listing = cli.run({"history", "--json"});
    QCOMPARE(listing.exitCode, 0);
    // The full JSON listing is what the auditors' script verifies, independently of the tool.
    const CliProcess::Result verified = verify(listing.out);
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.outText() + verified.errText()));
    QVERIFY2(verified.outText().contains(QLatin1String("3 records verified, chain intact; 3 "
                                                       "signatures verified")),
             qPrintable(verified.outText()));
    // A signature moved to another record in the listing is named, whatever its own hashes say.
    QByteArray moved = listing.out;
    // Rewrites the record_id of the third record's signature to the first record's, leaving every
    // hash in the listing as it was.
    moved.replace(QStringLiteral("\"record_id\":%1").arg(third).toUtf8(),
                  QStringLiteral("\"record_id\":%1").arg(first).toUtf8());
    const CliProcess::Result movedCheck = verify(moved);
    // The script must fail and name the third signature made, though its own hashes still agree.
    QCOMPARE(movedCheck.exitCode, 1);
    QVERIFY2(movedCheck.outText().contains(QLatin1String("signature 3:")),
             qPrintable(movedCheck.outText()));
}

void tst_cli_sign::forgedSignatureIsNamed()
{
    if (!PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipReason()));
    QString error;
    const auto d = fresh(2, &error);
    QVERIFY2(d, qPrintable(error));
    CliProcess cli;
    asReviewer(cli, d->server);
    // Rejects each record in turn, so the first record's rejection is the first signature stored.
    for (const JobRecord &r : d->records)
        QCOMPARE(cli.run({"history", "sign", QString::number(r.id), "--meaning", "rejected",
                          "--comment", "out of tolerance"})
                     .exitCode,
                 0);
    // The first rejection turned into an approval by the owner, triggers off.
    QVERIFY2(PgTestServer::exec(d->server.database, qEnvironmentVariable("KURVIX_TEST_PG_ADMIN"),
                                QStringLiteral("ALTER TABLE signatures DISABLE TRIGGER USER; "
                                               "UPDATE signatures SET meaning = 'approved' WHERE "
                                               "id = 1"),
                                &error),
             qPrintable(error));
    // Exit code 6 is expected when a stored signature no longer matches, and the message names the
    // signature and its record's number.
    const CliProcess::Result check = cli.run({"history", "check"});
    QCOMPARE(check.exitCode, 6);
    QVERIFY2(check.errText().contains(
                 QStringLiteral("Signature 1 (record %1) does not match: its content was changed")
                     .arg(d->records.at(0).id)),
             qPrintable(check.errText()));
    // The script reads the listing of the altered database and must name the same signature on its
    // own.
    const CliProcess::Result verified = verify(cli.run({"history", "--json"}).out);
    QCOMPARE(verified.exitCode, 1);
    QVERIFY2(verified.outText().contains(QLatin1String("signature 1: content changed")),
             qPrintable(verified.outText()));
    // The total in this line is the database's two records.
    QVERIFY2(verified.outText().contains(QLatin1String("1 of 2 records do not agree")),
             qPrintable(verified.outText()));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_cli_sign)
#include "tst_cli_sign.moc"

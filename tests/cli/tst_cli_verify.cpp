// The auditors' script scripts/kurvix7-verify-records recomputes every record's hashes and the
// chain from kurvix7-cli history --json alone, and names each record that was changed, removed
// or re-linked; the records come from kurvix7-cli jobs against the simulator and, for the fields
// the command line never fills (fit deviation, station, corrections), from the record store.
#include "CliProcess.h"
#include "model/DataFile.h"
#include "model/PointTable.h"
#include "records/RecordStore.h"
#include "support/SimProcess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Each test reads the history that initTestCase builds once into m_history. faultIsNamed works on
// its own altered copy, and the other tests list the history again through the CLI. All of them
// judge only the script's exit code and output.
class tst_cli_verify : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyRecordVerifies();
    void faultIsNamed_data();
    void faultIsNamed();
    void partialListing();
    void notHistoryOutput();
    void manualNamesTheHashedFields();

private:
    // exitCode stays -1 when the script did not start, did not finish, or did not exit normally.
    // In those cases err says which, so any comparison of the exit code fails.
    struct Script {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Script verify(const QByteArray &input, const QStringList &options = {});
    static QByteArray lines(const QList<QJsonObject> &records);
    // Item k gets -100 + 21k + offset, cast to qint16. For example, item 7 with offset 100 gets
    // 147. Different offsets give tables that differ in every item.
    static PointTable table(int offset);
    // Record ids the script's fault lines name.
    static QList<qint64> named(const QString &out);
    void appendStoreRecords();

    // Holds the data file written for the CLI, the read-back files and history.json, all removed
    // with the test object.
    QTemporaryDir m_dir;
    CliProcess m_cli;
    QList<QJsonObject> m_history;  // history --json, newest first
    // The number of records appended directly to the store, equal to the number of fit deviations
    // once appendStoreRecords succeeds. It is used to check that the history holds the four
    // command-line jobs plus these.
    int m_storeRecords = 0;
};

namespace {

// Used to find the command-line write in faultIsNamed and as a --tag filter in partialListing,
// which expects exactly one match.
const QString kJapaneseTag = QStringLiteral("SN-検査-0001");
// One store record per value. faultIsNamed changes only the last of the first value's 15
// significant digits, so the script must not round the value when it rehashes.
constexpr double kFitDeviations[] = {0.123456789012345, 1e-05, 2.0, 12.5};

// Returns the hex SHA-256 of a previous record hash followed by a content hash. Both are hex text,
// so the Latin-1 conversion loses nothing. faultIsNamed uses it to forge a record hash the way a
// forger who knows the scheme would.
QString chain(const QString &prev, const QString &content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((prev + content).toLatin1(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

// Writes all of the input before closing standard input, then waits up to 10 s for the start and
// 60 s for the end. Output is read only after the process has finished.
tst_cli_verify::Script tst_cli_verify::verify(const QByteArray &input, const QStringList &options)
{
    QProcess p;
    // Run as an auditor would, by its own interpreter line: python3 from the PATH.
    p.start(QStringLiteral(KURVIX_VERIFY_SCRIPT), options);
    Script s;
    if (!p.waitForStarted(10000)) {
        s.err = QStringLiteral("the script did not start (python3 installed?): ") + p.errorString();
        return s;
    }
    p.write(input);
    // Without closing, a script that reads standard input to its end would wait until the 60 s
    // timeout. The channel is closed even when the input is empty and a file path is given
    // instead.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        // After the kill, waiting reaps the process so it is not left running past the test.
        p.waitForFinished();
        s.err = QStringLiteral("the script did not finish");
        return s;
    }
    // A crash maps to -1, which is kept apart from the script's own exit codes 0, 1 and 2.
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Each record becomes one compact JSON object on its own line, ending with a newline. That is the
// form fed to the script's standard input.
QByteArray tst_cli_verify::lines(const QList<QJsonObject> &records)
{
    QByteArray text;
    for (const QJsonObject &o : records)
        text += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    return text;
}

PointTable tst_cli_verify::table(int offset)
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(-100 + 21 * k + offset));
    return t;
}

// Collects the id from every output line that begins with "record <digits> (". A record named by
// several fault lines, such as a changed hash and a broken link, is counted once. The ids are
// sorted to compare with the sorted expected list.
QList<qint64> tst_cli_verify::named(const QString &out)
{
    static const QRegularExpression line(QStringLiteral("^record (\\d+) \\("),
                                         QRegularExpression::MultilineOption);
    QList<qint64> ids;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const qint64 id = it.next().captured(1).toLongLong();
        if (!ids.contains(id))
            ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Opens the same SQLite store the CLI uses and appends one Download record per fit deviation. Item
// 7 of each is refused with code '3', and the record points at the previous record's uuid through
// corrects. QVERIFY2 here returns only from this helper, so the caller checks for failure.
void tst_cli_verify::appendStoreRecords()
{
    RecordStore store;
    QVERIFY2(store.openSqlite(m_cli.dataFolder() + QStringLiteral("/records.sqlite")),
             qPrintable(store.lastError()));
    QString previousUuid;
    int n = 0;
    for (const double deviation : kFitDeviations) {
        const PointTable written = table(n);
        JobReport report;
        report.job = JobReport::Job::Download;
        report.verified = true;
        report.duration = std::chrono::milliseconds(2400 + n);
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            const auto i = std::size_t(k);
            // Item 7 refused with a code, the rest written and read back.
            const bool refused = k == 7;
            report.items.at(i) = refused ? JobReport::Item::Refused : JobReport::Item::Done;
            report.codes.at(i) = refused ? QChar(u'3') : QChar();
            report.readItems.at(i) = JobReport::Item::Done;
            report.values.at(i) = written.value(k);
        }
        report.written = written;
        JobRecord::Context c;
        c.operation = JobRecord::Operation::Write;
        c.origin = JobRecord::Origin::Window;
        c.program = QStringLiteral("kurvix7");
        c.programVersion = QStringLiteral("1.0.4");
        // Record n gets port COMn+1, device ttyUSBn and station character '0'+n, so records 0 to 3
        // differ in each of these fields.
        c.port = QStringLiteral("COM%1").arg(n + 1);
        c.device = QStringLiteral("/dev/ttyUSB%1").arg(n);
        c.connected = true;
        c.modelCode = 1428;
        c.station = QChar(u'0' + n);
        // Quotes and a backslash make the script handle JSON escapes in a hashed field.
        c.tag = QStringLiteral("Ω-%1 \"quoted\" back\\slash").arg(n);
        // Control characters, one without a short escape, DEL, and a character outside the
        // Basic Multilingual Plane.
        c.note = QStringLiteral("line 1\nline 2\ttab\r\x01 bell\x7f end ") +
                 QString::fromUcs4(U"\U0001F527 調整済み");
        c.expected = written;
        c.fileName = QStringLiteral("type-%1.csv").arg(n);
        c.fileBytes = DataFile::format(written);
        c.fitWorstDeviation = deviation;
        // An offset of n+100 makes the as-found table differ from the written one in every item.
        c.asFound = table(n + 100);
        // The first record corrects an empty uuid. Each later one corrects the record appended
        // just before it.
        c.corrects = previousUuid;
        JobRecord r = JobRecord::fromReport(report, c);
        QVERIFY2(store.append(r), qPrintable(store.lastError()));
        previousUuid = r.uuid;
        ++n;
    }
    // Reached only when every append succeeded.
    m_storeRecords = n;
}

// The jobs run in a fixed order: the tagged write, a tagged read, a verify with no converter, the
// store records, and an untagged read. Newest first, this puts the untagged read at index 0 and
// the command-line jobs before the oldest store record, which is the order faultIsNamed relies on.
void tst_cli_verify::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // verify() starts the script directly by its path, so it must be executable.
    QVERIFY2(QFileInfo(QStringLiteral(KURVIX_VERIFY_SCRIPT)).isExecutable(), KURVIX_VERIFY_SCRIPT);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString file = m_dir.filePath(QStringLiteral("type-A.dat"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(DataFile::format(table(0))) > 0);
    }
    CliProcess::Result r =
        m_cli.run({"write", "--port", sim.linkPath(), file, "--tag", kJapaneseTag, "--note",
                   QStringLiteral("日本語のメモ, \"A\" side, C:\\line\\2, tab\there"), "-q"});
    QCOMPARE(r.exitCode, 0);
    r = m_cli.run({"read", "--port", sim.linkPath(), "-q", "-o", m_dir.filePath("back.dat"),
                   "--tag", QStringLiteral("é/ü ' ` $ {}[]")});
    QCOMPARE(r.exitCode, 0);
    // No converter: no model code, nothing read, the port's error kept.
    r = m_cli.run({"verify", "--port", m_dir.filePath("no-such-device"), file, "--tag", "SN-0002"});
    QCOMPARE(r.exitCode, 3);
    appendStoreRecords();
    // The QVERIFY2 failures inside appendStoreRecords return only from that helper, so the test
    // must stop here itself.
    if (QTest::currentTestFailed())
        return;
    r = m_cli.run({"read", "--port", sim.linkPath(), "-q", "-o", m_dir.filePath("again.dat")});
    QCOMPARE(r.exitCode, 0);

    r = m_cli.run({"history", "--json"});
    QCOMPARE(r.exitCode, 0);
    m_history = r.json();
    // The four command-line runs are write, read, verify and read.
    QCOMPARE(m_history.size(), 4 + m_storeRecords);
    // What the script is to handle is there: nulls, doubles, non-ASCII text and escapes.
    int nullModels = 0;
    QList<double> deviations;
    for (const QJsonObject &o : std::as_const(m_history)) {
        nullModels += o.value("model_code").isNull() ? 1 : 0;
        if (o.value("fit_worst_deviation").isDouble())
            deviations << o.value("fit_worst_deviation").toDouble();
    }
    // Only the verify without a converter leaves model_code null.
    QCOMPARE(nullModels, 1);
    QCOMPARE(deviations.size(), m_storeRecords);
    // The deviations are compared for exact equality, so the history must carry every digit the
    // store holds.
    for (const double d : kFitDeviations)
        QVERIFY(deviations.contains(d));
}

// Two inputs are tried. One is the whole history on standard input, newest first, with the output
// compared word for word. The other is the same records as a JSON array, oldest first, in a file
// named on the command line. The script has to accept both orders and both forms.
void tst_cli_verify::everyRecordVerifies()
{
    const Script s = verify(lines(m_history));
    QVERIFY2(s.exitCode == 0, qPrintable(s.out + s.err));
    QCOMPARE(s.out.trimmed(),
             QStringLiteral("%1 records verified, chain intact").arg(m_history.size()));
    // The program's own check agrees.
    const CliProcess::Result check = m_cli.run({"history", "check"});
    QCOMPARE(check.exitCode, 0);
    // Also from a file, oldest first, as a JSON array.
    QJsonArray array;
    for (auto it = m_history.crbegin(); it != m_history.crend(); ++it)
        array.append(*it);
    const QString path = m_dir.filePath(QStringLiteral("history.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(array).toJson());
    f.close();
    // Standard input is empty and closed at once, so the records can come only from the file.
    const Script fromFile = verify({}, {path});
    QVERIFY2(fromFile.exitCode == 0, qPrintable(fromFile.out + fromFile.err));
}

// Each row pairs a change with the phrase the script's output must contain.
void tst_cli_verify::faultIsNamed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("says");
    QTest::newRow("tag") << "tag"
                         << "content changed";
    QTest::newRow("note") << "note"
                          << "content changed";
    QTest::newRow("an item's value") << "item"
                                     << "content changed";
    QTest::newRow("fit deviation") << "fit"
                                   << "content changed";
    QTest::newRow("model code made null") << "model"
                                          << "content changed";
    QTest::newRow("record hash") << "hash"
                                 << "hash changed";
    QTest::newRow("record removed") << "removed"
                                    << "link broken";
    QTest::newRow("record re-linked") << "relinked"
                                      << "link broken";
    QTest::newRow("unreadable") << "unreadable"
                                << "unreadable";
}

// Alters one copy of the history in one way and expects exit code 1. The script must name exactly
// the expected ids, each together with its uuid.
void tst_cli_verify::faultIsNamed()
{
    QFETCH(QString, change);
    QFETCH(QString, says);
    QList<QJsonObject> h = m_history;  // newest first
    // The records changed: the write with the Japanese tag (from the command line), and the
    // first one with a fit deviation (from the store), which has records before and after it.
    const auto indexOf = [&h](const std::function<bool(const QJsonObject &)> &match) {
        for (int i = 0; i < h.size(); ++i) {
            if (match(h.at(i)))
                return i;
        }
        return -1;
    };
    const int japanese =
        indexOf([](const QJsonObject &o) { return o.value("tag").toString() == kJapaneseTag; });
    const int fitted = indexOf([](const QJsonObject &o) {
        return o.value("fit_worst_deviation").toDouble() == kFitDeviations[0];
    });
    // The untagged read is newest, so the write is never at index 0. The fitted record must have a
    // newer neighbour at fitted-1 and an older one at fitted+1, because the hash, removal and
    // re-link cases use both.
    QVERIFY(japanese > 0 && fitted > 0 && fitted < h.size() - 1);
    QList<qint64> expected;
    const auto id = [&h](int i) { return h.at(i).value("id").toInteger(); };
    if (change == QLatin1String("tag")) {
        h[japanese]["tag"] = QStringLiteral("SN-検査-0009");
        expected << id(japanese);
    } else if (change == QLatin1String("note")) {
        // The store note contains a tab, so replacing it with a space changes the hashed text.
        h[fitted]["note"] = h.at(fitted).value("note").toString().replace(u'\t', u' ');
        expected << id(fitted);
    } else if (change == QLatin1String("item")) {
        QString read = h.at(japanese).value("item_read").toString();
        // The digit goes in before the first comma, so a first value of 12 would become 121.
        read.replace(read.indexOf(u','), 1, QStringLiteral("1,"));  // X1's value, one digit more
        h[japanese]["item_read"] = read;
        expected << id(japanese);
    } else if (change == QLatin1String("fit")) {
        // Only the last digit changes, from 5 to 6.
        h[fitted]["fit_worst_deviation"] = 0.123456789012346;
        expected << id(fitted);
    } else if (change == QLatin1String("model")) {
        h[japanese]["model_code"] = QJsonValue();
        expected << id(japanese);
    } else if (change == QLatin1String("hash")) {
        // Its own hash replaced: it no longer follows from its fields, and its successor no
        // longer follows it.
        h[fitted]["sha256"] = chain(QStringLiteral("f").repeated(64),
                                    h.at(fitted).value("content_sha256").toString());
        // The list is newest first, so the successor whose prev_sha256 no longer matches is at
        // fitted-1.
        expected << id(fitted) << id(fitted - 1);
    } else if (change == QLatin1String("removed")) {
        // The id is taken before removeAt, because the indices shift after it.
        expected << id(fitted - 1);  // the one after it
        h.removeAt(fitted);
    } else if (change == QLatin1String("relinked")) {
        // Hashes made consistent again by a forger who knows the scheme: the links show it.
        const QString prev = h.at(fitted + 1).value("prev_sha256").toString();  // skips one
        h[fitted]["prev_sha256"] = prev;
        h[fitted]["sha256"] = chain(prev, h.at(fitted).value("content_sha256").toString());
        expected << id(fitted) << id(fitted - 1);
    } else if (change == QLatin1String("unreadable")) {
        // The record is replaced by its id, its uuid and an unreadable flag. Every hashed field is
        // gone.
        QJsonObject bare;
        bare["id"] = h.at(japanese).value("id");
        bare["uuid"] = h.at(japanese).value("uuid");
        bare["unreadable"] = true;
        h[japanese] = bare;
        expected << id(japanese);
    }
    std::sort(expected.begin(), expected.end());
    const Script s = verify(lines(h));
    QVERIFY2(s.exitCode == 1, qPrintable(s.out + s.err));
    QCOMPARE(named(s.out), expected);
    QVERIFY2(s.out.contains(says), qPrintable(s.out));
    // Each fault line names the record by its uuid too.
    for (const QJsonObject &o : std::as_const(h)) {
        if (expected.contains(o.value("id").toInteger()))
            QVERIFY2(s.out.contains(o.value("uuid").toString()), qPrintable(s.out));
    }
    // Every faulty run must also print the "do not agree" phrase.
    QVERIFY2(s.out.contains(QStringLiteral("do not agree")), qPrintable(s.out));
}

// Without --partial, the older of the two listed records follows a record missing from the input
// and is named with a "first record" fault. With --partial, the same input passes. A tag listing
// is checked with --no-links, and then the output has no chain clause.
void tst_cli_verify::partialListing()
{
    // The newest two, as history --limit lists them: the oldest of them follows one not listed.
    const CliProcess::Result r = m_cli.run({"history", "--json", "--limit", "2"});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> newest = r.json();
    QCOMPARE(newest.size(), 2);
    const Script whole = verify(r.out);
    QCOMPARE(whole.exitCode, 1);
    QCOMPARE(named(whole.out), QList<qint64>{newest.at(1).value("id").toInteger()});
    QVERIFY2(whole.out.contains(QLatin1String("first record")), qPrintable(whole.out));
    const Script part = verify(r.out, {QStringLiteral("--partial")});
    QVERIFY2(part.exitCode == 0, qPrintable(part.out + part.err));
    // A listing by tag: its records are not neighbours, each is checked on its own.
    const CliProcess::Result tagged = m_cli.run({"history", "--json", "--tag", kJapaneseTag});
    QCOMPARE(tagged.json().size(), 1);
    const Script own = verify(tagged.out, {QStringLiteral("--no-links")});
    QVERIFY2(own.exitCode == 0, qPrintable(own.out + own.err));
    QCOMPARE(own.out.trimmed(), QStringLiteral("1 records verified"));
}

// Each malformed input must give exit code 2 and an error on standard error that starts with the
// script's name. The three inputs are text that is not JSON, an object without an id, and bytes
// that are not valid UTF-8.
void tst_cli_verify::notHistoryOutput()
{
    for (const QByteArray &input :
         {QByteArray("not json\n"), QByteArray("{\"no\": \"id\"}\n"), QByteArray("\xff\xfe\n")}) {
        const Script s = verify(input);
        QCOMPARE(s.exitCode, 2);
        QVERIFY2(s.err.startsWith(QLatin1String("kurvix7-verify-records: ")), qPrintable(s.err));
    }
    const Script help = verify({}, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QLatin1String("Exit codes: 0")));
}

// The keys are taken from the canonical content of a record built without a report.
void tst_cli_verify::manualNamesTheHashedFields()
{
    // The keys the auditor's manual gives, in its order, are the canonical content's, in its.
    JobRecord r = JobRecord::withoutReport(JobRecord::Outcome::NoConnection, {});
    const QByteArray content = r.canonicalContent();
    QStringList keys;
    static const QRegularExpression key(QStringLiteral("[{,]\"([a-z_0-9]+)\":"));
    for (auto it = key.globalMatch(QString::fromUtf8(content)); it.hasNext();)
        keys << it.next().captured(1);
    // Equal counts show that the pattern found each key of the canonical object exactly once.
    QCOMPARE(keys.size(), QJsonDocument::fromJson(content).object().size());
    QFile manual(QStringLiteral(KURVIX_AUDITOR_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // simplified() collapses line breaks and repeated spaces, so the phrase is found even when the
    // manual wraps it.
    const QString text = QString::fromUtf8(manual.readAll()).simplified();
    // The count is taken from the canonical content, so the manual must state the same number.
    const qsizetype start = text.indexOf(QStringLiteral("exactly these %1 keys").arg(keys.size()));
    QVERIFY2(start >= 0, "the auditor's manual does not give the number of hashed keys");
    const qsizetype end = text.indexOf(QLatin1Char('.'), start);
    QStringList named;
    static const QRegularExpression quoted(QStringLiteral("`([a-z_0-9]+)`"));
    // Only backquoted names between the phrase and the next full stop are taken. They must match
    // the canonical keys in the same order.
    for (auto it = quoted.globalMatch(text.mid(start, end - start)); it.hasNext();)
        named << it.next().captured(1);
    QCOMPARE(named, keys);
}

QTEST_GUILESS_MAIN(tst_cli_verify)
#include "tst_cli_verify.moc"

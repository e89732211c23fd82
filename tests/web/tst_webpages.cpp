// The site's pages without a socket: every parameter tabled with bad input (each a 4xx page that
// says why and shows nothing else), the pages on a real database, the downloads as the history
// gives them, both languages, the command line's addresses.
#include "history/RecordFixture.h"

#include "records/RecordExport.h"
#include "records/RecordStore.h"
#include "web/Html.h"
#include "web/RecordSource.h"
#include "web/UnitDrift.h"
#include "web/UnitPage.h"
#include "web/WebLanguage.h"
#include "web/WebOptions.h"
#include "web/WebSite.h"
#include "web/WebText.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using Params = QList<QPair<QByteArray, QByteArray>>;
// Registers the parameter list as a metatype so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Params)

namespace {

// A tag that would run as script if a page wrote it out unescaped; record 7 carries it.
const QString kScriptTag = QStringLiteral("<script>alert(1)</script>");
// The hash of the line station's job file: 64 hexadecimal digits, the form the job filter accepts.
const QByteArray kLineJob = QByteArray(64, 'a');

// A streamed response is drained through its callback, which returns true to ask for the next
// piece; any other response already carries its whole body.
QByteArray bodyOf(const WebResponse &r)
{
    if (!r.stream)
        return r.body;
    QByteArray all;
    r.stream([&all](const QByteArray &piece) {
        all += piece;
        return true;
    });
    return all;
}

}  // namespace

// One site over one SQLite file for the whole run. initTestCase fills the file, closes it and
// builds the record source and the site over it, and every test asks through get. QTest runs the
// slots in declaration order, so the record that chainNamesTheFirstMismatch changes stays changed
// for the slots after it.
class tst_webpages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void everyAnswerHasTheSecurityHeaders();
    void listIsNewestFirstAndPaged();
    void filtersSelect_data();
    void filtersSelect();
    void markupShowsAsText();
    void recordPageShowsTheRecord();
    void graphAndCertificate();
    void japaneseByAcceptLanguage_data();
    void japaneseByAcceptLanguage();
    void downloadsAreTheHistorys();
    void unitHistoryAndDrift();
    void yieldCountsTheStation();
    void chainNamesTheFirstMismatch();
    void signingRefusesBadInput_data();
    void signingRefusesBadInput();
    void listenAddresses_data();
    void listenAddresses();
    void everyTextInBothLanguages();

private:
    WebResponse get(const QByteArray &path, const Params &params = {},
                    const QByteArray &language = "en", const QByteArray &method = "GET");
    static JobRecord stationRecord(const QString &tag, JobRecord::Outcome outcome, bool verified,
                                   const QDateTime &time);

    QTemporaryDir m_dir;
    std::unique_ptr<RecordSource> m_source;
    std::unique_ptr<WebSite> m_site;
    // Copies taken after each append. The tests look up their ids, hashes and uuids in the pages.
    QList<JobRecord> m_stored;  // oldest first
};

// A line-station run on COM3 from the job file whose hash is kLineJob; verified false makes it a
// write without read-back.
JobRecord tst_webpages::stationRecord(const QString &tag, JobRecord::Outcome outcome, bool verified,
                                      const QDateTime &time)
{
    JobRecord r = makeRecord(tag, QStringLiteral("COM3"), outcome, time);
    r.origin = JobRecord::Origin::LineStation;
    r.fileName = QStringLiteral("line-a.kxjob");
    r.fileSha256 = QString::fromLatin1(kLineJob);
    r.verified = verified;
    return r;
}

void tst_webpages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    RecordConfig config;
    config.sqlitePath = m_dir.filePath(QStringLiteral("records.sqlite"));
    RecordStore store;
    QVERIFY2(store.openSqlite(config.sqlitePath), qPrintable(store.lastError()));
    // Two days back, so every record is over a day old, which the yield test's one-day window
    // relies on.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    QList<JobRecord> records;
    // 60 window jobs on three units, one of them tagged with markup and one in Japanese.
    for (int i = 0; i < 60; ++i) {
        // Tags: i 7 gets the markup tag and i 8 the Japanese one, every multiple of 3 is SN-1 (20
        // records), and the rest have one record each. Odd i go on COM1 (30 records), and i % 10
        // == 9 fails (6 records, 9 to 59) with 5 passed on.
        const QString tag = i == 7       ? kScriptTag
                            : i == 8     ? QStringLiteral("ユニット-1")
                            : i % 3 == 0 ? QStringLiteral("SN-1")
                                         : QStringLiteral("SN-%1").arg(100 + i);
        JobRecord r =
            makeRecord(tag, i % 2 ? QStringLiteral("COM1") : QStringLiteral("COM2"),
                       i % 10 == 9 ? JobRecord::Outcome::ItemsFailed : JobRecord::Outcome::Ok,
                       start.addSecs(60 * i), i % 10 == 9 ? 5 : 0);
        records << r;
    }
    // The line station's runs: 4 passed, 1 failed, 1 written without read-back.
    for (int i = 0; i < 4; ++i)
        records << stationRecord(QStringLiteral("ST-%1").arg(i), JobRecord::Outcome::Ok, true,
                                 start.addSecs(4000 + i));
    // The station runs start 4000 s in, after the last window job at 3540 s, so they are the six
    // newest records and fall within 11 seconds of each other.
    records << stationRecord(QStringLiteral("ST-8"), JobRecord::Outcome::ItemsFailed, true,
                             start.addSecs(4010));
    records << stationRecord(QStringLiteral("ST-9"), JobRecord::Outcome::Ok, false,
                             start.addSecs(4011));
    // Appended in time order. Each record is kept after its append so that later tests can find
    // it.
    for (JobRecord &r : records) {
        QVERIFY2(store.append(r), qPrintable(store.lastError()));
        m_stored << r;
    }
    // The store is closed before the source opens the same file on its own.
    store.close();
    m_source = std::make_unique<RecordSource>(config);
    // With default settings signing is off, as the "signing off" row expects.
    m_site = std::make_unique<WebSite>(*m_source, WebSite::Settings{});
}

// Builds a request from the parts a test varies and hands it straight to the site, with no socket.
WebResponse tst_webpages::get(const QByteArray &path, const Params &params,
                              const QByteArray &language, const QByteArray &method)
{
    WebRequest request;
    request.method = method;
    request.path = path;
    request.params = params;
    request.acceptLanguage = language;
    return m_site->answer(request);
}

void tst_webpages::badInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");  // a piece of the sentence, as text

    // Adds one row. The method defaults to GET, so most rows give only a path, parameters, a
    // status and a piece of the message.
    const auto row = [](const char *name, const QByteArray &path, const Params &params, int status,
                        const QString &says, const QByteArray &method = "GET") {
        QTest::newRow(name) << method << path << params << status << says;
    };
    // 5000 digits, far beyond any integer the checks accept.
    const QByteArray huge = QByteArray(5000, '9');
    // The list's filters.
    row("before negative", "/", {{"before", "-1"}}, 400, QStringLiteral("before"));
    row("before zero", "/", {{"before", "0"}}, 400, QStringLiteral("before"));
    row("before huge", "/", {{"before", huge}}, 400, QStringLiteral("before"));
    row("before past 2^53", "/", {{"before", "9007199254740993"}}, 400, QStringLiteral("before"));
    row("before SQL", "/", {{"before", "1 OR 1=1"}}, 400, QStringLiteral("before"));
    row("before SQL comment", "/", {{"before", "1;--"}}, 400, QStringLiteral("before"));
    row("before hex", "/", {{"before", "0x10"}}, 400, QStringLiteral("before"));
    row("before float", "/", {{"before", "1.5"}}, 400, QStringLiteral("before"));
    // A tag must be valid UTF-8 with no control characters, given once and kept under a length
    // limit, which 300 bytes exceeds.
    row("tag not UTF-8", "/", {{"tag", "SN-\xff\xfe"}}, 400, QStringLiteral("UTF-8"));
    row("tag overlong UTF-8", "/",
        {{"tag",
          "\xc0\xbc"
          "script"}},
        400, QStringLiteral("UTF-8"));
    row("tag control", "/", {{"tag", QByteArray("SN\x01", 3)}}, 400, QStringLiteral("control"));
    row("tag NUL", "/", {{"tag", QByteArray("SN\0x", 4)}}, 400, QStringLiteral("control"));
    row("tag newline", "/", {{"tag", "SN\r\nSet-Cookie: a=b"}}, 400, QStringLiteral("control"));
    row("tag bidi override", "/", {{"tag", "SN\xe2\x80\xae"}}, 400, QStringLiteral("control"));
    row("tag huge", "/", {{"tag", QByteArray(300, 'x')}}, 400, QStringLiteral("too long"));
    row("tag twice", "/", {{"tag", "a"}, {"tag", "b"}}, 400, QStringLiteral("more than once"));
    // A port must match a fixed form; paths, markup and quotes are refused rather than searched
    // for.
    row("port traversal", "/", {{"port", "../../etc/passwd"}}, 400, QStringLiteral("port"));
    row("port markup", "/", {{"port", "<b>COM1</b>"}}, 400, QStringLiteral("port"));
    row("port SQL", "/", {{"port", "COM1' OR '1'='1"}}, 400, QStringLiteral("port"));
    // since must be a real date with a sane year.
    row("since words", "/", {{"since", "yesterday"}}, 400, QStringLiteral("date"));
    row("since no such day", "/", {{"since", "2026-13-45"}}, 400, QStringLiteral("date"));
    row("since SQL", "/", {{"since", "2026-01-01' OR 1=1"}}, 400, QStringLiteral("date"));
    row("since huge year", "/", {{"since", "99999-01-01"}}, 400, QStringLiteral("date"));
    // A refused value is echoed back only in escaped form.
    row("outcome markup", "/", {{"outcome", "<script>"}}, 400, QStringLiteral("&lt;script&gt;"));
    row("outcome SQL", "/", {{"outcome", "ok' OR '1'='1"}}, 400, QStringLiteral("unknown word"));
    row("origin unknown", "/", {{"origin", "server"}}, 400, QStringLiteral("unknown word"));
    // A job must be exactly 64 hexadecimal digits.
    row("job short", "/", {{"job", "abc"}}, 400, QStringLiteral("64 hexadecimal"));
    row("job not hex", "/", {{"job", QByteArray(64, 'g')}}, 400, QStringLiteral("64 hexadecimal"));
    // An unknown parameter name is refused and named back escaped; a name that is not UTF-8 shows
    // as a question mark.
    row("unknown parameter", "/", {{"id", "1"}}, 400, QStringLiteral("Unknown parameter: id"));
    row("parameter name markup", "/", {{"<img src=x>", "1"}}, 400,
        QStringLiteral("Unknown parameter: &lt;img src=x&gt;"));
    row("parameter name not UTF-8", "/", {{"\xff", "1"}}, 400,
        QStringLiteral("Unknown parameter: ?"));
    // limit belongs to the downloads only, so the list refuses it.
    row("limit on the list", "/", {{"limit", "10"}}, 400, QStringLiteral("limit"));
    // Downloads.
    row("csv limit zero", "/records.csv", {{"limit", "0"}}, 400, QStringLiteral("limit"));
    row("csv limit negative", "/records.csv", {{"limit", "-5"}}, 400, QStringLiteral("limit"));
    row("json limit huge", "/records.jsonl", {{"limit", huge}}, 400, QStringLiteral("limit"));
    row("json tag not UTF-8", "/records.jsonl", {{"tag", "\x80"}}, 400, QStringLiteral("UTF-8"));
    // A record.
    row("record negative", "/record/-1", {}, 404, QStringLiteral("no record"));
    row("record zero", "/record/0", {}, 404, QStringLiteral("no record"));
    row("record huge", "/record/" + huge, {}, 404, QStringLiteral("no record"));
    row("record SQL", "/record/1 OR 1=1", {}, 404, QStringLiteral("no record"));
    row("record traversal", "/record/../../etc/passwd", {}, 404, QStringLiteral("Not found"));
    row("record markup", "/record/<script>", {}, 404, QStringLiteral("&lt;script&gt;"));
    row("record not UTF-8", "/record/\xff\xfe", {}, 404, QStringLiteral("no record"));
    row("record missing", "/record/999999", {}, 404, QStringLiteral("There is no record 999999"));
    row("record with parameter", "/record/1", {{"x", "1"}}, 400, QStringLiteral("Unknown"));
    row("graph of nothing", "/record/999999/graph.svg", {}, 404, QStringLiteral("no record"));
    row("certificate of markup", "/record/%3Cb%3E/certificate.pdf", {}, 404,
        QStringLiteral("no record"));
    // Only the known parts under a record exist; any other part, or anything deeper, is Not found.
    row("record unknown part", "/record/1/passwd", {}, 404, QStringLiteral("Not found"));
    row("record deeper", "/record/1/graph.svg/x", {}, 404, QStringLiteral("Not found"));
    // The unit, the yield, the chain.
    row("unit without tag", "/unit", {}, 400, QStringLiteral("tag is needed"));
    row("unit tag huge", "/unit", {{"tag", QByteArray(150, 'x')}}, 400, QStringLiteral("too long"));
    row("unit tag not UTF-8", "/unit", {{"tag", "\xed\xa0\x80"}}, 400, QStringLiteral("UTF-8"));
    // days must be a positive integer, up to a limit that 100000 exceeds.
    row("yield days zero", "/yield", {{"days", "0"}}, 400, QStringLiteral("days"));
    row("yield days negative", "/yield", {{"days", "-30"}}, 400, QStringLiteral("days"));
    row("yield days huge", "/yield", {{"days", "100000"}}, 400, QStringLiteral("days"));
    row("yield days SQL", "/yield", {{"days", "30; DROP TABLE records"}}, 400,
        QStringLiteral("days"));
    row("chain with parameter", "/chain", {{"fix", "1"}}, 400, QStringLiteral("Unknown"));
    row("style with parameter", "/style.css", {{"v", "1"}}, 400, QStringLiteral("Unknown"));
    // Paths and methods no page has.
    row("traversal", "/../../etc/passwd", {}, 404, QStringLiteral("Not found"));
    row("encoded traversal", "/%2e%2e/etc/passwd", {}, 404, QStringLiteral("Not found"));
    row("a folder", "/record/", {}, 404, QStringLiteral("no record"));
    row("the source", "/web/main.cpp", {}, 404, QStringLiteral("Not found"));
    // Methods other than GET get a 405. POST to sign is the exception: the default site refuses it
    // with a 403 because signing is off.
    row("delete", "/", {}, 405, QStringLiteral("not allowed"), "DELETE");
    row("post to the list", "/", {}, 405, QStringLiteral("not allowed"), "POST");
    row("put a record", "/record/1", {}, 405, QStringLiteral("not allowed"), "PUT");
    row("get the signing", "/record/1/sign", {}, 405, QStringLiteral("not allowed"));
    row("signing off", "/record/1/sign", {}, 403, QStringLiteral("Signing is off"), "POST");
}

void tst_webpages::badInputIsRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(Params, params);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Each bad input comes back as a whole HTML page, never as a stream.
    const WebResponse r = get(path, params, "en", method);
    QCOMPARE(r.status, status);
    QCOMPARE(r.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(!r.stream);
    const QString body = QString::fromUtf8(r.body);
    // One sentence, and nothing of the records: no table, no record's hash, no markup of theirs.
    QVERIFY2(body.contains(QStringLiteral("<p class=\"error\">")), qPrintable(body));
    QVERIFY2(body.contains(says, Qt::CaseInsensitive), qPrintable(body));
    // No table, nothing of the first record's hash, and no raw script or img tag, even when the
    // input carried one.
    QVERIFY(!body.contains(QStringLiteral("<table")));
    QVERIFY(!body.contains(m_stored.first().sha256));
    QVERIFY(!body.contains(QStringLiteral("<script")));
    QVERIFY(!body.contains(QStringLiteral("<img")));
}

void tst_webpages::everyAnswerHasTheSecurityHeaders()
{
    // Pages, a record, its graph, a missing path, a download and the stylesheet.
    for (const QByteArray &path :
         {QByteArray("/"), QByteArray("/record/1"), QByteArray("/record/1/graph.svg"),
          QByteArray("/nothing"), QByteArray("/records.csv"), QByteArray("/style.css")}) {
        const WebResponse r = get(path);
        bool csp = false;
        bool nosniff = false;
        for (const auto &h : r.headers) {
            // Every answer needs a policy with default-src 'none' and no "unsafe" source, plus
            // nosniff.
            csp = csp || (h.first == "Content-Security-Policy" &&
                          h.second.contains("default-src 'none'") && !h.second.contains("unsafe"));
            nosniff = nosniff || (h.first == "X-Content-Type-Options" && h.second == "nosniff");
        }
        QVERIFY2(csp && nosniff, path.constData());
    }
}

void tst_webpages::listIsNewestFirstAndPaged()
{
    const WebResponse first = get("/");
    QCOMPARE(first.status, 200);
    const QString page = QString::fromUtf8(first.body);
    // The first page holds 50 records, newest first, and links to the next page by the oldest id
    // it shows. The counts assume ids run down to 1 without gaps: with 66 records stored, newest
    // is 66, lastShown is 17, and the second page shows ids 16 to 1.
    const qint64 newest = m_stored.constLast().id;
    const qint64 lastShown = newest - 49;
    const int top = page.indexOf(QStringLiteral("/record/%1\"").arg(newest));
    QVERIFY(top > 0);
    // The newest record comes before the one just under it.
    QVERIFY(top < page.indexOf(QStringLiteral("/record/%1\"").arg(newest - 1)));
    QVERIFY(page.contains(QStringLiteral("/record/%1\"").arg(lastShown)));
    QVERIFY(!page.contains(QStringLiteral("/record/%1\"").arg(lastShown - 1)));
    QCOMPARE(page.count(QStringLiteral("<tr")), 51);  // the header and 50
    QVERIFY(page.contains(QStringLiteral("before=%1\"").arg(lastShown)));
    // The next page begins right after, and is the last.
    const QString next =
        QString::fromUtf8(get("/", {{"before", QByteArray::number(lastShown)}}).body);
    QVERIFY(next.contains(QStringLiteral("/record/%1\"").arg(lastShown - 1)));
    QVERIFY(next.contains(QStringLiteral("/record/1\"")));
    QCOMPARE(next.count(QStringLiteral("<tr")), 1 + int(lastShown - 1));
    // The last page offers no next link.
    QVERIFY(!next.contains(QStringLiteral("rel=\"next\"")));
}

void tst_webpages::filtersSelect_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("rows");
    QTest::newRow("tag") << Params{{"tag", "SN-1"}} << 20;  // i % 3 == 0 of 0..59
    QTest::newRow("tag in Japanese") << Params{{"tag", "ユニット-1"}} << 1;
    // A tag containing quotes is matched as plain text and finds nothing.
    QTest::newRow("tag with SQL is only text") << Params{{"tag", "' OR '1'='1"}} << 0;
    QTest::newRow("port") << Params{{"port", "COM1"}} << 30;
    // Six window failures plus one station failure make 7.
    QTest::newRow("outcome") << Params{{"outcome", "items-failed"}} << 7;
    QTest::newRow("origin") << Params{{"origin", "line-station"}} << 6;
    // The job filter matches the lowercase hash when it is given in uppercase.
    QTest::newRow("line job") << Params{{"job", QByteArray(64, 'A')}} << 6;
    QTest::newRow("line job and outcome") << Params{{"job", kLineJob}, {"outcome", "ok"}} << 5;
    QTest::newRow("since the future") << Params{{"since", "2999-01-01"}} << 0;
    // All 60 window records match, and the page shows 50 of them.
    QTest::newRow("since long ago")
        << Params{{"since", "2000-01-01T00:00"}, {"origin", "window"}} << 50;
    // Empty fields filter nothing, so this is the first page of all records.
    QTest::newRow("empty fields are none")
        << Params{{"tag", ""}, {"port", ""}, {"outcome", ""}} << 50;
}

void tst_webpages::filtersSelect()
{
    QFETCH(Params, params);
    QFETCH(int, rows);
    const WebResponse r = get("/", params);
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    // The row count plus the header row. An empty result has no table at all and says so.
    QCOMPARE(page.count(QStringLiteral("<tr")), rows == 0 ? 0 : rows + 1);
    if (rows == 0)
        QVERIFY(page.contains(QStringLiteral("No record matches.")));
}

void tst_webpages::markupShowsAsText()
{
    // Only record 7 carries the markup tag, so the list has a header and one row.
    const QString list = QString::fromUtf8(get("/", {{"tag", kScriptTag.toUtf8()}}).body);
    QCOMPARE(list.count(QStringLiteral("<tr")), 2);
    QVERIFY(list.contains(Html::escape(kScriptTag)));
    QVERIFY(!list.contains(QStringLiteral("<script")));
    // In the filter form's field and in the links it stays text too.
    QVERIFY(list.contains(QStringLiteral("value=\"&lt;script&gt;alert(1)&lt;/script&gt;\"")));
    QVERIFY(list.contains(QStringLiteral("tag=%3Cscript%3Ealert%281%29%3C%2Fscript%3E")));
    // The record page and the unit page's title show the tag escaped as well.
    const qint64 id = m_stored.at(7).id;
    const QString record = QString::fromUtf8(get("/record/" + QByteArray::number(id)).body);
    QVERIFY(record.contains(Html::escape(kScriptTag)));
    QVERIFY(!record.contains(QStringLiteral("<script")));
    const QString unit = QString::fromUtf8(get("/unit", {{"tag", kScriptTag.toUtf8()}}).body);
    QVERIFY(unit.contains(QStringLiteral("<title>Unit &lt;script&gt;")));
    QVERIFY(!unit.contains(QStringLiteral("<script")));
}

void tst_webpages::recordPageShowsTheRecord()
{
    // The failed job: Y5... item 5 read back one more than written.
    const JobRecord &failed = m_stored.at(9);
    const WebResponse r = get("/record/" + QByteArray::number(failed.id));
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    QVERIFY(page.contains(QStringLiteral("class=\"fail\"")));
    // All three hashes and the uuid are shown, and the user and computer appear escaped.
    QVERIFY(page.contains(failed.sha256));
    QVERIFY(page.contains(failed.prevSha256));
    QVERIFY(page.contains(failed.contentSha256));
    QVERIFY(page.contains(failed.uuid));
    QVERIFY(page.contains(Html::escape(failed.osUser + QStringLiteral(" @ ") + failed.computer)));
    // Only the one item that went wrong is marked bad.
    QCOMPARE(page.count(QStringLiteral("<tr class=\"bad\">")), 1);
    // X5 as found 2.5, written 5.0, left 5.1.
    QVERIFY2(page.contains(QStringLiteral("<td>X5</td><td class=\"num\">2.5</td><td class=\"num\">"
                                          "5.0</td><td class=\"num\">5.1</td>")),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("/record/%1/certificate.pdf").arg(failed.id)));
    QVERIFY(page.contains(QStringLiteral("/record/%1/graph.svg").arg(failed.id)));
    QVERIFY(page.contains(QStringLiteral("/unit?tag=SN-1\"")));
    // Record 3 passed, so no row is marked.
    const QString passed =
        QString::fromUtf8(get("/record/" + QByteArray::number(m_stored.at(3).id)).body);
    QVERIFY(passed.contains(QStringLiteral("class=\"pass\"")));
    QCOMPARE(passed.count(QStringLiteral("<tr class=\"bad\">")), 0);
}

void tst_webpages::graphAndCertificate()
{
    const QByteArray id = QByteArray::number(m_stored.at(3).id);
    const WebResponse svg = get("/record/" + id + "/graph.svg");
    QCOMPARE(svg.status, 200);
    QCOMPARE(svg.contentType, QByteArray("image/svg+xml"));
    // The graph must parse as XML and draw at least one path or polyline.
    QXmlStreamReader xml(svg.body);
    int paths = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() &&
            (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline")))
            ++paths;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(paths > 0);
    const WebResponse pdf = get("/record/" + id + "/certificate.pdf");
    QCOMPARE(pdf.status, 200);
    QCOMPARE(pdf.contentType, QByteArray("application/pdf"));
    // A PDF of real size, offered as a download named after the record's id.
    QVERIFY(pdf.body.startsWith("%PDF-"));
    QVERIFY(pdf.body.size() > 10000);
    bool attached = false;
    for (const auto &h : pdf.headers)
        attached = attached || (h.first == "Content-Disposition" &&
                                h.second == "attachment; filename=\"certificate-" + id + ".pdf\"");
    QVERIFY(attached);
}

void tst_webpages::japaneseByAcceptLanguage_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("japanese");
    // Japanese wins when ja has the highest weight. A weight of 0 refuses it, a weight above 1
    // voids the header, and an empty or garbled header falls back to English.
    QTest::newRow("ja") << QByteArray("ja") << true;
    QTest::newRow("ja-JP first") << QByteArray("ja-JP,ja;q=0.9,en-US;q=0.8") << true;
    QTest::newRow("en first") << QByteArray("en-US,en;q=0.9,ja;q=0.8") << false;
    QTest::newRow("ja by weight") << QByteArray("en;q=0.5,ja;q=0.9") << true;
    QTest::newRow("ja refused") << QByteArray("ja;q=0,en;q=0.1") << false;
    QTest::newRow("neither") << QByteArray("de-DE,fr") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\xff;q=ja,,;;") << false;
    QTest::newRow("bad weight") << QByteArray("ja;q=2") << false;
}

void tst_webpages::japaneseByAcceptLanguage()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, japanese);
    QCOMPARE(WebLanguage::fromAcceptLanguage(header) == MessageCatalogue::Language::Japanese,
             japanese);
    // The list, a record page and an error page all follow the header.
    const QString list = QString::fromUtf8(get("/", {}, header).body);
    QCOMPARE(list.contains(QStringLiteral("<html lang=\"ja\">")), japanese);
    QCOMPARE(list.contains(QStringLiteral("記録一覧")), japanese);
    const QString record = QString::fromUtf8(get("/record/1", {}, header).body);
    QCOMPARE(record.contains(QStringLiteral("判定")), japanese);
    const QString error = QString::fromUtf8(get("/", {{"before", "x"}}, header).body);
    QCOMPARE(error.contains(QStringLiteral("整数")), japanese);
    // The catalogue is left as it was for whatever else the process says.
    QCOMPARE(MessageCatalogue::language(), MessageCatalogue::Language::English);
}

void tst_webpages::downloadsAreTheHistorys()
{
    // The expected output is built straight from the store with the same filter through
    // RecordExport, so each download must match the history's own export byte for byte.
    RecordStore store;
    QVERIFY(store.openSqlite(m_source->config().sqlitePath));
    RecordFilter filter;
    filter.port = QStringLiteral("COM1");
    QString csv = RecordExport::csvHeader();
    QByteArray json;
    for (const JobRecord &r : store.list(filter)) {
        csv += RecordExport::csvLine(r);
        json += QJsonDocument(RecordExport::json(r)).toJson(QJsonDocument::Compact) + '\n';
    }
    const WebResponse c = get("/records.csv", {{"port", "COM1"}});
    QCOMPARE(c.status, 200);
    QVERIFY(c.stream);
    QCOMPARE(c.contentType, QByteArray("text/csv; charset=utf-8"));
    QCOMPARE(QString::fromUtf8(bodyOf(c)), csv);
    const WebResponse j = get("/records.jsonl", {{"port", "COM1"}});
    QCOMPARE(bodyOf(j), json);
    // Three lines, each ending in a newline, split into four parts, the last one empty.
    const QList<QByteArray> limited = bodyOf(get("/records.jsonl", {{"limit", "3"}})).split('\n');
    QCOMPARE(limited.size(), 4);  // three lines and the end
    // A client that goes away stops the listing at once.
    int pieces = 0;
    get("/records.csv").stream([&pieces](const QByteArray &) { return ++pieces < 2; });
    QCOMPARE(pieces, 2);
}

void tst_webpages::unitHistoryAndDrift()
{
    // SN-1's jobs are the same write each time: as found 5 * k, as left 10 * k, so each job
    // after the first drifted by -5 * k, the largest at Y25 (item 50): -25.0 %.
    const QString unit = QString::fromUtf8(get("/unit", {{"tag", "SN-1"}}).body);
    // SN-1 has 20 jobs, plus the header row; only the first job has nothing to compare with.
    QCOMPARE(unit.count(QStringLiteral("<tr")), 1 + 20);
    QVERIFY(unit.contains(QStringLiteral("-25.0 % (Y25)")));
    QCOMPARE(unit.count(QStringLiteral("no earlier job")), 1);
    QVERIFY(unit.contains(QStringLiteral("<svg")));
    // The drift itself, on a unit that drifted up at one item.
    JobRecord first = makeRecord(QStringLiteral("U"), QStringLiteral("COM1"),
                                 JobRecord::Outcome::Ok, QDateTime::currentDateTimeUtc());
    JobRecord second = first;
    (*second.asFound)[6] = qint16(10 * 7 + 13);  // X7 found 1.3 % above its last as-left
    for (int k = 1; k <= 50; ++k)
        (*second.asFound)[std::size_t(k - 1)] =
            k == 7 ? qint16(10 * 7 + 13) : qint16(10 * k - (k == 9 ? 2 : 0));
    // Against an as-left of 70 at X7 the drift is +13, and against 90 at X9 it is -2; the second
    // step reports 13 at item 7.
    const QList<UnitDrift::Step> steps = UnitDrift::of({first, second});
    QCOMPARE(steps.size(), 2);
    // The first step has no previous job, and so no largest drift.
    QVERIFY(!steps.at(0).hasPrevious);
    QVERIFY(!steps.at(0).largest);
    QCOMPARE(steps.at(1).largest.value_or(0), 13);
    QCOMPARE(steps.at(1).item, 7);
}

void tst_webpages::yieldCountsTheStation()
{
    // Seven days covers every station run.
    const QString page = QString::fromUtf8(get("/yield", {{"days", "7"}}).body);
    // One day: 6 runs, 4 passed, 2 failed (one failed items, one without read-back).
    const QString day = m_stored.constLast().time.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY2(page.contains(QStringLiteral("<td>%1</td><td class=\"num\">6</td><td class=\"num\">4"
                                          "</td><td class=\"num\">2</td><td class=\"num\">66.7 %"
                                          "</td>")
                               .arg(day)),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("written without read-back</td><td class=\"num\">1<")));
    QVERIFY(page.contains(QStringLiteral("(items-failed)</td><td class=\"num\">1<")));
    // The job file's hash links to the list filtered by it.
    QVERIFY(page.contains(QStringLiteral("/?job=%1").arg(QString::fromLatin1(kLineJob))));
    QVERIFY(page.contains(QStringLiteral("line-a.kxjob")));
    // Every record is over a day old, so a one-day window is empty.
    const QString none = QString::fromUtf8(get("/yield", {{"days", "1"}}).body);
    QVERIFY(none.contains(QStringLiteral("No record matches.")));
}

void tst_webpages::chainNamesTheFirstMismatch()
{
    // The untouched chain passes and reports the record count.
    QString page = QString::fromUtf8(get("/chain").body);
    QVERIFY2(page.contains(QStringLiteral("class=\"pass\"")), qPrintable(page));
    QVERIFY(page.contains(QString::number(m_stored.size())));
    // Changed behind the program's back: the walk names the changed record, as history check.
    {
        // A separate named connection edits record 20's note outside the store. It sits in its own
        // scope so that its handles are gone before removeDatabase drops the connection.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(m_source->config().sqlitePath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("UPDATE records SET note = 'changed' WHERE id = %1")
                            .arg(m_stored.at(20).id)),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    // The walk now fails and names record 20 by its uuid and a link to it.
    page = QString::fromUtf8(get("/chain").body);
    QVERIFY2(page.contains(QStringLiteral("class=\"fail\"")), qPrintable(page));
    QVERIFY(page.contains(m_stored.at(20).uuid));
    QVERIFY(page.contains(QStringLiteral("href=\"/record/%1\"").arg(m_stored.at(20).id)));
}

void tst_webpages::signingRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QByteArray sha = QByteArray(64, 'c');
    const QByteArray secret = "Pa55-word";
    // A full valid form, minus the field named in drop. When key is given, its existing entry is
    // removed as well and key=value is appended, so each row changes one thing.
    const auto form = [&](const QByteArray &drop, const QByteArray &key = {},
                          const QByteArray &value = {}) {
        Params p{{"sha256", sha},
                 {"meaning", "approved"},
                 {"comment", ""},
                 {"login", "k_sato"},
                 {"password", secret}};
        // Walks backwards so that removeAt does not shift entries still to be checked.
        for (int i = int(p.size()) - 1; i >= 0; --i) {
            if (p.at(i).first == drop || p.at(i).first == key)
                p.removeAt(i);
        }
        if (!key.isEmpty())
            p.append({key, value});
        return p;
    };
    QTest::newRow("no password") << QByteArray("/record/1/sign") << form("password") << 400
                                 << QStringLiteral("password is needed");
    QTest::newRow("no hash") << QByteArray("/record/1/sign") << form("sha256") << 400
                             << QStringLiteral("sha256 is needed");
    QTest::newRow("no login") << QByteArray("/record/1/sign") << form("login") << 400
                              << QStringLiteral("login is needed");
    QTest::newRow("hash not hex") << QByteArray("/record/1/sign") << form({}, "sha256", "zz") << 400
                                  << QStringLiteral("64 hexadecimal");
    QTest::newRow("meaning unknown")
        << QByteArray("/record/1/sign") << form({}, "meaning", "approve") << 400
        << QStringLiteral("unknown word");
    QTest::newRow("meaning markup")
        << QByteArray("/record/1/sign") << form({}, "meaning", "<b>approved</b>") << 400
        << QStringLiteral("&lt;b&gt;");
    QTest::newRow("comment too long")
        << QByteArray("/record/1/sign") << form({}, "comment", QByteArray(2001, 'c')) << 400
        << QStringLiteral("too long");
    QTest::newRow("comment NUL") << QByteArray("/record/1/sign")
                                 << form({}, "comment", QByteArray("a\0b", 3)) << 400
                                 << QStringLiteral("control");
    // A login that is none of the known ones is an unknown word, whatever its text.
    QTest::newRow("login SQL") << QByteArray("/record/1/sign")
                               << form({}, "login", "x'; DROP ROLE kurvix_reviewer; --") << 400
                               << QStringLiteral("unknown word");
    // 64 characters exceed the login length limit.
    QTest::newRow("login too long")
        << QByteArray("/record/1/sign") << form({}, "login", QByteArray(64, 'k')) << 400
        << QStringLiteral("too long");
    QTest::newRow("password not UTF-8")
        << QByteArray("/record/1/sign") << form({}, "password", "Pa55\xff") << 400
        << QStringLiteral("UTF-8");
    QTest::newRow("password control")
        << QByteArray("/record/1/sign") << form({}, "password", "Pa55\x1b[0m") << 400
        << QStringLiteral("control");
    // The signer cannot be passed in; it is not a parameter at all.
    QTest::newRow("signer given") << QByteArray("/record/1/sign") << form({}, "signer", "admin")
                                  << 400 << QStringLiteral("Unknown parameter: signer");
    QTest::newRow("record negative")
        << QByteArray("/record/-1/sign") << form({}) << 404 << QStringLiteral("no record");
    QTest::newRow("record SQL") << QByteArray("/record/1 OR 1=1/sign") << form({}) << 404
                                << QStringLiteral("no record");
    // Good in form, and a comment over lines; a local SQLite file keeps no signatures.
    QTest::newRow("sqlite") << QByteArray("/record/1/sign")
                            << form({}, "comment", "line 1\r\nline 2") << 403
                            << QStringLiteral("PostgreSQL");
}

void tst_webpages::signingRefusesBadInput()
{
    QFETCH(QByteArray, path);
    QFETCH(Params, params);
    QFETCH(int, status);
    QFETCH(QString, says);
    // A second site built with its first setting true, unlike m_site's defaults. These rows get
    // past the "Signing is off" refusal and on to the form checks.
    WebSite signing(*m_source, WebSite::Settings{true});
    WebRequest request;
    request.method = "POST";
    request.path = path;
    request.params = params;
    const WebResponse r = signing.answer(request);
    QCOMPARE(r.status, status);
    const QString body = QString::fromUtf8(r.body);
    QVERIFY2(body.contains(QStringLiteral("<p class=\"error\">")), qPrintable(body));
    QVERIFY2(body.contains(says, Qt::CaseInsensitive), qPrintable(body));
    // The password is never said back.
    QVERIFY(!body.contains(QStringLiteral("Pa55")));
    // On a local file the record page offers no form: nothing there could be signed.
    request.method = "GET";
    // Then the same site's record page, which has no signing form because a SQLite file keeps no
    // signatures.
    request.path = "/record/1";
    request.params.clear();
    const QString page = QString::fromUtf8(signing.answer(request).body);
    QVERIFY(page.contains(QStringLiteral("Record 1")));
    QVERIFY(!page.contains(QStringLiteral("<form class=\"sign\"")));
}

void tst_webpages::listenAddresses_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<bool>("taken");
    // Accepted: loopback addresses, localhost, the IPv6 loopback and an absolute socket path.
    // Refused: any-address, LAN and host-name binds, a bad octet, a missing, zero or out-of-range
    // port, and a relative, climbing or overlong socket path.
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1:8470") << true;
    QTest::newRow("loopback range") << QStringLiteral("127.1.2.3:80") << true;
    QTest::newRow("localhost") << QStringLiteral("localhost:8470") << true;
    QTest::newRow("v6 loopback") << QStringLiteral("[::1]:8470") << true;
    QTest::newRow("socket") << QStringLiteral("unix:/run/kurvix7/web.sock") << true;
    QTest::newRow("any") << QStringLiteral("0.0.0.0:8470") << false;
    QTest::newRow("v6 any") << QStringLiteral("[::]:8470") << false;
    QTest::newRow("lan") << QStringLiteral("10.1.2.3:8470") << false;
    QTest::newRow("name") << QStringLiteral("db1.plant:8470") << false;
    QTest::newRow("not loopback 128") << QStringLiteral("128.0.0.1:8470") << false;
    QTest::newRow("octet too big") << QStringLiteral("127.0.0.256:8470") << false;
    QTest::newRow("no port") << QStringLiteral("127.0.0.1") << false;
    QTest::newRow("port zero") << QStringLiteral("127.0.0.1:0") << false;
    QTest::newRow("port huge") << QStringLiteral("127.0.0.1:70000") << false;
    QTest::newRow("relative socket") << QStringLiteral("unix:web.sock") << false;
    QTest::newRow("socket traversal") << QStringLiteral("unix:/run/../etc/x") << false;
    QTest::newRow("socket too long")
        << QStringLiteral("unix:/") + QString(120, QLatin1Char('s')) << false;
}

void tst_webpages::listenAddresses()
{
    QFETCH(QString, listen);
    QFETCH(bool, taken);
    const WebOptions o =
        WebOptions::parse({QStringLiteral("kurvix7-web"), QStringLiteral("--listen"), listen});
    QCOMPARE(o.action == WebOptions::Action::Run, taken);
    QCOMPARE(o.error.isEmpty(), taken);
}

void tst_webpages::everyTextInBothLanguages()
{
    // Every WebText id below kCount must have a text in both languages.
    for (int id = 0; id < WebText::kCount; ++id) {
        for (const auto language :
             {MessageCatalogue::Language::English, MessageCatalogue::Language::Japanese})
            QVERIFY2(!WebText::text(WebText::Id(id), language).isEmpty(),
                     qPrintable(QString::number(id)));
    }
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    tst_webpages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webpages.moc"

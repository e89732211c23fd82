// The history list reads its records a page at a time, newest first, and filters them; the
// detail and the values to load follow from a record.
#include "RecordFixture.h"

#include "history/HistoryModel.h"
#include "history/RecordValues.h"
#include "records/RecordReader.h"
#include "records/RecordStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

Q_DECLARE_METATYPE(RecordFilter)

namespace {
constexpr int kRecords = 450;
const QStringList kTags{"SN-1", "SN-2", "SN-3"};
const QStringList kPorts{"COM1", "COM2"};
const QDateTime kStart(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);

// Record n (from 0): tag n mod 3, port n mod 2, every fifth cancelled, one hour apart.
JobRecord recordNo(int n)
{
    return makeRecord(kTags.at(n % 3), kPorts.at(n % 2),
                      n % 5 == 0 ? JobRecord::Outcome::Cancelled : JobRecord::Outcome::Ok,
                      kStart.addSecs(3600LL * n));
}

bool matches(int n, const RecordFilter &f)
{
    const JobRecord r = recordNo(n);
    return (f.tag.isEmpty() || r.tag == f.tag) && (f.port.isEmpty() || r.port == f.port) &&
           (!f.since.isValid() || r.time >= f.since) && (!f.outcome || r.outcome == *f.outcome);
}
}  // namespace

class tst_history_model : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pagesAndFilters_data();
    void pagesAndFilters();
    void valuesOfARecord();

private:
    QTemporaryDir m_dir;
    RecordConfig m_config;
};

void tst_history_model::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_config.sqlitePath = m_dir.filePath(QStringLiteral("records.sqlite"));
    m_config.spoolPath = m_dir.filePath(QStringLiteral("spool.sqlite"));
    RecordStore store;
    QVERIFY2(store.openSqlite(m_config.sqlitePath), qPrintable(store.lastError()));
    QList<JobRecord> records;
    for (int n = 0; n < kRecords; ++n)
        records << recordNo(n);
    QVERIFY2(store.appendAll(records), qPrintable(store.lastError()));
}

void tst_history_model::pagesAndFilters_data()
{
    QTest::addColumn<RecordFilter>("filter");
    RecordFilter none;
    QTest::newRow("all") << none;
    RecordFilter tag;
    tag.tag = QStringLiteral("SN-2");
    QTest::newRow("tag") << tag;
    RecordFilter port;
    port.port = QStringLiteral("COM1");
    QTest::newRow("port") << port;
    RecordFilter outcome;
    outcome.outcome = JobRecord::Outcome::Cancelled;
    QTest::newRow("outcome") << outcome;
    RecordFilter since;
    since.since = kStart.addSecs(3600LL * 100);
    QTest::newRow("since") << since;
    RecordFilter all = tag;
    all.port = QStringLiteral("COM2");
    all.since = kStart.addSecs(3600LL * 30);
    all.outcome = JobRecord::Outcome::Ok;
    QTest::newRow("tag, port, since and outcome") << all;
    RecordFilter nothing;
    nothing.tag = QStringLiteral("no such tag");
    QTest::newRow("no match") << nothing;
}

void tst_history_model::pagesAndFilters()
{
    QFETCH(RecordFilter, filter);
    // Ids are 1 + n; newest first means n descending.
    QList<qint64> expected;
    for (int n = kRecords - 1; n >= 0; --n)
        if (matches(n, filter))
            expected << n + 1;

    RecordReader reader(m_config);
    HistoryModel model(reader);
    QSignalSpy pages(&model, &HistoryModel::pageLoaded);
    model.setFilter(filter);
    // Nothing is read on the caller's thread: the first page is not there yet.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.fetching());
    QVERIFY(!model.canFetchMore());
    QVERIFY(pages.wait(10000));
    QCOMPARE(pages.constLast().at(1).toString(), QString());
    // One page only, however many match.
    QCOMPARE(model.rowCount(), qMin<int>(HistoryModel::kPageSize, int(expected.size())));
    QCOMPARE(model.canFetchMore(), expected.size() >= HistoryModel::kPageSize);
    int fetches = 1;
    while (model.canFetchMore()) {
        const int before = model.rowCount();
        model.fetchMore();
        QVERIFY(pages.wait(10000));
        ++fetches;
        QVERIFY(model.rowCount() - before <= HistoryModel::kPageSize);
    }
    QCOMPARE(fetches, int(expected.size()) / HistoryModel::kPageSize + 1);
    QList<qint64> got;
    for (int row = 0; row < model.rowCount(); ++row)
        got << model.record(row).id;
    QCOMPARE(got, expected);
    if (!expected.isEmpty()) {
        const JobRecord &first = model.record(0);
        QCOMPARE(model.data(model.index(0, HistoryModel::Tag)).toString(), first.tag);
        QCOMPARE(model.data(model.index(0, HistoryModel::Port)).toString(), first.port);
        QCOMPARE(model.data(model.index(0, HistoryModel::Model)).toInt(), 1428);
    }
}

void tst_history_model::valuesOfARecord()
{
    const JobRecord r = makeRecord(QStringLiteral("SN-9"), QStringLiteral("COM1"),
                                   JobRecord::Outcome::Differences, kStart, 7);
    const RecordValues v = RecordValues::of(r);
    QVERIFY(v.hasFound && v.hasWritten && v.hasLeft);
    QCOMPARE(*v.row(3).found, qint16(15));
    QCOMPARE(*v.row(3).written, qint16(30));
    QCOMPARE(*v.row(3).left, qint16(30));
    QVERIFY(v.row(3).changed());
    QVERIFY(!v.row(3).differs());
    QVERIFY(v.row(7).differs());
    QCOMPARE(v.differenceCount(), 1);
    // What comes back is what the converter held: the read-back, not what was sent.
    const std::optional<PointTable> load = v.tableToLoad();
    QVERIFY(load);
    QCOMPARE(load->value(7), qint16(71));
    QCOMPARE(load->value(50), qint16(500));

    // Without a read-back, the acknowledged writes stand for what was left.
    JobRecord unread = r;
    unread.verified = false;
    for (JobRecord::Item &item : unread.items) {
        item.read.reset();
        item.readVerdict = JobRecord::Verdict::NotAttempted;
    }
    unread.items[9].write = JobRecord::Verdict::NoReply;
    const RecordValues u = RecordValues::of(unread);
    QCOMPARE(*u.row(7).left, qint16(70));
    QVERIFY(!u.row(10).left);
    // Item 10 is not known to be held, but was sent: loading gives the table sent.
    QCOMPARE(u.tableToLoad()->value(10), qint16(100));
    QVERIFY(!u.leftTable());
}

QTEST_MAIN(tst_history_model)
#include "tst_history_model.moc"

#include "session/BulkJob.h"
#include "session/PortLink.h"
#include "support/ScriptedComm.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(JobReport::Job)
Q_DECLARE_METATYPE(JobReport::End)

namespace {
// Where the operator presses cancel.
enum class CancelAt { Start, TransferStart, Item };
}  // namespace
Q_DECLARE_METATYPE(CancelAt)

// The bulk job on a scripted converter: how it ends, what it sent, what it leaves of the link;
// above all that a cancel stops it between exchanges and nothing goes out after.
class tst_bulkjob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void ends_data();
    void ends();
    void cancelStopsBetweenExchanges_data();
    void cancelStopsBetweenExchanges();

private:
    JobReport run(BulkJob &job, JobReport::Job kind, bool verify);

    ScriptedComm::Log m_log;
    // Reply for a request: by its command number, else accepted (reads carry the item's number).
    QHash<QString, QString> m_answers;
    std::unique_ptr<PortLink> m_link;
};

void tst_bulkjob::init()
{
    m_log = {};
    m_answers.clear();
    m_link = std::make_unique<PortLink>([this]() -> CommObject * {
        auto *com = new ScriptedComm(m_log);
        com->answer = [this](const ScriptedComm::Request &r) {
            if (m_answers.contains(r.commNo))
                return m_answers.value(r.commNo);
            return r.commod == QLatin1String(" ") ? ScriptedComm::ack(r.commNo)
                                                  : ScriptedComm::ack();
        };
        return com;
    });
    m_link->setPortName(QStringLiteral("COM1"));
    QVERIFY(m_link->bringUp(300ms));
    m_link->hold();
    m_log.requests.clear();
}

JobReport tst_bulkjob::run(BulkJob &job, JobReport::Job kind, bool verify)
{
    QSignalSpy finished(&job, &BulkJob::finished);
    PointTable toWrite;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        toWrite.setValue(k, qint16(10 * k));
    job.start(kind, toWrite, verify);
    if (finished.isEmpty() && !finished.wait(10000))
        return {};
    return finished.first().first().value<JobReport>();
}

void tst_bulkjob::ends_data()
{
    QTest::addColumn<JobReport::Job>("kind");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("refusedCommNo");  // answered NAK 5 (keys operated)
    QTest::addColumn<JobReport::End>("end");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("linkHeld");
    using J = JobReport::Job;
    using E = JobReport::End;
    QTest::newRow("upload") << J::Upload << false << "" << E::Completed << 50 << false;
    QTest::newRow("download") << J::Download << false << "" << E::Completed << 51 << false;
    QTest::newRow("verified download") << J::Download << true << "" << E::Completed << 101 << false;
    QTest::newRow("keys at the probe")
        << J::Download << false << "0070" << E::KeysAtProbe << 1 << true;
    QTest::newRow("keys at X7") << J::Download << false << "1007" << E::KeysDuringWrite << 8
                                << true;
    // The read job does not look for key operation: a refusal is one item not read.
    QTest::newRow("upload, X7 refused")
        << J::Upload << false << "1007" << E::Completed << 50 << false;
}

void tst_bulkjob::ends()
{
    QFETCH(JobReport::Job, kind);
    QFETCH(bool, verify);
    QFETCH(QString, refusedCommNo);
    QFETCH(JobReport::End, end);
    QFETCH(int, requests);
    QFETCH(bool, linkHeld);
    if (!refusedCommNo.isEmpty())
        m_answers.insert(refusedCommNo, ScriptedComm::nak(QLatin1Char('5')));
    BulkJob job(*m_link);
    const JobReport report = run(job, kind, verify);
    QCOMPARE(report.end, end);
    QCOMPARE(int(m_log.requests.size()), requests);
    QCOMPARE(m_link->isLinkHeld(), linkHeld);
    QVERIFY(!job.isRunning());
    if (kind == JobReport::Job::Upload) {
        // Each read carried its own command number as the value.
        QCOMPARE(report.values.at(1), std::optional<qint16>(0x1001));
        QCOMPARE(report.values.at(50), std::optional<qint16>(0x1119));
        QCOMPARE(report.doneCount(), refusedCommNo.isEmpty() ? 50 : 49);
    }
    // Nothing is sent after the end.
    QTest::qWait(int(2 * BulkJob::kShortWait.count()));
    QCOMPARE(int(m_log.requests.size()), requests);
}

void tst_bulkjob::cancelStopsBetweenExchanges_data()
{
    QTest::addColumn<JobReport::Job>("kind");
    QTest::addColumn<CancelAt>("at");
    QTest::addColumn<int>("afterItem");  // with CancelAt::Item: when this item's reply is handled
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("done");
    QTest::addColumn<bool>("completed");  // every item done before the cancel could stop it
    using J = JobReport::Job;
    // The probe on the line runs to its reply; no write follows.
    QTest::newRow("download, during the probe")
        << J::Download << CancelAt::Start << 0 << 1 << 0 << false;
    QTest::newRow("upload, before the first item")
        << J::Upload << CancelAt::TransferStart << 0 << 0 << 0 << false;
    QTest::newRow("download, before the first item")
        << J::Download << CancelAt::TransferStart << 0 << 1 << 0 << false;
    // The request after item k is already on the line when k is handled: it is let finish.
    QTest::newRow("upload, after X1") << J::Upload << CancelAt::Item << 1 << 2 << 2 << false;
    // Y25 on the line when the cancel comes: it is the last, and the job ends complete.
    QTest::newRow("upload, after Y24") << J::Upload << CancelAt::Item << 49 << 50 << 50 << true;
    QTest::newRow("download, after Y24") << J::Download << CancelAt::Item << 49 << 51 << 50 << true;
    QTest::newRow("download, after X1") << J::Download << CancelAt::Item << 1 << 3 << 2 << false;
    QTest::newRow("download, after Y1") << J::Download << CancelAt::Item << 26 << 28 << 27 << false;
}

void tst_bulkjob::cancelStopsBetweenExchanges()
{
    QFETCH(JobReport::Job, kind);
    QFETCH(CancelAt, at);
    QFETCH(int, afterItem);
    QFETCH(int, requests);
    QFETCH(int, done);
    QFETCH(bool, completed);
    BulkJob job(*m_link);
    if (at == CancelAt::TransferStart)
        connect(&job, &BulkJob::transferStarted, &job, [&job] { job.cancel(); });
    if (at == CancelAt::Item)
        connect(&job, &BulkJob::progress, &job, [&job, afterItem](int item) {
            if (item == afterItem)
                job.cancel();
        });
    QSignalSpy finished(&job, &BulkJob::finished);
    PointTable toWrite;
    job.start(kind, toWrite, false);
    if (at == CancelAt::Start)
        job.cancel();
    QVERIFY(finished.wait(10000));
    const JobReport report = finished.first().first().value<JobReport>();
    QCOMPARE(report.end, completed ? JobReport::End::Completed : JobReport::End::Cancelled);
    QCOMPARE(int(m_log.requests.size()), requests);
    QCOMPARE(report.doneCount(), done);
    // The items after the last one sent were never tried.
    for (int k = done + 1; k <= PointTable::kLastItem; ++k)
        QCOMPARE(report.items.at(std::size_t(k)), JobReport::Item::NotAttempted);
    // A cancelled job closes the link like a finished one.
    QVERIFY(!m_link->isLinkHeld());
    QTest::qWait(int(2 * BulkJob::kShortWait.count()));
    QCOMPARE(int(m_log.requests.size()), requests);
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(tst_bulkjob)
#include "tst_bulkjob.moc"

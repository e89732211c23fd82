// The line station's model on simulators: four slots, one unit refusing an item, scans routed
// to the slots that became present, a scan that does not match sending nothing, an adapter
// pulled during a write and plugged in again; an idle slot's port held, busy for other programs.
#include "line/StationModel.h"
#include "platform/MessageCatalogue.h"
#include "records/JobRecorder.h"
#include "records/RecordStore.h"
#include "session/LNZCom.h"
#include "support/SimProcess.h"
#include "wire/RequestParser.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
constexpr int kWait = 30000;

PointTable jobTable()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(k * 13 - 50));
    return t;
}

// The request's command number and kind ('P' a write).
struct Request {
    char kind = 0;
    int commNo = -1;
};
Request requestOf(const QByteArray &frame)
{
    RequestParser parser;
    parser.feed(frame);
    const std::optional<LinkRequest> r = parser.next();
    if (!r)
        return {};
    return {r->commod, r->commNo.toInt(nullptr, 16)};
}
// A write of one of the 50 values.
bool writesAValue(const QByteArray &frame)
{
    const Request r = requestOf(frame);
    return r.kind == 'P' &&
           ((r.commNo > 0x1000 && r.commNo <= 0x1019) || (r.commNo > 0x1100 && r.commNo <= 0x1119));
}
}  // namespace

class tst_station : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fourSlotsOneRefused();
    void scanNotMatchingSendsNothing();
    void chosenSlotTakesTheScan();
    void unplugDuringWriteThenReplug();
    void removedBeforeItsJobIsStillAJob();
    void idlePortHeldBetweenPolls();

private:
    // Simulators with these options each, a job on their links, the model and its recorder.
    void rig(const QList<QStringList> &simOptions);
    RecordConfig config() const;
    std::optional<JobRecord> recordOfTag(const QString &tag);
    bool allWaiting() const;

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimProcess>> m_sims;
    std::unique_ptr<JobRecorder> m_recorder;
    std::unique_ptr<StationModel> m_model;
};

void tst_station::initTestCase()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QVERIFY(m_dir.isValid());
}

RecordConfig tst_station::config() const
{
    RecordConfig c;
    c.sqlitePath = m_dir.filePath(QStringLiteral("records.sqlite"));
    c.spoolPath = m_dir.filePath(QStringLiteral("spool.sqlite"));
    return c;
}

void tst_station::rig(const QList<QStringList> &simOptions)
{
    m_model.reset();
    m_recorder.reset();
    m_sims.clear();
    LineJob job;
    job.table = jobTable();
    job.dataFileName = QStringLiteral("type-A.dat");
    job.dataSha256 = QString(64, QLatin1Char('b'));
    job.readBack = true;
    job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
    for (const QStringList &options : simOptions) {
        auto sim = std::make_unique<SimProcess>();
        QVERIFY2(sim->start(options), qPrintable(sim->errorString()));
        job.ports << LineJob::Port{sim->linkPath(), {}, {}};
        m_sims.push_back(std::move(sim));
    }
    m_recorder =
        std::make_unique<JobRecorder>(config(), QStringLiteral("kurvix7"), QStringLiteral("1"));
    m_model =
        std::make_unique<StationModel>(job, *m_recorder, [](const QString &port) { return port; });
    m_model->start();
}

bool tst_station::allWaiting() const
{
    for (int n = 1; n <= m_model->slotCount(); ++n) {
        if (m_model->slotAt(n).state() != StationSlot::State::WaitingForTag)
            return false;
    }
    return true;
}

std::optional<JobRecord> tst_station::recordOfTag(const QString &tag)
{
    RecordStore store;
    if (!store.openSqlite(config().sqlitePath))
        return std::nullopt;
    std::optional<JobRecord> found;
    store.forEach([&](const JobRecord &record, bool) {
        if (record.tag == tag)
            found = record;
        return true;
    });
    return found;
}

void tst_station::fourSlotsOneRefused()
{
    rig({{}, {QStringLiteral("--refuse"), QStringLiteral("1105")}, {}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy recorded(m_recorder.get(), &JobRecorder::recorded);
    // Each scan goes to the slot that became present last and has no tag yet.
    QList<int> order;
    for (int i = 1; i <= 4; ++i) {
        int newest = 0;
        quint64 newestOrder = 0;
        for (int n = 1; n <= 4; ++n) {
            if (m_model->slotAt(n).presentOrder() > newestOrder) {
                newestOrder = m_model->slotAt(n).presentOrder();
                newest = n;
            }
        }
        QCOMPARE(m_model->scan(QStringLiteral("SN-0000%1").arg(i)),
                 StationModel::ScanResult::Started);
        QCOMPARE(m_model->slotAt(newest).tag(), QStringLiteral("SN-0000%1").arg(i));
        order << newest;
    }
    std::sort(order.begin(), order.end());
    QCOMPARE(order, (QList<int>{1, 2, 3, 4}));

    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 4, kWait);
    QCOMPARE(m_model->counters().passed, 3);
    QCOMPARE(m_model->counters().failed, 1);
    QCOMPARE(m_model->attempts().size(), 4);
    for (int n = 1; n <= 4; ++n) {
        const StationSlot &slot = m_model->slotAt(n);
        if (n == 2) {
            QCOMPARE(slot.state(), StationSlot::State::Fail);
            QCOMPARE(slot.reason(), QStringLiteral("Y5 refused (code 3)"));
        } else {
            QCOMPARE(slot.state(), StationSlot::State::Pass);
            QVERIFY(slot.reason().isEmpty());
        }
    }
    // The unit stays in its slot: the polls that follow keep its verdict and its reason.
    QSignalSpy polled(&m_model->slotAt(2).session(), &ConverterSession::identityChecked);
    QVERIFY(polled.wait(kWait));
    QVERIFY(polled.wait(kWait));
    QCOMPARE(m_model->slotAt(2).state(), StationSlot::State::Fail);
    QCOMPARE(m_model->slotAt(2).reason(), QStringLiteral("Y5 refused (code 3)"));
    // Every attempt is recorded with its tag and its slot.
    QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 4, kWait);
    for (int n = 1; n <= 4; ++n) {
        const QString tag = m_model->slotAt(n).lastTag();
        const std::optional<JobRecord> record = recordOfTag(tag);
        QVERIFY2(record, qPrintable(tag));
        QCOMPARE(record->note, StationModel::noteFor(n));
        QCOMPARE(record->origin, JobRecord::Origin::LineStation);
        QCOMPARE(record->port, m_sims.at(std::size_t(n - 1))->linkPath());
        QCOMPARE(record->fileName, QStringLiteral("type-A.dat"));
        QCOMPARE(JobRecord::word(record->outcome),
                 n == 2 ? QStringLiteral("items-failed") : QStringLiteral("ok"));
        if (n == 2)
            QCOMPARE(record->itemWord(30), QStringLiteral("refused:3"));
    }
    // What the passing converters hold is the job's table.
    const std::optional<SimProcess::Dump> held = m_sims.at(0)->dump();
    QVERIFY(held);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QCOMPARE(held->values.at(std::size_t(k - 1)), jobTable().value(k));
}

void tst_station::scanNotMatchingSendsNothing()
{
    rig({{}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy started1(&m_model->slotAt(1).engine(), &JobEngine::started);
    QSignalSpy started2(&m_model->slotAt(2).engine(), &JobEngine::started);
    QSignalSpy said(m_model.get(), &StationModel::messageChanged);
    for (const QString &scan : {QStringLiteral("SN-1234"), QStringLiteral("XSN-12345"),
                                QStringLiteral("sn-12345"), QString()}) {
        QCOMPARE(m_model->scan(scan), StationModel::ScanResult::Refused);
        QVERIFY(said.last().at(1).toBool());  // refused: the window beeps
        QVERIFY(said.last().at(0).toString().contains(QStringLiteral("^SN-[0-9]{5}$")));
    }
    // The slots poll on; let a few polls pass, then no value has been written anywhere.
    QTRY_VERIFY_WITH_TIMEOUT(m_sims.at(0)->receivedFrames().size() > 6, kWait);
    QCOMPARE(started1.size(), 0);
    QCOMPARE(started2.size(), 0);
    for (const auto &sim : m_sims) {
        for (const QByteArray &frame : sim->receivedFrames())
            QVERIFY2(!writesAValue(frame), qPrintable(SimProcess::readable(frame)));
    }
    QCOMPARE(m_model->counters().total(), 0);
    QVERIFY(allWaiting());
}

void tst_station::chosenSlotTakesTheScan()
{
    rig({{}, {}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    // The newest present slot would take it; the operator chose the first one.
    m_model->chooseSlot(1);
    QCOMPARE(m_model->scan(QStringLiteral("SN-00100")), StationModel::ScanResult::Started);
    QCOMPARE(m_model->slotAt(1).tag(), QStringLiteral("SN-00100"));
    // The same tag on another slot is refused while it is in use.
    QCOMPARE(m_model->scan(QStringLiteral("SN-00100")), StationModel::ScanResult::Refused);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 1, kWait);
    QCOMPARE(m_model->slotAt(1).state(), StationSlot::State::Pass);
    // A slot that passed keeps its unit: it takes no tag unless chosen again.
    QCOMPARE(m_model->slotAt(1).presentOrder(), quint64(0));
}

void tst_station::unplugDuringWriteThenReplug()
{
    rig({{QStringLiteral("--baud"), QStringLiteral("38400")}});
    StationSlot &slot = m_model->slotAt(1);
    SimProcess &sim = *m_sims.at(0);
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy recorded(m_recorder.get(), &JobRecorder::recorded);
    QSignalSpy ended(&slot, &StationSlot::jobEnded);
    // Pulled out while item 10 is on the line.
    bool pulled = false;
    connect(&slot.session(), &ConverterSession::writing, this, [&](int item, qint16) {
        if (item == 10 && !pulled)
            pulled = sim.unplug();
    });
    QCOMPARE(m_model->scan(QStringLiteral("SN-00200")), StationModel::ScanResult::Started);
    QVERIFY(ended.wait(kWait) || ended.size() == 1);
    QVERIFY(pulled);
    QCOMPARE(slot.state(), StationSlot::State::Disconnected);
    QVERIFY(!ended.at(0).at(2).toBool());
    // The tile says the unit is half written, not a lost item among others.
    QCOMPARE(slot.reason(), QStringLiteral("adapter pulled at X10: the unit is half written"));

    // The record says what was sent: the first nine written, X10 on the line when it went.
    QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, kWait);
    const std::optional<JobRecord> record = recordOfTag(QStringLiteral("SN-00200"));
    QVERIFY(record);
    QCOMPARE(record->note, StationModel::noteFor(1));
    QVERIFY(record->outcome != JobRecord::Outcome::Ok);
    // Written items stay written (never the word of the items the pull kept from the line).
    for (int k = 1; k <= 9; ++k) {
        QCOMPARE(record->items.at(std::size_t(k - 1)).write, JobRecord::Verdict::Done);
        QVERIFY2(record->itemVerdict(k) == ItemVerdict::NotReadBack ||
                     record->itemVerdict(k) == ItemVerdict::WrittenNotVerified,
                 qPrintable(record->itemWord(k)));
    }
    for (int k = 10; k <= PointTable::kLastItem; ++k)
        QVERIFY(JobVerdict::isFault(record->itemVerdict(k)));

    // Plugged in again under the same name: identified again before any write.
    const int framesBefore = int(sim.receivedFrames().size());
    QVERIFY(sim.replug());
    QTRY_COMPARE_WITH_TIMEOUT(slot.state(), StationSlot::State::WaitingForTag, kWait);
    QCOMPARE(m_model->scan(QStringLiteral("SN-00201")), StationModel::ScanResult::Started);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 2, kWait);
    QCOMPARE(slot.state(), StationSlot::State::Pass);
    const QList<QByteArray> after = sim.receivedFrames().mid(framesBefore);
    int firstWrite = -1;
    int firstModelQuery = -1;
    for (int i = 0; i < after.size(); ++i) {
        const Request r = requestOf(after.at(i));
        if (firstModelQuery < 0 && r.commNo == 0x0030)
            firstModelQuery = i;
        if (firstWrite < 0 && writesAValue(after.at(i)))
            firstWrite = i;
    }
    QVERIFY(firstModelQuery >= 0);
    QVERIFY(firstWrite > firstModelQuery);
    const std::optional<SimProcess::Dump> held = sim.dump();
    QVERIFY(held);
    QCOMPARE(held->values.at(49), jobTable().value(50));
}

void tst_station::removedBeforeItsJobIsStillAJob()
{
    rig({{QStringLiteral("--delay"), QStringLiteral("300")}});
    StationSlot &slot = m_model->slotAt(1);
    SimProcess &sim = *m_sims.at(0);
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy givenBack(&slot, &StationSlot::tagGivenBack);
    QSignalSpy started(&slot.engine(), &JobEngine::started);
    QSignalSpy ended(&slot, &StationSlot::jobEnded);
    // The scan comes while the slot's check is on the line: its job waits for the check.
    QTRY_VERIFY_WITH_TIMEOUT(slot.session().busy(), kWait);
    QCOMPARE(m_model->scan(QStringLiteral("SN-00300")), StationModel::ScanResult::Started);
    QVERIFY(slot.hasPendingTag());
    // The unit is pulled before the check ends: the scan is still a job, as it is when no check
    // is on the line, and its own check finds no converter; the poll's timing decides nothing.
    QVERIFY(sim.unplug());
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 1, kWait);
    QCOMPARE(started.size(), 1);
    QCOMPARE(givenBack.size(), 0);
    const JobResult result = ended.at(0).at(1).value<JobResult>();
    QCOMPARE(result.plan.tag, QStringLiteral("SN-00300"));
    QVERIFY(result.report.end == JobReport::End::NoConnection);
    QVERIFY(!ended.at(0).at(2).toBool());
    QVERIFY(!slot.hasPendingTag());
    QCOMPARE(m_model->counters().failed, 1);
    // Back in its slot, the unit takes the same tag; its Cancel ends that job with its report.
    QVERIFY(sim.replug());
    QTRY_COMPARE_WITH_TIMEOUT(slot.state(), StationSlot::State::WaitingForTag, kWait);
    QCOMPARE(m_model->scan(QStringLiteral("SN-00300")), StationModel::ScanResult::Started);
    QCOMPARE(slot.tag(), QStringLiteral("SN-00300"));
    QTRY_VERIFY_WITH_TIMEOUT(started.size() == 2, kWait);
    m_model->cancelSlot(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 2, kWait);
    QCOMPARE(slot.state(), StationSlot::State::Fail);
    QCOMPARE(slot.reason(), QStringLiteral("cancelled"));
}

void tst_station::idlePortHeldBetweenPolls()
{
    rig({{}});
    StationSlot &slot = m_model->slotAt(1);
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy checked(&slot.session(), &ConverterSession::identityChecked);
    // Between two polls, as through them, the slot holds its port: another program (the main
    // window's serial object here) finds it busy, and the slot's checks go on.
    for (int poll = 0; poll < 2; ++poll) {
        QVERIFY(checked.wait(kWait));
        QVERIFY(!slot.session().busy());
        LNZCom other([](const QString &port) { return port; });
        other.setPortName(m_sims.at(0)->linkPath());
        QVERIFY(!other.OpenPort());
        // Said as in use, never as a permission to ask the administrator for.
        QVERIFY2(other.portError().startsWith(QLatin1String("in use by another program")),
                 qPrintable(other.portError()));
    }
    QCOMPARE(slot.state(), StationSlot::State::WaitingForTag);
    // The station ends: the port is free.
    m_model->endProgram();
    LNZCom other([](const QString &port) { return port; });
    other.setPortName(m_sims.at(0)->linkPath());
    QVERIFY2(other.OpenPort(), qPrintable(other.portError()));
}

QTEST_GUILESS_MAIN(tst_station)
#include "tst_station.moc"

// The job engine on the simulator, with its one observer: for each plan and fault the result,
// the record and what the converter holds agree item by item; a cancel that comes after the
// last exchange loses nothing; the parts of a job are announced in order, each with its items; the
// end of the program and a crash leave a record that says so.
#include "records/JobJournal.h"
#include "records/JobRecorder.h"
#include "records/RecordStore.h"
#include "session/ConverterSession.h"
#include "session/JobEngine.h"
#include "session/LNZCom.h"
#include "support/JobFaultRows.h"
#include "support/SimProcess.h"
#include "wire/RequestParser.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Where the test steps in while the job runs.
enum class Step { None, CancelAtItem, EndProgramAtItem };

// The command number of a request frame the simulator received, and whether it writes.
struct Request {
    int commNo = -1;
    bool write = false;
};
Request requestOf(const QByteArray &frame)
{
    RequestParser parser;
    parser.feed(frame);
    const std::optional<LinkRequest> r = parser.next();
    if (!r)
        return {};
    return {r->commNo.toInt(nullptr, 16), r->commod == 'P'};
}

QString phaseName(JobPhase phase)
{
    switch (phase) {
    case JobPhase::Checking:
        return QStringLiteral("checking");
    case JobPhase::AsFound:
        return QStringLiteral("as-found");
    case JobPhase::Writing:
        return QStringLiteral("writing");
    case JobPhase::Reading:
        return QStringLiteral("reading");
    case JobPhase::ReadingBack:
        return QStringLiteral("reading-back");
    }
    return QStringLiteral("?");
}

PointTable plannedTable()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(k * 7 - 3));
    return t;
}
}  // namespace
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(JobPlan::Kind)
Q_DECLARE_METATYPE(JobReport::End)

class tst_job_engine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void planTimesFault_data();
    void planTimesFault();
    void identityIsThisJobs();
    void oneIdentificationPerJob_data();
    void oneIdentificationPerJob();
    void journalOrphanBecomesInterrupted();
    void liveJournalEntryIsNotAnOrphan();

private:
    struct Rig {
        std::unique_ptr<ConverterSession> session;
        std::unique_ptr<JobEngine> engine;
        std::unique_ptr<JobRecorder> recorder;
    };
    Rig rig(const QString &port);
    RecordConfig config() const;

    QTemporaryDir m_dir;
};

void tst_job_engine::init() { QVERIFY(m_dir.isValid()); }

RecordConfig tst_job_engine::config() const
{
    RecordConfig c;
    c.sqlitePath = m_dir.filePath(QStringLiteral("records.sqlite"));
    c.spoolPath = m_dir.filePath(QStringLiteral("spool.sqlite"));
    return c;
}

tst_job_engine::Rig tst_job_engine::rig(const QString &port)
{
    Rig r;
    r.session = std::make_unique<ConverterSession>([] { return new LNZCom; });
    r.session->setPortName(port);
    r.engine = std::make_unique<JobEngine>(*r.session);
    r.recorder =
        std::make_unique<JobRecorder>(config(), QStringLiteral("test"), QStringLiteral("1"));
    r.recorder->observe(*r.engine);
    return r;
}

void tst_job_engine::planTimesFault_data()
{
    QTest::addColumn<JobPlan::Kind>("kind");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<bool>("asFound");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("stepItem");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("item");  // an item whose verdict is checked
    QTest::addColumn<QString>("verdict");

    using P = JobFaultRow::Plan;
    for (const JobFaultRow &row : jobFaultRows()) {
        const JobPlan::Kind kind = row.plan == P::Read     ? JobPlan::Kind::Read
                                   : row.plan == P::Verify ? JobPlan::Kind::Verify
                                                           : JobPlan::Kind::Write;
        QTest::newRow(row.name) << kind
                                << (row.plan == P::WriteReadBack || row.plan == P::WriteAsFound)
                                << (row.plan == P::WriteAsFound) << row.simOptions
                                << (row.cancelAtItem ? Step::CancelAtItem : Step::None)
                                << row.cancelAtItem << QString::fromLatin1(row.outcome) << row.item
                                << QString::fromLatin1(row.verdict);
    }
    QTest::newRow("program ended at item 25")
        << JobPlan::Kind::Write << true << false << QStringList{"--baud", "9600"}
        << Step::EndProgramAtItem << 25 << "ended" << 25 << "unconfirmed";
}

void tst_job_engine::planTimesFault()
{
    QFETCH(JobPlan::Kind, kind);
    QFETCH(bool, readBack);
    QFETCH(bool, asFound);
    QFETCH(QStringList, faults);
    QFETCH(Step, step);
    QFETCH(int, stepItem);
    QFETCH(QString, outcome);
    QFETCH(int, item);
    QFETCH(QString, verdict);

    SimProcess sim;
    QVERIFY2(sim.start(faults), qPrintable(sim.errorString()));
    const std::optional<SimProcess::Dump> before = sim.dump();
    QVERIFY(before);
    Rig r = rig(sim.linkPath());

    JobPlan plan;
    plan.kind = kind;
    plan.table = plannedTable();
    plan.readBack = readBack;
    plan.asFound = asFound;
    plan.port = sim.linkPath();
    plan.front = JobPlan::Front::CommandLine;

    // The step goes in while item stepItem is on the line.
    const auto onItem = [&](int k) {
        if (k != stepItem)
            return;
        if (step == Step::CancelAtItem)
            r.engine->cancel();
        else if (step == Step::EndProgramAtItem)  // once the request is out
            QTimer::singleShot(0, r.engine.get(), [&] { r.engine->endProgram(); });
    };
    if (kind == JobPlan::Kind::Write)
        connect(r.session.get(), &ConverterSession::writing, this,
                [&](int k, qint16) { onItem(k); });
    else  // the request of item k + 1 is out when item k's progress is told
        connect(r.session.get(), &ConverterSession::progress, this,
                [&](int done) { onItem(done + 1); });

    QSignalSpy finished(r.engine.get(), &JobEngine::finished);
    QSignalSpy recorded(r.recorder.get(), &JobRecorder::recorded);
    QVERIFY(r.engine->start(plan));
    QVERIFY(finished.wait(20000) || finished.size() == 1);
    const JobResult result = finished.at(0).at(0).value<JobResult>();
    QVERIFY(recorded.wait(10000) || recorded.size() == 1);
    const StoreResult stored = recorded.at(0).at(1).value<StoreResult>();
    QVERIFY2(stored.stored(), qPrintable(stored.reason));

    RecordStore store;
    QVERIFY(store.openSqlite(config().sqlitePath));
    const std::optional<JobRecord> record = store.findUuid(result.uuid);
    QVERIFY(record);
    QCOMPARE(JobRecord::word(record->outcome), outcome);
    QCOMPARE(record->itemWord(item), verdict);
    // The report the front shows and the record kept say the same of every item.
    const JobRecord fromResult = r.recorder->recordOf(result);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QCOMPARE(record->itemJson(k), fromResult.itemJson(k));
    if (asFound) {
        QVERIFY(record->asFound);
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            QCOMPARE(record->asFound->at(std::size_t(k - 1)),
                     before->values.at(std::size_t(k - 1)));
    }

    // What the converter holds agrees with every verdict that claims to know.
    if (step == Step::EndProgramAtItem) {
        r.session.reset();  // the port let go, as the program ends
    }
    const std::optional<SimProcess::Dump> after = sim.dump();
    if (kind != JobPlan::Kind::Write || !after)
        return;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const QString wrong =
            heldDisagrees(k, record->itemWord(k), after->values.at(std::size_t(k - 1)),
                          plan.table.value(k), before->values.at(std::size_t(k - 1)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

void tst_job_engine::identityIsThisJobs()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--station", "7"}), qPrintable(sim.errorString()));
    Rig r = rig(sim.linkPath());
    JobPlan plan;
    plan.port = sim.linkPath();
    QSignalSpy finished(r.engine.get(), &JobEngine::finished);
    QVERIFY(r.engine->start(plan));
    QVERIFY(finished.wait(20000));
    JobResult first = finished.takeFirst().at(0).value<JobResult>();
    QVERIFY(first.connected);
    QCOMPARE(first.modelCode, qint16(1428));
    QCOMPARE(first.station, std::optional<QChar>(QLatin1Char('7')));

    // The next job finds nothing on its port: nothing of the converter before carries over.
    QVERIFY(sim.setSilent(true));
    QVERIFY(r.engine->start(plan));
    QVERIFY(finished.wait(20000));
    const JobResult second = finished.takeFirst().at(0).value<JobResult>();
    QCOMPARE(second.report.end, JobReport::End::NoConnection);
    QVERIFY(!second.connected);
    QCOMPARE(second.modelCode, qint16(0));
    QVERIFY(!second.station);
    QVERIFY(second.uuid != first.uuid);
}

void tst_job_engine::oneIdentificationPerJob_data()
{
    QTest::addColumn<JobPlan::Kind>("kind");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<bool>("asFound");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<JobReport::End>("end");
    QTest::addColumn<int>("valueWrites");  // writes of the 50 values the simulator received
    // The parts the engine announced, each with the items it said were done by its end.
    QTest::addColumn<QString>("phases");

    const int all = PointTable::kLastItem;
    QTest::newRow("read") << JobPlan::Kind::Read << false << false << QStringList()
                          << JobReport::End::Completed << 0 << "checking reading:50";
    QTest::newRow("write") << JobPlan::Kind::Write << false << false << QStringList()
                           << JobReport::End::Completed << all << "checking writing:50";
    QTest::newRow("write read-back")
        << JobPlan::Kind::Write << true << false << QStringList() << JobReport::End::Completed
        << all << "checking writing:50 reading-back:50";
    QTest::newRow("write as-found")
        << JobPlan::Kind::Write << false << true << QStringList() << JobReport::End::Completed
        << all << "checking as-found:50 writing:50";
    QTest::newRow("write as-found read-back")
        << JobPlan::Kind::Write << true << true << QStringList() << JobReport::End::Completed << all
        << "checking as-found:50 writing:50 reading-back:50";
    QTest::newRow("verify") << JobPlan::Kind::Verify << false << false << QStringList()
                            << JobReport::End::Completed << 0 << "checking reading:50";
    // The one check still comes first: a wrong model is refused before the as-found read.
    QTest::newRow("write as-found, wrong model")
        << JobPlan::Kind::Write << true << true << QStringList{"--model", "1234"}
        << JobReport::End::WrongModel << 0 << "checking";
}

void tst_job_engine::oneIdentificationPerJob()
{
    QFETCH(JobPlan::Kind, kind);
    QFETCH(bool, readBack);
    QFETCH(bool, asFound);
    QFETCH(QStringList, simOptions);
    QFETCH(JobReport::End, end);
    QFETCH(int, valueWrites);
    QFETCH(QString, phases);

    SimProcess sim;
    QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
    Rig r = rig(sim.linkPath());
    JobPlan plan;
    plan.kind = kind;
    plan.table = plannedTable();
    plan.readBack = readBack;
    plan.asFound = asFound;
    plan.port = sim.linkPath();
    plan.front = JobPlan::Front::CommandLine;

    // Two jobs on one engine: each is checked once, and the second is checked anew.
    for (int job = 1; job <= 2; ++job) {
        const int framesBefore = int(sim.receivedFrames().size());
        QSignalSpy finished(r.engine.get(), &JobEngine::finished);
        QStringList heard;
        QObject context;
        connect(r.engine.get(), &JobEngine::phaseChanged, &context,
                [&heard](JobPhase phase) { heard << phaseName(phase); });
        connect(r.engine.get(), &JobEngine::progress, &context, [&heard](int done) {
            QString &last = heard.last();
            last = last.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + QString::number(done);
        });
        QVERIFY(r.engine->start(plan));
        QVERIFY(finished.wait(20000) || finished.size() == 1);
        const JobResult result = finished.at(0).at(0).value<JobResult>();
        QCOMPARE(result.report.end, end);
        QCOMPARE(heard.join(QLatin1Char(' ')), phases);
        QCOMPARE(bool(result.asFoundReport), asFound);
        if (asFound)
            QCOMPARE(result.asFoundReport->end, end);

        const QList<QByteArray> frames = sim.receivedFrames().mid(framesBefore);
        int enablingWrites = 0;
        int modelQueries = 0;
        int firstModelQuery = -1;
        int firstValueWrite = -1;
        int writes = 0;
        for (int i = 0; i < frames.size(); ++i) {
            const Request q = requestOf(frames.at(i));
            if (q.write && q.commNo == LinkChecks::kEnablingCommNo)
                ++enablingWrites;
            if (!q.write && q.commNo == LinkChecks::kModelCommNo) {
                ++modelQueries;
                if (firstModelQuery < 0)
                    firstModelQuery = i;
            }
            const bool value =
                q.write &&
                ((q.commNo >= BulkJob::commNoOf(1) && q.commNo <= BulkJob::commNoOf(25)) ||
                 (q.commNo >= BulkJob::commNoOf(26) && q.commNo <= BulkJob::commNoOf(50)));
            if (value) {
                ++writes;
                if (firstValueWrite < 0)
                    firstValueWrite = i;
            }
        }
        QCOMPARE(enablingWrites, 1);
        QCOMPARE(modelQueries, 1);
        QCOMPARE(firstModelQuery, 1);  // right after the enabling write, before anything else
        QCOMPARE(writes, valueWrites);
        if (firstValueWrite >= 0)
            QVERIFY(firstModelQuery < firstValueWrite);
    }
}

void tst_job_engine::journalOrphanBecomesInterrupted()
{
    const QString folder = JobJournal::folderBeside(config().sqlitePath);
    JobResult job;
    job.uuid = QStringLiteral("6b1f1d2e-0000-4000-8000-000000000001");
    job.started = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    job.plan.kind = JobPlan::Kind::Write;
    job.plan.table = plannedTable();
    job.plan.port = QStringLiteral("COM3");
    job.plan.tag = QStringLiteral("SN-00042");
    job.plan.source =
        JobPlan::Source{QStringLiteral("a.dat"), QString(64, QLatin1Char('a')), std::nullopt};
    {
        JobJournal journal(folder);
        QString error;
        std::shared_ptr<JournalEntry> entry = journal.begin(job, "test", "1", &error);
        QVERIFY2(entry, qPrintable(error));
        for (int k = 1; k <= 3; ++k)
            JobJournal::noteWrite(*entry, k, plannedTable().value(k));
        // The program dies here: the entry is closed, never removed.
    }
    JobRecorder recorder(config(), QStringLiteral("test"), QStringLiteral("1"));
    QSignalSpy recorded(&recorder, &JobRecorder::recorded);
    QCOMPARE(recorder.recoverInterrupted(), 1);
    QVERIFY(recorded.wait(10000) || recorded.size() == 1);
    const JobRecord record = recorded.at(0).at(0).value<JobRecord>();
    QCOMPARE(record.uuid, job.uuid);
    QCOMPARE(record.outcome, JobRecord::Outcome::Interrupted);
    QCOMPARE(record.time, job.started);
    QCOMPARE(record.tag, job.plan.tag);
    QCOMPARE(record.fileSha256, job.plan.source.sha256);
    QCOMPARE(record.itemWord(3), QStringLiteral("unconfirmed"));
    QCOMPARE(record.itemWord(4), QStringLiteral("not-sent"));
    // Recorded once: the entry is gone.
    QTRY_COMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
    QCOMPARE(recorder.recoverInterrupted(), 0);
}

void tst_job_engine::liveJournalEntryIsNotAnOrphan()
{
    const QString folder = JobJournal::folderBeside(config().sqlitePath);
    JobJournal journal(folder);
    JobResult job;
    job.uuid = QStringLiteral("6b1f1d2e-0000-4000-8000-000000000002");
    job.started = QDateTime::currentDateTimeUtc();
    QString error;
    const std::shared_ptr<JournalEntry> live = journal.begin(job, "test", "1", &error);
    QVERIFY2(live, qPrintable(error));
    // Another program starting now must leave a running job's entry alone.
    QVERIFY(JobJournal(folder).takeOrphans().isEmpty());
    live->remove();
    QVERIFY(JobJournal(folder).takeOrphans().isEmpty());
}

QTEST_GUILESS_MAIN(tst_job_engine)
#include "tst_job_engine.moc"

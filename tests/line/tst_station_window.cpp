// The line station's window on simulators: scans typed as key events start the slots that became
// present, a scan that does not match beeps and starts nothing, the verdict is shown in large
// letters on green or red, the values cannot be edited, a job file changed by hand opens no
// station; the job's earlier runs are counted from the records and grow with each verdict; the
// last attempts are listed newest first, no more than kept; a screen reader hears where each
// scan went, each verdict with its reason and each refusal, and Tab leaves the scan field; and
// the main window's File > Save as line job... writes what the station opens.
#include "commands/LineJobCommand.h"
#include "history/RecordFixture.h"
#include "line/JobTally.h"
#include "line/StationModel.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "platform/gui/SpokenLine.h"
#include "records/JobRecorder.h"
#include "records/RecordStore.h"
#include "station/StationStart.h"
#include "station/StationWindow.h"
#include "support/FakeBeeper.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/SimProcess.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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
        t.setValue(k, qint16(k * 11));
    return t;
}
}  // namespace

class tst_station_window : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void scansTypedAsKeys();
    void jobCountsFromRecords();
    void lastAttemptsNewestFirst();
    void valuesCannotBeEdited();
    void editedJobOpensNothing();
    void saveAsLineJob();
    void japaneseTexts();
    void spokenLines_data();
    void spokenLines();
    void tabLeavesTheScanField();

private:
    void rig(const QList<QStringList> &simOptions);
    bool allWaiting() const;
    LineJob job() const;
    RecordConfig recordConfig() const;

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimProcess>> m_sims;
    std::unique_ptr<JobRecorder> m_recorder;
    std::unique_ptr<StationModel> m_model;
    std::unique_ptr<JobTally> m_tally;
    std::unique_ptr<StationWindow> m_window;
    FakeBeeper m_beeper;
};

void tst_station_window::initTestCase()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    QVERIFY(m_dir.isValid());
}

void tst_station_window::cleanup()
{
    m_window.reset();
    m_tally.reset();
    m_model.reset();
    m_recorder.reset();
    m_sims.clear();
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
}

LineJob tst_station_window::job() const
{
    LineJob job;
    job.table = jobTable();
    job.dataFileName = QStringLiteral("type-B.dat");
    job.dataSha256 = QString(64, QLatin1Char('b'));
    job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
    for (const auto &sim : m_sims)
        job.ports << LineJob::Port{sim->linkPath(), {}, {}};
    return job;
}

RecordConfig tst_station_window::recordConfig() const
{
    // Each test its own records, so the counts of one are not another's.
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    RecordConfig config;
    config.sqlitePath = m_dir.filePath(name + QStringLiteral("-records.sqlite"));
    config.spoolPath = m_dir.filePath(name + QStringLiteral("-spool.sqlite"));
    return config;
}

void tst_station_window::rig(const QList<QStringList> &simOptions)
{
    for (const QStringList &options : simOptions) {
        auto sim = std::make_unique<SimProcess>();
        QVERIFY2(sim->start(options), qPrintable(sim->errorString()));
        m_sims.push_back(std::move(sim));
    }
    const RecordConfig config = recordConfig();
    m_recorder =
        std::make_unique<JobRecorder>(config, QStringLiteral("kurvix7"), QStringLiteral("1"));
    m_model = std::make_unique<StationModel>(job(), *m_recorder,
                                             [](const QString &port) { return port; });
    m_tally = std::make_unique<JobTally>(m_model->job(), config);
    m_tally->follow(*m_recorder);
    m_window = std::make_unique<StationWindow>(*m_model, QStringLiteral("type-B.kxjob"), m_beeper,
                                               m_tally.get());
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_tally->refresh();
    m_model->start();
}

bool tst_station_window::allWaiting() const
{
    for (int n = 1; n <= m_model->slotCount(); ++n) {
        if (m_model->slotAt(n).state() != StationSlot::State::WaitingForTag)
            return false;
    }
    return true;
}

void tst_station_window::scansTypedAsKeys()
{
    rig({{}, {QStringLiteral("--refuse"), QStringLiteral("1105")}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QLineEdit *scan = m_window->scanField();
    QTRY_VERIFY(scan->hasFocus());
    // A click on a tile, or on its Cancel, leaves the focus in the scan field.
    QTest::mouseClick(m_window->tile(1), Qt::LeftButton);
    QVERIFY(scan->hasFocus());
    QCOMPARE(m_model->chosenSlot(), 1);
    m_model->chooseSlot(0);  // the routing below is by presence

    // Not the pattern: a beep, a reason, nothing started.
    QSignalSpy started(&m_model->slotAt(1).engine(), &JobEngine::started);
    QTest::mouseClick(m_window->tile(2)->cancelButton(), Qt::LeftButton);
    QVERIFY(scan->hasFocus());
    QTest::keyClicks(scan, QStringLiteral("SN-12"));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(m_beeper.count, 1);
    QVERIFY(m_window->messageLabel()->text().contains(QStringLiteral("^SN-[0-9]{5}$")));
    QVERIFY(scan->text().isEmpty());

    // Two scans: each to the newest slot present without a tag; slot 2 refuses Y5.
    const int newest =
        m_model->slotAt(1).presentOrder() > m_model->slotAt(2).presentOrder() ? 1 : 2;
    QTest::keyClicks(scan, QStringLiteral("SN-00001"));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(m_model->slotAt(newest).tag(), QStringLiteral("SN-00001"));
    QTest::keyClicks(scan, QStringLiteral("SN-00002"));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(m_model->slotAt(3 - newest).tag(), QStringLiteral("SN-00002"));
    QCOMPARE(m_beeper.count, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 2, kWait);
    QCOMPARE(started.size(), 1);

    const SlotTile::View pass = m_window->tile(1)->view();
    const SlotTile::View fail = m_window->tile(2)->view();
    QCOMPARE(pass.verdict, SlotTile::Verdict::Pass);
    QCOMPARE(pass.verdictText, QStringLiteral("PASS"));
    QCOMPARE(fail.verdict, SlotTile::Verdict::Fail);
    QCOMPARE(fail.reason, QStringLiteral("Y5 refused (code 3)"));
    // Green and red, from two metres.
    QApplication::processEvents();
    const QImage passImage = m_window->tile(1)->grab().toImage();
    const QImage failImage = m_window->tile(2)->grab().toImage();
    QVERIFY(passImage.pixelColor(QPoint(8, passImage.height() / 2)).green() > 100);
    QVERIFY(passImage.pixelColor(QPoint(8, passImage.height() / 2)).red() < 60);
    QVERIFY(failImage.pixelColor(QPoint(8, failImage.height() / 2)).red() > 150);
    QVERIFY(failImage.pixelColor(QPoint(8, failImage.height() / 2)).green() < 60);
    // What a screen reader says of a tile.
    QVERIFY2(m_window->tile(2)->accessibleName().startsWith(QStringLiteral("Slot 2, port ")) &&
                 m_window->tile(2)->accessibleName().contains(QStringLiteral("Y5 refused")),
             qPrintable(m_window->tile(2)->accessibleName()));
    // The counters and the attempts list.
    QVERIFY(m_window->countersLabel()->text().contains(QStringLiteral("Passed 1")));
    QVERIFY(m_window->countersLabel()->text().contains(QStringLiteral("50.0 %")));
    QCOMPARE(m_window->attemptsTable()->rowCount(), 2);

    // A slot's number typed first: the next scan goes there, a retest of the unit on slot 2.
    QTest::keyClicks(scan, QStringLiteral("2"));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(m_model->chosenSlot(), 2);
    QVERIFY(m_window->tile(2)->view().chosen);
    QTest::keyClicks(scan, QStringLiteral("SN-00003"));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(m_model->slotAt(2).tag(), QStringLiteral("SN-00003"));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 3, kWait);
}

void tst_station_window::jobCountsFromRecords()
{
    // Earlier runs in the records: four of this job, two passed; beside them, more than a page
    // of records that are not this job's.
    const LineJob line = job();
    const auto run = [&line](JobRecord::Outcome outcome, int n) {
        JobRecord r = makeRecord(QStringLiteral("SN-%1").arg(n, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("/dev/ttyUSB0"), outcome,
                                 QDateTime::currentDateTimeUtc().addSecs(-3600 + n));
        r.origin = JobRecord::Origin::LineStation;
        r.note = StationModel::noteFor(1);
        r.fileName = line.dataFileName;
        r.fileSha256 = line.dataSha256;
        // Written and read back as written: a pass by the one pass rule when its outcome is ok.
        r.verified = true;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            JobRecord::Item &item = r.items.at(std::size_t(k - 1));
            item.expected = line.table.value(k);
            item.write = JobRecord::Verdict::Done;
            item.readVerdict = JobRecord::Verdict::Done;
            item.read = item.expected;
        }
        return r;
    };
    QList<JobRecord> records;
    records << run(JobRecord::Outcome::Ok, 1) << run(JobRecord::Outcome::ItemsFailed, 2);
    for (int n = 0; n < JobTally::kPage + 20; ++n) {
        JobRecord other = run(JobRecord::Outcome::Ok, 10 + n);
        switch (n % 4) {
        case 0:  // the same values, from the main window
            other.origin = JobRecord::Origin::Window;
            break;
        case 1:  // another data file
            other.fileSha256 = QString(64, QLatin1Char('c'));
            break;
        case 2:  // the same file name and hash, one value not the job's
            other.items.at(6).expected = qint16(*other.items.at(6).expected + 1);
            break;
        default:  // a read, not a write
            other.operation = JobRecord::Operation::Read;
            break;
        }
        records << other;
    }
    records << run(JobRecord::Outcome::Ok, 3);
    // Outcome ok, written without read-back: not a pass, so counted as failed.
    JobRecord unverified = run(JobRecord::Outcome::Ok, 5);
    unverified.verified = false;
    for (JobRecord::Item &item : unverified.items) {
        item.readVerdict = JobRecord::Verdict::NotAttempted;
        item.read.reset();
    }
    records << unverified;
    {
        RecordStore store;
        QVERIFY2(store.openSqlite(recordConfig().sqlitePath), qPrintable(store.lastError()));
        QVERIFY2(store.appendAll(records), qPrintable(store.lastError()));
    }

    rig({{}});
    // Read on the records' thread: nothing is there before the window's loop has run.
    QVERIFY(!m_tally->ready());
    QVERIFY(m_window->jobCountersLabel()->text().contains(QStringLiteral("reading the records")));
    QVERIFY(m_window->jobCountersLabel()->text().contains(
        QStringLiteral("This job, from the records")));
    QTRY_VERIFY_WITH_TIMEOUT(m_tally->ready(), kWait);
    QCOMPARE(m_tally->counters().passed, 2);
    QCOMPARE(m_tally->counters().failed, 2);
    QVERIFY2(m_window->jobCountersLabel()->text().startsWith(
                 QStringLiteral("Passed 2    Failed 2    Total 4    Yield 50.0 %")),
             qPrintable(m_window->jobCountersLabel()->text()));
    // The station's own counters start at nought.
    QVERIFY(m_window->countersLabel()->text().contains(QStringLiteral("Total 0")));

    // One run: its record is counted once it is stored, the earlier ones not again.
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QTest::keyClicks(m_window->scanField(), QStringLiteral("SN-00004"));
    QTest::keyClick(m_window->scanField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_tally->counters().total(), 5, kWait);
    QCOMPARE(m_tally->counters().passed, 3);
    QVERIFY2(m_window->jobCountersLabel()->text().startsWith(
                 QStringLiteral("Passed 3    Failed 2    Total 5    Yield 60.0 %")),
             qPrintable(m_window->jobCountersLabel()->text()));
    QVERIFY(m_window->countersLabel()->text().contains(QStringLiteral("Total 1")));
}

void tst_station_window::lastAttemptsNewestFirst()
{
    rig({{}});
    // More verdicts than the list keeps, passed and failed by turns: the newest on top, the
    // oldest gone, every row as the model has it.
    const int verdicts = StationModel::kLastAttempts + 5;
    for (int i = 1; i <= verdicts; ++i) {
        JobResult result;
        result.plan.tag = QStringLiteral("SN-%1").arg(i, 5, 10, QLatin1Char('0'));
        const bool passed = i % 2 == 0;
        Q_EMIT m_model->slotAt(1).jobEnded(
            1, result, passed, passed ? QString() : QStringLiteral("Y%1 refused").arg(i),
            passed ? QStringLiteral("PASS") : QStringLiteral("FAIL: Y%1 refused").arg(i));
    }
    QTableWidget *table = m_window->attemptsTable();
    QCOMPARE(table->rowCount(), StationModel::kLastAttempts);
    for (int row = 0; row < table->rowCount(); ++row) {
        const int i = verdicts - row;
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(row, 2)->text(),
                 QStringLiteral("SN-%1").arg(i, 5, 10, QLatin1Char('0')));
        QCOMPARE(table->item(row, 3)->text(),
                 i % 2 == 0 ? QStringLiteral("PASS") : QStringLiteral("FAIL: Y%1 refused").arg(i));
        QCOMPARE(table->item(row, 0)->text(),
                 m_model->attempts().at(row).time.toString(QStringLiteral("HH:mm:ss")));
    }
    // A column is wide enough for what it shows.
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(table->columnWidth(col) >=
                    table->sizeHintForIndex(table->model()->index(row, col)).width());
    }
}

void tst_station_window::valuesCannotBeEdited()
{
    rig({{}});
    // The one field that takes text is the scan field; nothing holds a value to change.
    const QList<QLineEdit *> edits = m_window->findChildren<QLineEdit *>();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first(), m_window->scanField());
    QVERIFY(m_window->findChildren<QAbstractSpinBox *>().isEmpty());
    QCOMPARE(m_window->attemptsTable()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (QPushButton *button : m_window->findChildren<QPushButton *>())
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // The job line says so.
    QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("jobLine"))
                ->text()
                .contains(QStringLiteral("locked")));
}

void tst_station_window::editedJobOpensNothing()
{
    auto sim = std::make_unique<SimProcess>();
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    m_sims.push_back(std::move(sim));
    const QString path = m_dir.filePath(QStringLiteral("edited.kxjob"));
    QByteArray bytes = job().format();
    bytes.replace("\nX5 = 5.5\n", "\nX5 = 9.5\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    FakePrompter prompter;
    MemorySettingsStore settings;
    Services services;
    services.prompter = &prompter;
    services.beeper = &m_beeper;
    services.settings = &settings;
    QCOMPARE(StationStart::exec(path, services), int(StationStart::kNoJob));
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().icon, Prompter::Icon::Critical);
    QVERIFY2(prompter.shown.first().text.contains(QStringLiteral("changed")),
             qPrintable(prompter.shown.first().text));
    // No slot was made: its converter heard nothing.
    QVERIFY(m_sims.front()->receivedFrames().isEmpty());
}

void tst_station_window::saveAsLineJob()
{
    FakeFileDialogs dialogs;
    FakePrompter prompter;
    MemorySettingsStore settings;
    Services services;
    services.fileDialogs = &dialogs;
    services.prompter = &prompter;
    services.settings = &settings;
    dialogs.saveAnswer = m_dir.filePath(QStringLiteral("from-window.kxjob"));
    const LineJobCommand::Input input{
        jobTable(),
        JobPlan::Source{QStringLiteral("a.dat"), QString(64, QLatin1Char('c')), std::nullopt},
        false, true, QStringLiteral("COM2")};
    QCOMPARE(LineJobCommand::save(input, services, m_dir.path()), dialogs.saveAnswer);
    QCOMPARE(dialogs.saveSuffixes, QStringList{QStringLiteral("kxjob")});
    const LineJob::ReadResult read = LineJob::read(dialogs.saveAnswer);
    QVERIFY2(read.ok(), qPrintable(LineJob::failureText(read, dialogs.saveAnswer)));
    QVERIFY(read.job->table == jobTable());
    QCOMPARE(read.job->dataFileName, QStringLiteral("a.dat"));
    QVERIFY(!read.job->readBack);
    QVERIFY(read.job->asFound);
    QCOMPARE(read.job->ports.size(), 1);
    QCOMPARE(read.job->ports.first().name, QStringLiteral("COM2"));
    QVERIFY(prompter.shown.isEmpty());

    // Cancelled: nothing written.
    dialogs.saveAnswer.clear();
    QVERIFY(LineJobCommand::save(input, services, m_dir.path()).isEmpty());
}

void tst_station_window::japaneseTexts()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    rig({{QStringLiteral("--refuse"), QStringLiteral("1105")}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QTest::keyClicks(m_window->scanField(), QStringLiteral("SN-00009"));
    QTest::keyClick(m_window->scanField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->counters().total(), 1, kWait);
    QCOMPARE(m_window->tile(1)->view().verdictText, QStringLiteral("不合格"));
    QCOMPARE(m_window->tile(1)->view().reason, QStringLiteral("Y5 拒否 (コード 3)"));
    QVERIFY(m_window->tile(1)->accessibleName().startsWith(QStringLiteral("スロット 1")));
}

void tst_station_window::spokenLines_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("tileName");
    QTest::newRow("English") << false
                             << QStringList{QStringLiteral("SN-00001 to slot 1."),
                                            QStringLiteral("Slot 1, SN-00001, FAIL: X5 refused "
                                                           "(code 3)."),
                                            QStringLiteral("SN-12 does not match the job's "
                                                           "pattern ^SN-[0-9]{5}$: nothing "
                                                           "started.")}
                             << QStringLiteral(
                                    "Slot 1, port %1, tag SN-00001, FAIL: X5 refused "
                                    "(code 3)");
    QTest::newRow("Japanese") << true
                              << QStringList{QStringLiteral("SN-00001 → スロット 1。"),
                                             QStringLiteral("スロット 1、SN-00001、不合格: X5 "
                                                            "拒否 (コード 3)。"),
                                             QStringLiteral("SN-12 はジョブのパターン "
                                                            "^SN-[0-9]{5}$ "
                                                            "に一致しません。何も開始しません。")}
                              << QStringLiteral(
                                     "スロット 1、ポート %1、タグ SN-00001、不合格: X5 "
                                     "拒否 (コード 3)");
}

void tst_station_window::spokenLines()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, expected);
    QFETCH(QString, tileName);
    if (japanese)
        MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    rig({{QStringLiteral("--refuse"), QStringLiteral("1005")}});
    QTRY_VERIFY_WITH_TIMEOUT(allWaiting(), kWait);
    QSignalSpy said(m_window->spokenLine(), &SpokenLine::said);
    QLineEdit *scan = m_window->scanField();
    QTest::keyClicks(scan, QStringLiteral("SN-00001"));
    QTest::keyClick(scan, Qt::Key_Return);
    QTRY_COMPARE(said.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, kWait);
    QTest::keyClicks(scan, QStringLiteral("SN-12"));
    QTest::keyClick(scan, Qt::Key_Return);
    QTRY_COMPARE(said.size(), 3);
    QStringList lines;
    for (const QList<QVariant> &args : std::as_const(said))
        lines << args.at(0).toString();
    QCOMPARE(lines, expected);
    QCOMPARE(m_window->spokenLine()->lastSaid(), expected.last());
    // The tile's name: the slot, port, tag and verdict once each.
    const QString port = m_model->slotAt(1).port().name;
    QCOMPARE(m_window->tile(1)->accessibleName(), tileName.arg(port));
}

void tst_station_window::tabLeavesTheScanField()
{
    rig({{}});
    QLineEdit *scan = m_window->scanField();
    QTRY_VERIFY(scan->hasFocus());
    QTest::keyClick(scan, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_window->attemptsTable());
    QCOMPARE(m_window->attemptsTable()->accessibleName(), QStringLiteral("Last attempts"));
    // Tab goes on out of the table, not from cell to cell.
    QTest::keyClick(m_window->attemptsTable(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    // A scan arriving while the table has the focus is typed into the scan field, whole.
    QTest::keyClick(scan, Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), m_window->attemptsTable());
    QTest::keyClicks(m_window->attemptsTable(), QStringLiteral("SN-00007"));
    QCOMPARE(QApplication::focusWidget(), scan);
    QCOMPARE(scan->text(), QStringLiteral("SN-00007"));
}

QTEST_MAIN(tst_station_window)
#include "tst_station_window.moc"

// The window's jobs against the simulator end in records that hold what happened: the table
// written and where it came from, what was read, the tag, the values as found; a record's values
// loaded from the history and downloaded put the old table back into the converter.
#include "SimConsole.h"

#include "app/RecordCommands.h"
#include "commands/FitCommand.h"
#include "commands/PointTableHistory.h"
#include "display/FitDialog.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "history/HistoryDialog.h"
#include "history/HistoryModel.h"
#include "history/RecordDetailView.h"
#include "platform/MessageCatalogue.h"
#include "platform/gui/SpokenLine.h"
#include "records/JobJournal.h"
#include "records/RecordStore.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeTagPrompter.h"
#include "support/JobFaultRows.h"
#include "support/ModalDriver.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>

// Lets JobRecord::Operation be used as a QTest data column.
Q_DECLARE_METATYPE(JobRecord::Operation)

namespace {
// A table whose item k holds base + step·k; for example, tableOf(-50, 7) gives X1 = −43 and X50 =
// 300.
PointTable tableOf(int base, int step)
{
    PointTable t;
    for (int k = 1; k <= 50; ++k)
        t.setValue(k, qint16(base + step * k));
    return t;
}

// A quoted name line, then one value per line with CRLF endings from kFirstItem to kLastItem. The
// same bytes serve the simulator's --load file and every file the fake dialog hands out.
QByteArray dataFile(const PointTable &table)
{
    QByteArray bytes = "\"LNZP\"\r\n";
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        bytes += QByteArray::number(table.value(k)) + "\r\n";
    return bytes;
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the simulator holds now, item k from index k − 1. When the dump fails, the table stays
// default-constructed, so later comparisons fail instead of reading past it.
PointTable simTable(SimProcess &sim)
{
    PointTable t;
    if (const auto dump = sim.dump())
        for (int k = 1; k <= 50; ++k)
            t.setValue(k, dump->values.at(std::size_t(k - 1)));
    return t;
}

// The window with the simulator holding `held`, files answered from dir.
struct Bench {
    // The console that runs the simulator and the window; its prompter answers the window's
    // questions.
    SimConsole c;
    FakeFileDialogs dialogs;
    // Answers tag questions from its queue of answers and keeps the offers it saw.
    FakeTagPrompter tags;
    // Holds sim.dat and every file the dialogs answer with.
    QTemporaryDir dir;

    // Writes held to sim.dat and starts the simulator with --load, followed by any extra options.
    // It then opens the window with the fake file dialogs and tag prompter in place and reports
    // whether the session came online.
    bool start(const PointTable &held, const QStringList &simOptions = {})
    {
        const QString simFile = dir.filePath(QStringLiteral("sim.dat"));
        if (!writeFile(simFile, dataFile(held)) ||
            !c.startSim(QStringList{"--load", simFile} + simOptions))
            return false;
        c.services.fileDialogs = &dialogs;
        c.startWindow().records().setTagPrompter(&tags);
        return c.window->session().isOnline();
    }
    // File > File load of a data file holding `table`.
    bool load(const QString &name, const PointTable &table)
    {
        dialogs.openAnswer = dir.filePath(name);
        if (!writeFile(dialogs.openAnswer, dataFile(table)))
            return false;
        // One Yes for the load's question.
        c.prompter.queueAnswers({true});
        c.window->action("mnuLoad")->trigger();
        // The load counts as done only when the window's table equals the file's.
        return c.window->pointTable() == table;
    }
    // Runs the job and waits for its record; the record as stored.
    std::optional<JobRecord> recordOf(const std::function<bool()> &job)
    {
        // The spy is set up before the job runs, so a record emitted while job() is still running
        // is caught too.
        QSignalSpy recorded(&c.window->records(), &RecordCommands::recorded);
        // The wait happens only when nothing has arrived yet; QSignalSpy::wait waits for a new
        // emission and would miss one that already came.
        if (!job() || (recorded.isEmpty() && !recorded.wait(20000)))
            return std::nullopt;
        // The second argument of the first emission is where the record was stored.
        const StoreResult result = recorded.constFirst().at(1).value<StoreResult>();
        // A spooled record is not in sqlitePath, so it cannot be read back here.
        if (result.place != StoreResult::Place::Local)
            return std::nullopt;
        RecordStore store;
        // A fresh store on the window's SQLite path, so the record is read as it was stored and
        // not as the window holds it.
        if (!store.openSqlite(c.window->records().config().sqlitePath))
            return std::nullopt;
        return store.find(result.id);
    }
};
}  // namespace

class tst_window_records : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void jobLeavesRecord_data();
    void jobLeavesRecord();
    void loadRecordThenDownload();
    void tagCancelledAndRecordSpooled();
    void fitRecordedWithItsDeviation();
    void closedDuringDownloadIsRecorded();
    void faultRows_data();
    void faultRows();
    void interruptedJobRecordedAtStart();

private:
    // One folder for the whole run. Records from earlier cases stay in it and show up in later
    // ones.
    QTemporaryDir m_data;
};

void tst_window_records::initTestCase()
{
    // The records of this run only, in a folder of their own.
    QVERIFY(m_data.isValid());
    // XDG_DATA_HOME is set before any window starts.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    // Registered so that QSignalSpy can keep the recorded signal's StoreResult and JobRecord
    // arguments and value<>() can extract them.
    qRegisterMetaType<StoreResult>();
    qRegisterMetaType<JobRecord>();
}

void tst_window_records::jobLeavesRecord_data()
{
    QTest::addColumn<JobRecord::Operation>("operation");
    QTest::addColumn<bool>("asFound");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("askTag");
    // Point frames the simulator gets: as today without as-found, 50 reads more with it.
    QTest::addColumn<int>("pointFrames");
    // A plain download sends its 50 writes. The full row adds 50 as-found reads before the writes
    // and 50 read-back reads after them, for 150 in all.
    QTest::newRow("download") << JobRecord::Operation::Write << false << false << false << 50;
    QTest::newRow("download, tag asked, as found, read back")
        << JobRecord::Operation::Write << true << true << true << 150;
    QTest::newRow("upload") << JobRecord::Operation::Read << false << false << false << 50;
    QTest::newRow("compare") << JobRecord::Operation::Compare << false << false << false << 50;
}

// For each kind of job, the record must hold the tag and note, the link, the file the table came
// from with its SHA-256, and per item what was expected, written and read. It may also hold the
// as-found values.
void tst_window_records::jobLeavesRecord()
{
    QFETCH(JobRecord::Operation, operation);
    QFETCH(bool, asFound);
    QFETCH(bool, verify);
    QFETCH(bool, askTag);
    QFETCH(int, pointFrames);
    // held and file never agree: 20 + 11k equals −50 + 7k for no item, since X1 is already 31
    // against −43. So the compare row must end with Differences.
    const PointTable held = tableOf(-50, 7);
    const PointTable file = tableOf(20, 11);
    Bench b;
    b.c.settings.values.insert(QStringLiteral("VerifyAfterDownload"),
                               verify ? QStringLiteral("1") : QStringLiteral("0"));
    b.c.settings.values.insert(QLatin1String(RecordCommands::kAsFoundKey),
                               asFound ? QStringLiteral("1") : QStringLiteral("0"));
    b.c.settings.values.insert(QLatin1String(RecordCommands::kAskTagKey),
                               askTag ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(b.start(held));
    MainDisp &w = *b.c.window;
    QCOMPARE(w.action("mnuAsFound")->isChecked(), asFound);
    QCOMPARE(w.action("mnuAskTag")->isChecked(), askTag);
    QVERIFY(b.load(QStringLiteral("tank.dat"), file));
    const QByteArray fileBytes = dataFile(file);
    // The tag: asked before the download, or given beforehand with Tag... .
    b.tags.answers.enqueue(
        TagPrompter::Answer{QStringLiteral("SN-24001"), QStringLiteral("shift B")});
    // The tag is given beforehand through the Tag... action unless the download itself asks for
    // it. So before the job the prompter has been offered the question once or not at all.
    if (!askTag || operation != JobRecord::Operation::Write)
        w.action("mnuTag")->trigger();
    QCOMPARE(b.tags.offered.size(), askTag ? 0 : 1);
    // Counts taken before the job, so that only the job's own frames are compared.
    const int framesBefore = int(b.c.pointBodies().size());
    const int bodiesBefore = int(b.c.receivedBodies().size());

    const std::optional<JobRecord> r = b.recordOf([&] {
        switch (operation) {
        case JobRecord::Operation::Write:
            return b.c.runCommand(false);
        case JobRecord::Operation::Read:
            return b.c.runCommand(true);
        // The compare is the only other operation in the data; it runs from the menu slot and ends
        // when the console goes idle.
        default:
            w.mnuCompare_Click();
            return b.c.waitIdle();
        }
    });
    QVERIFY(r);
    QCOMPARE(int(b.c.pointBodies().size()) - framesBefore, pointFrames);
    // One identification check (the model read 0030) for the job, its as-found read included.
    const QStringList sent = b.c.receivedBodies().mid(bodiesBefore);
    // The body's characters 3 to 6 carry 0030 only in the identification check; the as-found read
    // must not add a second one.
    QCOMPARE(
        std::count_if(sent.cbegin(), sent.cend(),
                      [](const QString &body) { return body.mid(3, 4) == QLatin1String("0030"); }),
        qsizetype(1));
    QCOMPARE(r->operation, operation);
    QCOMPARE(r->origin, JobRecord::Origin::Window);
    QCOMPARE(r->program, QStringLiteral("kurvix7"));
    QCOMPARE(r->port, b.c.port);
    QVERIFY(!r->device.isEmpty());
    QVERIFY(r->connected);
    QCOMPARE(r->modelCode, std::optional<int>(1428));
    QVERIFY(r->station);
    QCOMPARE(r->tag, QStringLiteral("SN-24001"));
    QCOMPARE(r->note, QStringLiteral("shift B"));
    QCOMPARE(r->osUser, JobRecord::currentUser());
    QVERIFY(!r->sha256.isEmpty());
    // The tag went with that job: the next one has none unless given again.
    QCOMPARE(w.records().nextTag().tag, QString());

    const PointTable now = simTable(b.c.sim);
    for (int k = 1; k <= 50; ++k) {
        const JobRecord::Item &item = r->items.at(std::size_t(k - 1));
        switch (operation) {
        // A download: every item was expected from the file, written, and now held. It was read
        // only when the read-back ran.
        case JobRecord::Operation::Write:
            QCOMPARE(item.expected, std::optional<qint16>(file.value(k)));
            QCOMPARE(item.write, JobRecord::Verdict::Done);
            QCOMPARE(now.value(k), file.value(k));
            QCOMPARE(item.read, verify ? std::optional<qint16>(file.value(k)) : std::nullopt);
            break;
        // An upload reads what the simulator held.
        case JobRecord::Operation::Read:
            QCOMPARE(item.read, std::optional<qint16>(held.value(k)));
            break;
        // A compare expects the file's values and reads the held ones.
        default:
            QCOMPARE(item.expected, std::optional<qint16>(file.value(k)));
            QCOMPARE(item.read, std::optional<qint16>(held.value(k)));
            break;
        }
    }
    if (operation == JobRecord::Operation::Read) {
        QCOMPARE(r->fileName, QString());
        QCOMPARE(r->outcome, JobRecord::Outcome::Ok);
    } else {
        QCOMPARE(r->fileName, QStringLiteral("tank.dat"));
        // The hash of the exact bytes of tank.dat, in lowercase hex.
        QCOMPARE(r->fileSha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(r->outcome, operation == JobRecord::Operation::Compare
                                 ? JobRecord::Outcome::Differences
                                 : JobRecord::Outcome::Ok);
    }
    QCOMPARE(r->verified, verify);
    // As-found values exist only when the setting was on. They are the table as held before the
    // write.
    QCOMPARE(r->asFound.has_value(), asFound);
    if (asFound)
        for (int k = 1; k <= 50; ++k)
            QCOMPARE(r->asFound->at(std::size_t(k - 1)), held.value(k));
    // Stored where it belongs: no note in the status bar.
    QCOMPARE(w.statusPanel(RecordCommands::kNotePanel)->text(), QString());
    // The compare job leaves its dialog open, so it is deleted here by hand.
    if (operation == JobRecord::Operation::Compare)
        delete w.compareWindow();
}

// Two recorded downloads, then the older record's values are loaded from the history dialog. The
// dialog is also checked with the keyboard and a screen reader in mind. A plain download then puts
// the older table back into the simulator, and the new record names no file.
void tst_window_records::loadRecordThenDownload()
{
    const PointTable held = tableOf(0, 3);
    const PointTable older = tableOf(100, 9);
    const PointTable newer = tableOf(-80, 5);
    Bench b;
    QVERIFY(b.start(held));
    MainDisp &w = *b.c.window;
    QVERIFY(b.load(QStringLiteral("older.dat"), older));
    const std::optional<JobRecord> first = b.recordOf([&] { return b.c.runCommand(false); });
    QVERIFY(first);
    QVERIFY(b.load(QStringLiteral("newer.dat"), newer));
    QVERIFY(b.recordOf([&] { return b.c.runCommand(false); }));
    QCOMPARE(simTable(b.c.sim), newer);
    QCOMPARE(w.Label6()->text(), QStringLiteral("newer.dat"));

    // File > Job history: the newest first; choose the older download and load its values.
    w.action("mnuHistory")->trigger();
    HistoryDialog *dialog = w.records().historyDialog();
    QVERIFY(dialog);
    // The history fills its model after the dialog opens, so the test retries until both new
    // records are listed.
    QTRY_VERIFY(dialog->model().rowCount() >= 2);
    int row = -1;
    for (int i = 0; i < dialog->model().rowCount(); ++i)
        if (dialog->model().record(i).id == first->id)
            row = i;
    // Records from earlier cases sit further down. The older download is second only because the
    // newer one came straight after it.
    QCOMPARE(row, 1);
    dialog->list()->setCurrentIndex(dialog->model().index(row, 0));
    QCOMPARE(dialog->detail()->record()->id, first->id);
    // As a screen reader meets it: the filters named by their labels, Tab out of each table, a
    // value's cell saying its column.
    for (const char *filter : {"TagFilter", "PortFilter"}) {
        auto *field = dialog->findChild<QLineEdit *>(QLatin1String(filter));
        QVERIFY(field);
        QVERIFY2(!field->accessibleName().isEmpty(), filter);
    }
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("TagFilter"))->accessibleName(),
             MessageCatalogue::text(MessageId::TagColumn));
    QVERIFY(!dialog->list()->tabKeyNavigation());
    QTableWidget *values = dialog->detail()->table();
    QVERIFY(!values->tabKeyNavigation());
    // For row 4 (X5), every column from AsFound on has accessible text made of its header, a space
    // and the cell text.
    for (int c = RecordDetailView::AsFound; c < RecordDetailView::ColumnCount; ++c) {
        const QTableWidgetItem *cell = values->item(4, c);
        QCOMPARE(cell->data(Qt::AccessibleTextRole).toString(),
                 values->horizontalHeaderItem(c)->text() + QLatin1Char(' ') + cell->text());
    }
    QVERIFY(dialog->loadButton()->isEnabled());
    dialog->loadButton()->click();
    QCOMPARE(w.pointTable(), older);
    // Loading a record is one undo step, named after the record's id.
    QCOMPARE(w.history().stack().undoText(), QStringLiteral("load of record %1").arg(first->id));
    // The table is no longer newer.dat's, nor any file's.
    QCOMPARE(w.Label6()->text(), QString());

    // By keys: Return in a filter applies it and loads nothing; the count it leaves is spoken;
    // Ctrl+Tab and Ctrl+Shift+Tab leave each table as Tab and Shift+Tab do.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // The step count is kept to prove that Return in a filter loads nothing.
    const int steps = w.history().stack().index();
    dialog->tagFilter()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->tagFilter());
    QSignalSpy counted(dialog->spokenLine(), &SpokenLine::said);
    QTest::keyClicks(dialog->tagFilter(), QStringLiteral("no such tag"));
    QTest::keyClick(dialog->tagFilter(), Qt::Key_Return);
    // Each Return in the filter speaks the count of records left, once.
    QTRY_COMPARE(counted.size(), 1);
    QCOMPARE(counted.at(0).at(0).toString(),
             MessageCatalogue::text(MessageId::RecordsShown).arg(0));
    QCOMPARE(w.history().stack().index(), steps);
    QCOMPARE(QApplication::focusWidget(), dialog->tagFilter());
    dialog->tagFilter()->clear();
    QTest::keyClick(dialog->tagFilter(), Qt::Key_Return);
    QTRY_COMPARE(counted.size(), 2);
    // The model reloads after the filter is cleared, so the count is compared only once the rows
    // are back.
    QTRY_VERIFY(dialog->model().rowCount() >= 2);
    QCOMPARE(counted.at(1).at(0).toString(),
             MessageCatalogue::text(MessageId::RecordsShown).arg(dialog->model().rowCount()));
    QCOMPARE(w.history().stack().index(), steps);
    dialog->list()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->list());
    // Ctrl+Tab moves out of the list into the values table, and out of that table to another
    // widget.
    QTest::keyClick(dialog->list(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), values);
    QTest::keyClick(values, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget() != values);
    QVERIFY(QApplication::focusWidget() != dialog->list());
    // Plain Backtab from the next widget goes back into the values table; Ctrl+Shift+Tab then
    // leaves it for the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), values);
    QTest::keyClick(values, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), dialog->list());

    // Then a download as usual puts the old table back into the converter; a screen reader
    // hears its end, and the focus stays in the cell it was in.
    dialog->close();
    QWidget *cell = w.Frame1()->Lbl_X(3);
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    cell->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), cell);
    // The window's spoken line, found by its object name, carries the download's end to a screen
    // reader.
    auto *spoken = w.findChild<SpokenLine *>(QStringLiteral("spokenLine"));
    QVERIFY(spoken);
    QSignalSpy said(spoken, &SpokenLine::said);
    const std::optional<JobRecord> restored = b.recordOf([&] { return b.c.runCommand(false); });
    QVERIFY(restored);
    QTRY_COMPARE(said.size(), 1);
    QCOMPARE(said.at(0).at(0).toString(),
             QStringLiteral("50 of 50 values were confirmed written to LNZP."));
    // The download must not take the focus away from the X3 cell.
    QCOMPARE(QApplication::focusWidget(), cell);
    QCOMPARE(simTable(b.c.sim), older);
    // Not from a file: the record names none.
    QCOMPARE(restored->fileName, QString());
}

// The shared database's host is a path in the Bench folder that does not exist, so records cannot
// reach it and go to the spool. The tag question is asked on each download.
void tst_window_records::tagCancelledAndRecordSpooled()
{
    Bench b;
    // A shared server that cannot be reached: records wait in the spool, and the window says so.
    b.c.settings.values.insert(QStringLiteral("Records/Database"),
                               QStringLiteral("host=%1 dbname=records user=nobody")
                                   .arg(b.dir.filePath(QStringLiteral("no-server"))));
    b.c.settings.values.insert(QLatin1String(RecordCommands::kAskTagKey), QStringLiteral("1"));
    QVERIFY(b.start(tableOf(0, 1)));
    MainDisp &w = *b.c.window;
    const int framesBefore = int(b.c.pointBodies().size());

    // The tag question cancelled: no download, nothing sent, no record.
    QSignalSpy recorded(&w.records(), &RecordCommands::recorded);
    // No answer is queued, and no frame and no record follow, so the question ended cancelled.
    // runCommand still returns true.
    QVERIFY(b.c.runCommand(false));
    QCOMPARE(b.tags.offered.size(), 1);
    QCOMPARE(int(b.c.pointBodies().size()), framesBefore);
    // Gives a late record time to show up before its absence is checked.
    QTest::qWait(200);
    QCOMPARE(recorded.size(), 0);

    // A tag with an empty note.
    b.tags.answers.enqueue(TagPrompter::Answer{QStringLiteral("SN-5"), QString()});
    QVERIFY(b.c.runCommand(false));
    // Exactly the 50 writes of one download.
    QCOMPARE(int(b.c.pointBodies().size()), framesBefore + 50);
    QVERIFY(recorded.wait(20000));
    const StoreResult result = recorded.constFirst().at(1).value<StoreResult>();
    QCOMPARE(result.place, StoreResult::Place::Spooled);
    // The first signal argument is the record itself.
    QCOMPARE(recorded.constFirst().at(0).value<JobRecord>().tag, QStringLiteral("SN-5"));
    const QString note = w.statusPanel(RecordCommands::kNotePanel)->text();
    QVERIFY2(note.startsWith(QStringLiteral("The job's record went to the local spool")),
             qPrintable(note));
    RecordStore spool;
    QVERIFY(spool.openSqlite(w.records().config().spoolPath));
    // A spooled record is looked up by its uuid in the spool's own file.
    QVERIFY(spool.findUuid(result.uuid));
}

// The record of a download made right after a fit keeps the fit's worst deviation and names the
// CSV by the hash of the bytes the fit used. An edit afterwards clears both from the next record.
void tst_window_records::fitRecordedWithItsDeviation()
{
    Bench b;
    QVERIFY(b.start(tableOf(0, 2)));
    MainDisp &w = *b.c.window;
    // A square law, 41 samples: the fit's worst deviation is well above zero.
    QByteArray csv = "input %,output %\r\n";
    // x runs from 0 to 100 in steps of 2.5 with y = x²/100; for example, x = 50 gives y = 25.000.
    for (int k = 0; k <= 40; ++k) {
        const double x = 2.5 * k;
        csv += QByteArray::number(x, 'f', 2) + ',' + QByteArray::number(x * x / 100.0, 'f', 3) +
               "\r\n";
    }
    b.dialogs.openAnswer = b.dir.filePath(QStringLiteral("square.csv"));
    QVERIFY(writeFile(b.dialogs.openAnswer, csv));
    double worst = -1;
    // The handler is queued before the trigger, because the fit dialog is modal and would block
    // until it is answered.
    onNextModalOf<FitDialog>([](FitDialog *dialog) { dialog->applyButton()->click(); });
    w.action("mnuFit")->trigger();
    auto *fit = w.findChild<FitCommand *>();
    QVERIFY(fit);
    // The deviation comes from the applied signal's third argument.
    connect(fit, &FitCommand::applied, this,
            [&worst](const PointTable &, const QString &, double deviation, const QString &,
                     const QString &) { worst = deviation; });
    // Waits up to 60 s when the fit is still running after the trigger returns.
    if (fit->running()) {
        QSignalSpy ended(fit, &FitCommand::finished);
        QVERIFY(ended.wait(60000));
    }
    QVERIFY(worst > 0);
    const PointTable fitted = w.pointTable();
    // The CSV changes after the fit was applied: the record names the bytes the fit was made of.
    QVERIFY(writeFile(b.dialogs.openAnswer, csv + "0,0\r\n"));

    const std::optional<JobRecord> r = b.recordOf([&] { return b.c.runCommand(false); });
    QVERIFY(r);
    QCOMPARE(r->fitWorstDeviation, std::optional<double>(worst));
    QCOMPARE(r->fileName, QStringLiteral("square.csv"));
    QCOMPARE(r->fileSha256, QString::fromLatin1(
                                QCryptographicHash::hash(csv, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(simTable(b.c.sim), fitted);

    // Once the table is edited it is no longer the fit's: the next record names neither.
    PointTable edited = fitted;
    edited.setValue(1, qint16(fitted.value(1) + 1));
    // A named table replacement counts as an edit, so the table no longer comes from the fit or
    // the file.
    w.replaceTable(edited, QStringLiteral("edit"));
    const std::optional<JobRecord> later = b.recordOf([&] { return b.c.runCommand(false); });
    QVERIFY(later);
    QCOMPARE(later->fitWorstDeviation, std::nullopt);
    QCOMPARE(later->fileName, QString());
}

// The window is closed mid-download with Yes to its question. The record must end as Ended, with
// items 1–9 written, item 10 unconfirmed and the rest never sent.
void tst_window_records::closedDuringDownloadIsRecorded()
{
    Bench b;
    const PointTable held = tableOf(0, 1);
    // 9600 baud, so item 10 is still on the line when the close is requested.
    QVERIFY(b.start(held, {"--baud", "9600"}));
    MainDisp &w = *b.c.window;
    const PointTable table = tableOf(300, 3);
    w.replaceTable(table, QStringLiteral("edit"));
    QSignalSpy recorded(&w.records(), &RecordCommands::recorded);
    QSignalSpy ended(&w, &MainDisp::programEnded);
    // The operator closes the window while item 10 is on the line and says Yes.
    connect(&w.session(), &ConverterSession::writing, &w, [&](int item) {
        if (item != 10)
            return;
        // The close is deferred until the writing signal has returned, so it does not run inside
        // the session's own emission. One Yes is queued for the close question.
        QTimer::singleShot(0, &w, [&] {
            b.c.prompter.queueAnswers({true});
            w.close();
        });
    });
    // This Yes answers the download's own question.
    b.c.prompter.queueAnswers({true});
    // Argument 1 starts the download here; the test checks that writes follow.
    w.Cmd_UpDown_Click(1);
    QTRY_VERIFY_WITH_TIMEOUT(!recorded.isEmpty(), 20000);
    QCOMPARE(ended.count(), 1);
    const StoreResult result = recorded.at(0).at(1).value<StoreResult>();
    RecordStore store;
    QVERIFY(store.openSqlite(w.records().config().sqlitePath));
    const std::optional<JobRecord> r = store.find(result.id);
    QVERIFY(r);
    QCOMPARE(r->outcome, JobRecord::Outcome::Ended);
    QCOMPARE(r->itemWord(9), QStringLiteral("ok"));
    QCOMPARE(r->itemWord(10), QStringLiteral("unconfirmed"));
    QCOMPARE(r->itemWord(11), QStringLiteral("not-sent"));
    const PointTable now = simTable(b.c.sim);
    // Items before 10 hold the new table, and items after it still hold what the simulator started
    // with. X10, unconfirmed, may hold either value and is not checked.
    for (int k = 1; k <= 9; ++k)
        QCOMPARE(now.value(k), table.value(k));
    for (int k = 11; k <= 50; ++k)
        QCOMPARE(now.value(k), held.value(k));
}

// A journal entry left unfinished, as by a program that died while writing, becomes an Interrupted
// record when the window starts, and the status bar says so.
void tst_window_records::interruptedJobRecordedAtStart()
{
    Bench b;
    // A job of an earlier program that died mid-write: its journal entry, nothing else.
    const RecordConfig config = RecordConfig::fromSettings(b.c.settings);
    {
        JobResult job;
        // A fixed uuid, so the record made from the entry can be found.
        job.uuid = QStringLiteral("9d7d4f60-0000-4000-8000-00000000000a");
        job.started = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, Qt::UTC);
        job.plan.kind = JobPlan::Kind::Write;
        job.plan.table = tableOf(5, 5);
        job.plan.port = QStringLiteral("COM2");
        QString error;
        JobJournal journal(JobJournal::folderBeside(config.sqlitePath));
        const std::shared_ptr<JournalEntry> entry = journal.begin(job, "kurvix7", "1", &error);
        QVERIFY2(entry, qPrintable(error));
        // A write is noted on the entry; the record shows it as item 1 unconfirmed and item 2 not
        // sent.
        JobJournal::noteWrite(*entry, 1, 10);
    }
    QVERIFY(b.start(tableOf(0, 1)));
    MainDisp &w = *b.c.window;
    QVERIFY2(
        w.statusPanel(RecordCommands::kNotePanel)->text().contains(QLatin1String("interrupted")),
        qPrintable(w.statusPanel(RecordCommands::kNotePanel)->text()));
    RecordStore store;
    QVERIFY(store.openSqlite(config.sqlitePath));
    // The record is made after the window starts, so the lookup is retried for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(store.findUuid(QStringLiteral("9d7d4f60-0000-4000-8000-00000000000a")),
                             10000);
    const JobRecord r = *store.findUuid(QStringLiteral("9d7d4f60-0000-4000-8000-00000000000a"));
    QCOMPARE(r.outcome, JobRecord::Outcome::Interrupted);
    // The port comes from the journal's plan, not from the Bench's link.
    QCOMPARE(r.port, QStringLiteral("COM2"));
    QCOMPARE(r.itemWord(1), QStringLiteral("unconfirmed"));
    QCOMPARE(r.itemWord(2), QStringLiteral("not-sent"));
}

void tst_window_records::faultRows_data()
{
    // The index into jobFaultRows; each row is named by its entry.
    QTest::addColumn<int>("row");
    const QList<JobFaultRow> rows = jobFaultRows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows.at(i).name) << i;
}

void tst_window_records::faultRows()
{
    // The same rows the engine and the command line run: the window's record says the same.
    QFETCH(int, row);
    // Each row gives the plan, the simulator's faults, an optional item at which to cancel, and
    // the outcome and verdict words expected for one item.
    const JobFaultRow f = jobFaultRows().at(row);
    using P = JobFaultRow::Plan;
    Bench b;
    const PointTable held = tableOf(0, 1);
    const PointTable table = tableOf(200, 3);
    // Read-back is on for both write plans that read; the as-found setting is on only for
    // WriteAsFound.
    b.c.settings.values.insert(QStringLiteral("VerifyAfterDownload"),
                               f.plan == P::WriteReadBack || f.plan == P::WriteAsFound
                                   ? QStringLiteral("1")
                                   : QStringLiteral("0"));
    b.c.settings.values.insert(
        QLatin1String(RecordCommands::kAsFoundKey),
        f.plan == P::WriteAsFound ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(b.start(held, f.simOptions));
    MainDisp &w = *b.c.window;
    w.replaceTable(table, QStringLiteral("edit"));
    if (f.cancelAtItem > 0) {
        // The row is copied into the lambda; it cancels once the job reaches cancelAtItem.
        const auto onItem = [&w, f](int k) {
            if (k == f.cancelAtItem)
                w.Cmd_Cancel_Click();
        };
        if (f.plan == P::Read)
            connect(&w.session(), &ConverterSession::progress, &w,
                    [onItem](int done) { onItem(done + 1); });
        else
            connect(&w.session(), &ConverterSession::writing, &w,
                    [onItem](int k, qint16) { onItem(k); });
    }
    const std::optional<JobRecord> r = b.recordOf([&] {
        switch (f.plan) {
        case P::Read:
            return b.c.runCommand(true);
        case P::Verify:
            // A Verify plan compares the converter with a file that holds the table.
            b.dialogs.openAnswer = b.dir.filePath(QStringLiteral("compare.dat"));
            if (!writeFile(b.dialogs.openAnswer, dataFile(table)))
                return false;
            w.mnuCompare_Click();
            return b.c.waitIdle();
        default:
            return b.c.runCommand(false);
        }
    });
    QVERIFY(r);
    // The outcome and the item's verdict are compared as the words the record writes for them.
    QCOMPARE(JobRecord::word(r->outcome), QString::fromLatin1(f.outcome));
    QCOMPARE(r->itemWord(f.item), QString::fromLatin1(f.verdict));
    if (f.plan == P::WriteAsFound) {
        QVERIFY(r->asFound);
        for (int k = 1; k <= 50; ++k)
            QCOMPARE(r->asFound->at(std::size_t(k - 1)), held.value(k));
    }
    // A job that did not do it all says so to the operator.
    if (QLatin1String(f.outcome) == QLatin1String("items-failed"))
        QVERIFY(!b.c.prompter.shown.isEmpty());
    // These plans are not checked against what the simulator holds.
    if (f.plan == P::Read || f.plan == P::Verify || f.simOptions.contains("--hangup-after"))
        return;
    const PointTable now = simTable(b.c.sim);
    for (int k = 1; k <= 50; ++k) {
        // heldDisagrees returns an empty string when the item's verdict agrees with the value the
        // simulator now holds, given the value sent and the value held before; otherwise it
        // returns a description of the mismatch for the failure message.
        const QString wrong =
            heldDisagrees(k, r->itemWord(k), now.value(k), table.value(k), held.value(k));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

QTEST_MAIN(tst_window_records)
#include "tst_window_records.moc"

// The main window's "fit from measured data": its menu entry, Apply and Cancel, refusals.
#include "app/MainDisp.h"
#include "commands/FitCommand.h"
#include "display/FitDialog.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "support/FakeBeeper.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ModalDriver.h"
#include "support/ScriptedComm.h"
#include "texts/FittedTable.h"

#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Builds a CSV with a header and count rows that sample y = 10·√x for x from 0 to 100 in equal
// steps. With 101 rows, x steps by 1, so x = 25 gives 50.0000 and x = 100 gives 100.0000.
QByteArray squareRootCsv(int count)
{
    QByteArray csv = "input %,output %\n";
    for (int k = 0; k < count; ++k) {
        const double x = 100.0 * k / (count - 1);
        csv += QByteArray::number(x, 'f', 3) + ',' +
               QByteArray::number(10.0 * std::sqrt(x), 'f', 4) + '\n';
    }
    return csv;
}

// Holds 20 times the item number at each item from kFirstItem to kLastItem. Tests load it first,
// so a refused or cancelled fit can be seen to leave the table as it was.
PointTable ramp()
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        t.setValue(k, qint16(20 * k));
    return t;
}

}  // namespace

class tst_fitmenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuEntry_data();
    void menuEntry();
    void applyOrCancel_data();
    void applyOrCancel();
    void refused_data();
    void refused();
    void operatorCancelsFileChoice();

private:
    std::unique_ptr<MainDisp> makeWindow();
    QString writeCsv(const QByteArray &bytes);
    // Runs the menu command and waits until it has ended.
    bool runFit(MainDisp &w);

    // Created once for the whole test object, so every test writes the same measured.csv path and
    // passes the same folder to the window.
    QTemporaryDir m_dir;
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    FakeFileDialogs m_dialogs;
    ScriptedComm::Log m_log;
    Services m_services;
    QString m_port = QStringLiteral("COM1");
};

// Each test starts from fresh fakes and English. Services is rebuilt and pointed at the member
// fakes, which outlive every window made from it.
void tst_fitmenu::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_dialogs = FakeFileDialogs();
    m_log = ScriptedComm::Log();
    m_services = Services();
    m_services.prompter = &m_prompter;
    m_services.beeper = &m_beeper;
    m_services.settings = &m_settings;
    m_services.fileDialogs = &m_dialogs;
}

// The language is shared by all later tests, and cleanup also runs after a failed test, so a
// Japanese row is always undone.
void tst_fitmenu::cleanup() { MessageCatalogue::setLanguage(MessageCatalogue::Language::English); }

std::unique_ptr<MainDisp> tst_fitmenu::makeWindow()
{
    // Every comm the window creates logs into m_log and answers each request with an
    // acknowledgement carrying "0000".
    ConverterSession::CommFactory makeComm = [this]() -> CommObject * {
        auto *comm = new ScriptedComm(m_log);
        comm->answer = [](const ScriptedComm::Request &) {
            return ScriptedComm::ack(QStringLiteral("0000"));
        };
        return comm;
    };
    return std::make_unique<MainDisp>(m_services, makeComm, m_port, m_dir.path());
}

// Returns an empty path if the file can't be opened or not every byte is written. Callers put the
// result straight into the fake dialog's answer.
QString tst_fitmenu::writeCsv(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("measured.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Returns false when no FitCommand was made. A command that is not running has already ended
// inside trigger(), so this returns true at once. Otherwise it waits up to 20 s for finished.
bool tst_fitmenu::runFit(MainDisp &w)
{
    w.action("mnuFit")->trigger();
    auto *command = w.findChild<FitCommand *>();
    if (!command)
        return false;
    if (!command->running())
        return true;
    QSignalSpy ended(command, &FitCommand::finished);
    return ended.wait(20000);
}

void tst_fitmenu::menuEntry_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("caption");
    QTest::newRow("English") << false << "Fit from measured data(&T)...";
    QTest::newRow("Japanese") << true << "測定データからフィット(&T)...";
}

void tst_fitmenu::menuEntry()
{
    QFETCH(bool, japanese);
    QFETCH(QString, caption);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    auto w = makeWindow();
    QAction *fit = w->action("mnuFit");
    QVERIFY(fit);
    QCOMPARE(fit->text(), caption);
    // In the File menu, after the CSV import.
    const QList<QAction *> actions = w->mnuFile()->actions();
    QCOMPARE(actions.indexOf(fit), actions.indexOf(w->action("mnuCsvImport")) + 1);
}

// Apply and Cancel are each run in both languages. applyText and figureHead are what the dialog
// must show in that language.
void tst_fitmenu::applyOrCancel_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QString>("applyText");
    QTest::addColumn<QString>("figureHead");
    QTest::newRow("English, Apply") << false << true << "Apply"
                                    << "Worst deviation ";
    QTest::newRow("English, Cancel") << false << false << "Apply"
                                     << "Worst deviation ";
    QTest::newRow("Japanese, Apply") << true << true << "適用"
                                     << "最大偏差 ";
    QTest::newRow("Japanese, Cancel") << true << false << "適用"
                                      << "最大偏差 ";
}

void tst_fitmenu::applyOrCancel()
{
    QFETCH(bool, japanese);
    QFETCH(bool, apply);
    QFETCH(QString, applyText);
    QFETCH(QString, figureHead);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    // The expected fit is computed here from the same bytes. The window's result is therefore
    // compared with LinearizerFit and FittedTable rather than with fixed numbers.
    const QByteArray csv = squareRootCsv(101);
    m_dialogs.openAnswer = writeCsv(csv);
    const LinearizerFit::Result expected = LinearizerFit::fit(MeasuredData::parse(csv).samples);
    QVERIFY(expected.ok());

    auto w = makeWindow();
    w->show();
    // The ramp and the label set here make a cancel visible: both must survive it, while Apply
    // must replace both.
    w->points().load(ramp());
    w->setLabel6(QStringLiteral("before.dat"));
    const PointTable graphBefore = w->Picture1()->points();
    QCOMPARE(graphBefore, ramp());  // the load drew the graph

    QString figure;
    QString shownApply;
    int shownSamples = 0;
    // Runs when the FitDialog opens as a modal. It records the figure, the Apply caption and the
    // plotted sample count, then presses Apply or Cancel. The values are checked only after the
    // command has ended.
    onNextModalOf<FitDialog>([&](FitDialog *dialog) {
        figure = dialog->figure()->text();
        shownApply = dialog->applyButton()->text();
        shownSamples = dialog->plot()->data().samples.size();
        (apply ? dialog->applyButton() : dialog->cancelButton())->click();
    });
    w->action("mnuFit")->trigger();
    // The fit runs off the GUI thread: the command has returned with the busy box up.
    auto *command = w->findChild<FitCommand *>();
    QVERIFY(command);
    QVERIFY(command->running());
    // The busy box is found by its object name FitBusy. After finished it must no longer exist,
    // not just be hidden, since findChild must then return null.
    auto *busy = w->findChild<QProgressDialog *>(QStringLiteral("FitBusy"));
    QVERIFY(busy);
    QVERIFY(busy->isVisible());
    QSignalSpy ended(command, &FitCommand::finished);
    QVERIFY(ended.wait(60000));
    QVERIFY(!command->running());
    QVERIFY(!w->findChild<QProgressDialog *>(QStringLiteral("FitBusy")));

    // Exactly one open dialog was shown, and its filter offered *.csv. A successful fit must show
    // no prompter message.
    QCOMPARE(m_dialogs.openFilters.size(), 1);
    QVERIFY(m_dialogs.openFilters.first().contains(QStringLiteral("*.csv")));
    QCOMPARE(shownApply, applyText);
    QCOMPARE(shownSamples, 101);
    QVERIFY2(figure.startsWith(figureHead), qPrintable(figure));
    // The figure must contain the worst deviation of the expected fit, written with three
    // decimals.
    QVERIFY2(figure.contains(QString::number(expected.worstDeviation, 'f', 3)), qPrintable(figure));
    QVERIFY(m_prompter.shown.isEmpty());

    // On Apply, the table comes from the fit and the label shows the CSV's file name. On Cancel,
    // both stay as loaded.
    const PointTable want = apply ? FittedTable::of(expected) : ramp();
    QCOMPARE(w->pointTable(), want);
    QCOMPARE(w->Label6()->text(),
             apply ? QStringLiteral("measured.csv") : QStringLiteral("before.dat"));
    // Cells and graph as after a file load.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QCOMPARE(w->Frame1()->cellText(k), want.FormatPointValue(k));
    QCOMPARE(w->Picture1()->points(), want);
    // The fitted table must differ from the ramp, or the Apply and Cancel rows could not be told
    // apart.
    QCOMPARE(want != graphBefore, apply);
}

void tst_fitmenu::refused_data()
{
    QTest::addColumn<QByteArray>("csv");  // empty: the chosen file does not exist; or /dev/zero
    QTest::addColumn<QString>("reason");
    QTest::newRow("letters on line 4") << QByteArray("in,out\n0,0\n50,50\n75,seventy\n100,100\n")
                                       << "Line 4: a value is not a number.";
    QTest::newRow("three values on line 3")
        << QByteArray("in;out\n0;0\n1;2;3\n") << "Line 3: an input and an output are expected";
    QTest::newRow("out of range on line 5")
        << QByteArray("in,out\n0,0\n1,1\n2,2\n3,120\n") << "Line 5: a value is outside";
    QTest::newRow("header only") << QByteArray("in,out\n") << "The file holds no measurements.";
    QTest::newRow("missing file") << QByteArray() << "The file cannot be read.";
    // Every input is 50, so the data holds a single input value, and the points must be refused
    // with that message.
    QTest::newRow("one input only") << QByteArray("in,out\n50,0\n50,100\n")
                                    << "The 25 points cannot be fitted to these measurements.";
    const QString tooLarge =
        QStringLiteral("The file is larger than %1 bytes.").arg(MeasuredData::kMaxFileSize);
    const QByteArray sound("in,out\n0,0\n100,100\n");
    // Pads data that would otherwise be accepted with spaces, to exactly kMaxFileSize + 1 bytes,
    // the smallest size over the cap. Only the size can cause the refusal.
    QTest::newRow("one byte over the cap")
        << sound + QByteArray(int(MeasuredData::kMaxFileSize + 1 - sound.size()), ' ') << tooLarge;
    // Chosen by name: the reader stops at the cap.
    QTest::newRow("endless /dev/zero") << QByteArray("/dev/zero") << tooLarge;
}

void tst_fitmenu::refused()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, reason);
    // An empty csv picks a path that is never written, "/dev/zero" is used as the path itself, and
    // every other row is written to measured.csv.
    m_dialogs.openAnswer = csv.isEmpty()        ? m_dir.filePath(QStringLiteral("none.csv"))
                           : csv == "/dev/zero" ? QString::fromLatin1(csv)
                                                : writeCsv(csv);
    auto w = makeWindow();
    w->show();
    w->points().load(ramp());
    w->setLabel6(QStringLiteral("before.dat"));
    // A fit dialog would wait for an answer no one gives: the command would not end.
    QVERIFY(runFit(*w));
    // Each refusal must show exactly one message with the Exclamation icon that contains the
    // reason, and leave the table and label as they were.
    QCOMPARE(m_prompter.shown.size(), 1);
    const QString text = m_prompter.shown.first().text;
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(m_prompter.shown.first().icon, Prompter::Icon::Exclamation);
    QCOMPARE(w->pointTable(), ramp());
    QCOMPARE(w->Label6()->text(), QStringLiteral("before.dat"));
}

// The dialogs fake is fresh from init and given no open answer here. One open request must be
// made, with no message and an unchanged table afterwards.
void tst_fitmenu::operatorCancelsFileChoice()
{
    auto w = makeWindow();
    w->points().load(ramp());
    QVERIFY(runFit(*w));
    QCOMPARE(m_dialogs.openFolders.size(), 1);
    QVERIFY(m_prompter.shown.isEmpty());
    QCOMPARE(w->pointTable(), ramp());
}

QTEST_MAIN(tst_fitmenu)
#include "tst_fitmenu.moc"

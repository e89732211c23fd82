// Makes the manual's pictures from the real windows on lnzp-sim: the opening screen, the main
// window after an upload, the set-value dialog with a value typed, the job history with the
// jobs just run, a certificate, and the line station at rest, running and with PASS and FAIL.
//   kurvix-screenshots <output folder> <en|ja>
// Run on the offscreen platform by scripts/make-screenshots.sh; the records and settings live
// in a temporary folder, so nothing of the user's is read or written.
#include "app/MainDisp.h"
#include "app/OpeningDisp.h"
#include "app/RecordCommands.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "history/Certificate.h"
#include "history/HistoryDialog.h"
#include "history/HistoryModel.h"
#include "history/RecordDetailView.h"
#include "line/JobTally.h"
#include "line/LineJob.h"
#include "line/StationModel.h"
#include "model/PointTable.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "records/JobRecorder.h"
#include "records/RecordConfig.h"
#include "session/ConverterSession.h"
#include "session/LNZCom.h"
#include "station/StationWindow.h"
#include "support/FakeBeeper.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/SimProcess.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
QString g_folder;
QString g_lang;
int g_failures = 0;

void fail(const QString &what)
{
    std::fprintf(stderr, "kurvix-screenshots: %s\n", qPrintable(what));
    ++g_failures;
}

// Saved at the highest compression; the script runs optipng over them afterwards.
void save(const QImage &image, const QString &name)
{
    const QString path = QDir(g_folder).filePath(name + QLatin1Char('-') + g_lang + ".png");
    if (image.isNull() || !image.save(path, "PNG", 0))
        fail(QStringLiteral("could not write ") + path);
    else
        std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

void shoot(QWidget *widget, const QString &name)
{
    QApplication::processEvents();
    save(widget->grab().toImage(), name);
}

bool waitUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A horizontal cylindrical tank read as its volume: the manual's example curve.
PointTable tankTable()
{
    PointTable t;
    for (int i = 0; i < PointTable::kPointsPerAxis; ++i) {
        const double h = i * 100.0 / 24.0;
        const double c = 1.0 - 2.0 * h / 100.0;
        const double volume = (std::acos(c) - c * std::sqrt(1.0 - c * c)) / std::acos(-1.0) * 100.0;
        t.setValue(i + 1, qint16(std::lround(h * 10)));
        t.setValue(i + 1 + PointTable::kPointsPerAxis, qint16(std::lround(volume * 10)));
    }
    return t;
}

QString writeDataFile(const QString &path, const PointTable &table)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("\"LNZP\"\r\n");
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        file.write(QByteArray::number(table.value(k)) + "\r\n");
    return path;
}

// The main window on one simulator: an upload, the set-value dialog, a download with read-back
// under a tag, the history and a certificate of that download.
void mainWindow(const QString &work)
{
    SimProcess sim;
    const QString data = writeDataFile(QDir(work).filePath("tank.dat"), tankTable());
    if (!sim.start({QStringLiteral("--load"), data})) {
        fail(QStringLiteral("simulator: ") + sim.errorString());
        return;
    }
    FakePrompter prompter;
    FakeBeeper beeper;
    MemorySettingsStore settings;
    FakeFileDialogs fileDialogs;
    Services services;
    services.prompter = &prompter;
    services.beeper = &beeper;
    services.settings = &settings;
    services.fileDialogs = &fileDialogs;

    QString port = QStringLiteral("COM1");
    {
        OpeningDisp opening(services, port);
        opening.show();
        if (!QTest::qWaitForWindowExposed(&opening))
            fail(QStringLiteral("opening not shown"));
        shoot(&opening, QStringLiteral("opening"));
    }

    port = sim.linkPath();
    ConverterSession::CommFactory makeComm = []() -> CommObject * { return new LNZCom(); };
    MainDisp window(services, makeComm, port, work);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        fail(QStringLiteral("window not shown"));
    window.session().checkConnection();
    const auto idle = [&window] {
        return window.session().state() == ConverterSession::NoJob && !window.session().busy();
    };
    waitUntil(idle);
    prompter.queueAnswers({true});
    window.Cmd_UpDown_Click(0);
    if (!waitUntil(idle))
        fail(QStringLiteral("the upload did not end"));
    shoot(&window, QStringLiteral("main-window"));

    // A download with read-back, tagged, then one that a refused item spoils: the history's
    // rows.
    window.records().setNextTag({QStringLiteral("SN-24001"), QStringLiteral("line 2")});
    prompter.queueAnswers({true});
    window.Cmd_UpDown_Click(1);
    waitUntil(idle);
    sim.setKeyOperation(true);
    prompter.queueAnswers({true});
    window.Cmd_UpDown_Click(1);
    waitUntil(idle);
    sim.setKeyOperation(false);
    // The set-value dialog on Y13 with 5 0 5 typed (50.5): shot from inside its own modal loop.
    QTimer::singleShot(300, &window, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            fail(QStringLiteral("the set-value dialog did not open"));
            return;
        }
        for (const char *key : {"5", "0", "5"})
            QTest::keyClicks(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                             QLatin1String(key));
        shoot(dialog, QStringLiteral("set-value"));
        // OK: Y13 becomes 50.5, so the download below changes one value.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("OK"))
                button->click();
        if (dialog->isVisible())
            fail(QStringLiteral("the set-value dialog did not take OK"));
    });
    QTest::mouseDClick(window.Frame1()->cellOf(PointTable::kPointsPerAxis + 13), Qt::LeftButton);

    // The values as found kept too: the history and the certificate show the change of Y13.
    settings.values.insert(QString::fromLatin1(RecordCommands::kAsFoundKey), QStringLiteral("1"));
    window.records().setNextTag({QStringLiteral("SN-24002"), QStringLiteral("line 2")});
    prompter.queueAnswers({true});
    window.Cmd_UpDown_Click(1);
    waitUntil(idle);

    HistoryDialog history(window.records().config(), services);
    history.resize(1100, 640);
    history.show();
    if (!QTest::qWaitForWindowExposed(&history))
        fail(QStringLiteral("history not shown"));
    // The last job's record is stored on its own thread: read again until it is there.
    if (!waitUntil([&history] {
            if (history.model().rowCount() < 4)
                history.refresh();
            QTest::qWait(200);
            return history.model().rowCount() >= 4;
        }))
        fail(QStringLiteral("the history did not list the jobs"));
    history.list()->setCurrentIndex(history.list()->model()->index(0, 0));
    QApplication::processEvents();
    // Y13 in view: the row where as left is not as found.
    for (QTableView *items : history.detail()->findChildren<QTableView *>())
        if (items->model() && items->model()->rowCount() > 37)
            items->scrollTo(items->model()->index(37, 0), QAbstractItemView::PositionAtCenter);
    shoot(&history, QStringLiteral("history"));
    if (const std::optional<JobRecord> &record = history.detail()->record())
        save(Certificate::image(*record, 80), QStringLiteral("certificate"));
    else
        fail(QStringLiteral("no record selected for the certificate"));
}

// The line station on two simulators, the second refusing Y5: at rest, running, PASS and FAIL.
void station(const QString &work)
{
    std::vector<std::unique_ptr<SimProcess>> sims;
    const QList<QStringList> options{{QStringLiteral("--baud"), QStringLiteral("9600")},
                                     {QStringLiteral("--baud"), QStringLiteral("9600"),
                                      QStringLiteral("--refuse"), QStringLiteral("1105")}};
    LineJob job;
    job.table = tankTable();
    job.dataFileName = QStringLiteral("type-A.dat");
    job.dataSha256 = QString(64, QLatin1Char('0'));
    job.tagPattern = QStringLiteral("^SN-[0-9]{5}$");
    for (const QStringList &o : options) {
        auto sim = std::make_unique<SimProcess>();
        if (!sim->start(o)) {
            fail(QStringLiteral("simulator: ") + sim->errorString());
            return;
        }
        job.ports << LineJob::Port{sim->linkPath(), {}, {}};
        sims.push_back(std::move(sim));
    }
    RecordConfig config;
    config.sqlitePath = QDir(work).filePath("station-records.sqlite");
    config.spoolPath = QDir(work).filePath("station-spool.sqlite");
    JobRecorder recorder(config, QStringLiteral("kurvix7"), QStringLiteral("1"));
    StationModel model(job, recorder, [](const QString &port) { return port; });
    JobTally tally(model.job(), config);
    tally.follow(recorder);
    FakeBeeper beeper;
    StationWindow window(model, QStringLiteral("type-A.kxjob"), beeper, &tally);
    window.resize(1200, 720);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        fail(QStringLiteral("window not shown"));
    tally.refresh();
    model.start();
    const auto state = [&model](int n) { return model.slotAt(n).state(); };
    if (!waitUntil([&] {
            return state(1) == StationSlot::State::WaitingForTag &&
                   state(2) == StationSlot::State::WaitingForTag;
        }))
        fail(QStringLiteral("the slots did not wait for a tag"));
    QTest::qWait(500);  // the tiles are painted on the window's next refresh
    shoot(&window, QStringLiteral("station-rest"));

    QLineEdit *scan = window.scanField();
    QTest::keyClicks(scan, QStringLiteral("2"));
    QTest::keyClick(scan, Qt::Key_Return);
    QTest::keyClicks(scan, QStringLiteral("SN-24002"));
    QTest::keyClick(scan, Qt::Key_Return);
    QTest::keyClicks(scan, QStringLiteral("1"));
    QTest::keyClick(scan, Qt::Key_Return);
    QTest::keyClicks(scan, QStringLiteral("SN-24001"));
    QTest::keyClick(scan, Qt::Key_Return);
    if (!waitUntil([&] { return state(1) == StationSlot::State::Running; }))
        fail(QStringLiteral("slot 1 did not run"));
    QTest::qWait(900);
    shoot(&window, QStringLiteral("station-running"));
    if (!waitUntil([&] {
            return state(1) == StationSlot::State::Pass && state(2) == StationSlot::State::Fail;
        }))
        fail(QStringLiteral("the slots did not end in PASS and FAIL"));
    QTest::qWait(300);
    shoot(&window, QStringLiteral("station-verdicts"));
}
}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || (qstrcmp(argv[2], "en") != 0 && qstrcmp(argv[2], "ja") != 0)) {
        std::fprintf(stderr, "Usage: kurvix-screenshots <output folder> <en|ja>\n");
        return 2;
    }
    // Records and settings of this run only.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", work.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KURVIX-7"));
    QApplication::setOrganizationName(QStringLiteral("VORTAL SYSTEMS"));
    g_folder = QString::fromLocal8Bit(argv[1]);
    g_lang = QString::fromLatin1(argv[2]);
    QDir().mkpath(g_folder);
    MessageCatalogue::setLanguage(g_lang == QLatin1String("ja")
                                      ? MessageCatalogue::Language::Japanese
                                      : MessageCatalogue::Language::English);
    mainWindow(work.path());
    station(work.path());
    return g_failures == 0 ? 0 : 1;
}

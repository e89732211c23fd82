// What the operator can do while a transfer runs, against the simulator: input given during a job
// is handled then or ignored, never replayed afterwards; closing asks at once; Cancel stops a job
// and the report agrees with the converter; and a long run of jobs against random faults.
#include "SimConsole.h"

#include "app/LNZ.h"
#include "app/OpeningDisp.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {
// Slow enough that a job lasts a few seconds: 50 exchanges of about 60 ms.
const QStringList kSlowLine{"--baud", "9600", "--delay", "40"};

// Runs action once the job has handled this many items.
void atProgress(MainDisp &w, int items, std::function<void()> action)
{
    auto *watch = new QTimer(&w);
    watch->setInterval(2);
    QObject::connect(watch, &QTimer::timeout, watch, [&w, watch, items, action] {
        if (w.session().activity() == ConverterSession::Activity::Job &&
            w.ProgressBar1()->isVisible() && w.ProgressBar1()->value() >= items) {
            watch->stop();
            watch->deleteLater();
            action();
        }
    });
    watch->start();
}

int reportedCount(const QString &text)
{
    static const QRegularExpression counted(QStringLiteral("(\\d+) of 50 values were"));
    const QRegularExpressionMatch m = counted.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

class tst_job_control : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inputDuringJobIsNotReplayed_data();
    void inputDuringJobIsNotReplayed();
    void closeDuringJobAsksAtOnce_data();
    void closeDuringJobAsksAtOnce();
    void secondCloseWhileAskingIsIgnored();
    void closeDuringStartUpCheckEnds();
    void cancel_data();
    void cancel();
    void soak();
};

void tst_job_control::inputDuringJobIsNotReplayed_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("download") << false;
}

void tst_job_control::inputDuringJobIsNotReplayed()
{
    QFETCH(bool, upload);
    SimConsole c;
    QVERIFY(c.startSim(kSlowLine));
    MainDisp &w = c.startWindow();
    w.activateWindow();
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(300 + k));

    bool poked = false;
    atProgress(w, 5, [&] {
        // Real input to every greyed command, a value cell and the keyboard.
        QTest::mouseClick(w.Cmd_UpDown(0), Qt::LeftButton);
        QTest::mouseClick(w.Cmd_UpDown(1), Qt::LeftButton);
        QTest::mouseClick(w.Cmd_File(0), Qt::LeftButton);
        QTest::mouseClick(w.Cmd_File(1), Qt::LeftButton);
        QTest::mouseDClick(w.Frame1()->Lbl_X(3), Qt::LeftButton);
        QTest::mouseDClick(w.Frame1()->Lbl_Y(7), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Return);
        QTest::keyClick(&w, Qt::Key_Space);
        QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
        poked = true;
    });
    QVERIFY(c.runCommand(upload));
    QVERIFY(poked);
    const int promptsAtEnd = c.prompter.shown.size();
    const int framesAtEnd = c.receivedBodies().size();
    QCOMPARE(c.pointBodies().size(), 50);

    // Nothing of it comes back once the job has ended.
    QTest::qWait(500);
    QCOMPARE(c.prompter.shown.size(), promptsAtEnd);
    QCOMPARE(promptsAtEnd, 1);  // the question that started the job, nothing else
    QCOMPARE(c.receivedBodies().size(), framesAtEnd);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!w.session().busy());
    QVERIFY(c.commandSetEnabled());
}

void tst_job_control::closeDuringJobAsksAtOnce_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("No: the job goes on") << false;
    QTest::newRow("Yes: ends at once") << true;
}

void tst_job_control::closeDuringJobAsksAtOnce()
{
    QFETCH(bool, answerYes);
    SimConsole c;
    QVERIFY(c.startSim(kSlowLine));
    MainDisp &w = c.startWindow();
    QSignalSpy ended(&w, &MainDisp::programEnded);
    int progressWhenAsked = -1;
    bool busyWhenAsked = false;
    atProgress(w, 10, [&] {
        c.prompter.whileShown = [&](const FakePrompter::Shown &shown) {
            if (shown.text == QLatin1String("Do you want to close the program?")) {
                progressWhenAsked = w.ProgressBar1()->value();
                busyWhenAsked = w.session().busy();
            }
        };
        c.prompter.queueAnswers({answerYes});
        w.close();
    });
    c.prompter.queueAnswers({true});
    w.Cmd_UpDown_Click(0);
    QTRY_VERIFY_WITH_TIMEOUT(progressWhenAsked >= 0, 20000);
    // Asked while the job ran, not after its 50 items.
    QVERIFY(busyWhenAsked);
    QVERIFY2(progressWhenAsked < 20, qPrintable(QString::number(progressWhenAsked)));
    if (answerYes) {
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w.session().busy());
        const int frames = c.receivedBodies().size();
        QTest::qWait(400);
        QCOMPARE(c.receivedBodies().size(), frames);  // nothing more went to the converter
        QVERIFY(frames < 2 + 50);
    } else {
        QVERIFY(c.waitIdle());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(c.pointBodies().size(), 50);
        QVERIFY(w.isVisible());
    }
}

void tst_job_control::secondCloseWhileAskingIsIgnored()
{
    SimConsole c;
    QVERIFY(c.startSim({}));
    MainDisp &w = c.startWindow();
    QSignalSpy ended(&w, &MainDisp::programEnded);
    int asked = 0;
    c.prompter.whileShown = [&](const FakePrompter::Shown &shown) {
        if (shown.text != QLatin1String("Do you want to close the program?"))
            return;
        if (++asked == 1)
            w.close();  // the window's close button while AskClose is open
    };
    c.prompter.queueAnswers({false});
    w.mnuExit_Click();
    QCOMPARE(asked, 1);
    QCOMPARE(ended.count(), 0);
    QVERIFY(w.isVisible());
}

void tst_job_control::closeDuringStartUpCheckEnds()
{
    // A silent converter: the start-up check waits out its reply time.
    SimConsole c;
    QVERIFY(c.startSim({"--silent"}));
    QTemporaryDir lockDir;
    QTemporaryDir programDir;
    QString port = c.port;
    std::unique_ptr<QLockFile> lock;
    onNextModal([](QWidget *modal) {
        auto *opening = qobject_cast<OpeningDisp *>(modal);
        QVERIFY(opening);
        QTest::mouseClick(opening->Cmd_OK(0), Qt::LeftButton);
    });
    c.settings.values.insert("Devices/COM1", c.port);
    auto makeComm = [&c]() -> CommObject * {
        return new LNZCom([&c](const QString &) { return c.port; });
    };
    auto window = LNZ::Main(c.services, makeComm, port, programDir.path(), lockDir.path(), lock);
    QVERIFY(window);
    QVERIFY(lock);
    QVERIFY(window->session().activity() == ConverterSession::Activity::ConnectionCheck);
    c.prompter.queueAnswers({true});
    window->close();

    // The program's event loop ends: nothing keeps it alive without its window.
    bool guard = false;
    QTimer::singleShot(10000, qApp, [&guard] {
        guard = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QVERIFY2(!guard, "the event loop did not end after Yes during the start-up check");
    QVERIFY(!window->isVisible());
    QVERIFY(!window->session().busy());
    // What main() does next frees the lock for the next start.
    window.reset();
    lock.reset();
    QVERIFY(LNZ::claimSingleInstance(lockDir.path()));
}

void tst_job_control::cancel_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("silentMidway");
    QTest::newRow("upload, Cancel button") << true << false << false;
    QTest::newRow("upload, Escape") << true << true << false;
    QTest::newRow("download, Cancel button") << false << false << false;
    QTest::newRow("download, Escape") << false << true << false;
    QTest::newRow("upload, converter gone silent") << true << false << true;
    QTest::newRow("download, converter gone silent") << false << false << true;
}

void tst_job_control::cancel()
{
    QFETCH(bool, upload);
    QFETCH(bool, byEscape);
    QFETCH(bool, silentMidway);
    SimConsole c;
    QVERIFY(c.startSim(kSlowLine));
    MainDisp &w = c.startWindow();
    const auto initial = c.sim.dump();
    QVERIFY(initial);
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, qint16(initial->values[std::size_t(k - 1)] % 1000 + 11));
    const PointTable before = w.pointTable();

    QElapsedTimer sinceCancel;
    qint64 cancelToEnd = -1;
    std::optional<JobReport> finished;
    connect(&w.session(), &ConverterSession::jobFinished, this, [&](const JobReport &r) {
        cancelToEnd = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        finished = r;
    });
    atProgress(w, 20, [&] {
        if (silentMidway)
            QVERIFY(c.sim.setSilent(true));
        QVERIFY(w.Cmd_Cancel()->isVisible() && w.Cmd_Cancel()->isEnabled());
        sinceCancel.start();
        if (byEscape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::mouseClick(w.Cmd_Cancel(), Qt::LeftButton);
    });
    QVERIFY(c.runCommand(upload));
    QVERIFY(cancelToEnd >= 0);
    // The exchange in flight (up to a reply time, 300 ms) and little more; generous here, the
    // benchmark measures it.
    QVERIFY2(cancelToEnd < 1500, qPrintable(QString::number(cancelToEnd)));

    QCOMPARE(c.prompter.shown.size(), 2);
    const QString report = c.prompter.shown.last().text;
    QVERIFY2(report.startsWith("The transfer was cancelled."), qPrintable(report));
    const int done = reportedCount(report);
    QVERIFY2(done >= 20 - (silentMidway ? 2 : 0) && done < 50, qPrintable(report));
    QVERIFY(c.commandSetEnabled());
    QVERIFY(!w.Frame4()->isVisible());

    // The simulator's log and the report agree on what was done, item by item.
    QVERIFY(finished);
    QCOMPARE(finished->doneCount(), done);
    const auto after = c.sim.dump();
    QVERIFY(after);
    const int sent = c.pointBodies().size();
    QVERIFY2(silentMidway ? sent >= done : sent == done, qPrintable(QString::number(sent)));
    for (int k = 1; k <= 50; ++k) {
        const bool itemDone = finished->items.at(std::size_t(k)) == JobReport::Item::Done;
        const qint16 converter = after->values[std::size_t(k - 1)];
        const qint16 old = initial->values[std::size_t(k - 1)];
        if (!silentMidway)
            QCOMPARE(itemDone, k <= done);  // a talking converter: the first items, in order
        if (upload) {
            QCOMPARE(w.pointTable().value(k), itemDone ? converter : before.value(k));
            QCOMPARE(w.points().isUnconfirmed(k), !itemDone);
        } else if (itemDone) {
            QCOMPARE(converter, before.value(k));
        } else if (silentMidway) {
            // A write whose acknowledgement never came may or may not have been taken.
            QVERIFY(converter == old || converter == before.value(k));
        } else {
            QCOMPARE(converter, old);
        }
    }
}

void tst_job_control::soak()
{
    // Replay a failure with KURVIX_SOAK_SEED=<seed printed below>.
    const quint32 seed = qEnvironmentVariableIsSet("KURVIX_SOAK_SEED")
                             ? qEnvironmentVariable("KURVIX_SOAK_SEED").toUInt()
                             : 20261213u;
    const int jobs = qEnvironmentVariableIsSet("KURVIX_SOAK_JOBS")
                         ? qEnvironmentVariableIntValue("KURVIX_SOAK_JOBS")
                         : 200;
    qInfo("soak: seed %u, %d jobs", seed, jobs);
    QRandomGenerator random(seed);
    SimConsole c;
    std::optional<JobReport> last;

    int reports = 0;
    for (int job = 0; job < jobs; ++job) {
        // A fresh converter every few jobs, and after a hang-up.
        if (job % 8 == 0 || !c.sim.isRunning() || c.sim.hungUp()) {
            QStringList options{"--chaos", QStringLiteral("%1:%2").arg(seed + job).arg(4)};
            if (random.bounded(6) == 0)
                options << "--hangup-after" << QString::number(random.bounded(120));
            QVERIFY2(c.startSim(options), qPrintable(c.sim.errorString()));
            if (!c.window) {
                c.startWindow();
                connect(&c.window->session(), &ConverterSession::jobFinished, this,
                        [&last](const JobReport &r) { last = r; });
            }
        }
        MainDisp &w = *c.window;
        const bool upload = random.bounded(2) == 0;
        if (!upload)
            for (int k = 1; k <= 50; ++k)
                w.points().setValue(k, qint16(random.bounded(-100, 1101)));
        const PointTable before = w.pointTable();
        const auto held = c.sim.dump();
        last.reset();
        const QString context = QStringLiteral("seed %1, job %2").arg(seed).arg(job);
        QVERIFY2(c.runCommand(upload, true, 30000), qPrintable("hang: " + context));
        QVERIFY2(c.commandSetEnabled(), qPrintable(context));
        c.prompter.shown.clear();
        if (!last)
            continue;  // refused before the items (no connection, wrong model)
        ++reports;
        const auto now = c.sim.dump();
        if (!held || !now)
            continue;  // the converter hung up: nothing more to ask it
        for (int k = 1; k <= 50; ++k) {
            const bool done = last->items.at(std::size_t(k)) == JobReport::Item::Done;
            const qint16 was = held->values[std::size_t(k - 1)];
            const qint16 is = now->values[std::size_t(k - 1)];
            const QString where = context + QStringLiteral(", item %1").arg(k);
            if (upload) {
                // Read items hold what the converter holds; the others kept their value.
                QVERIFY2(w.pointTable().value(k) == (done ? is : before.value(k)),
                         qPrintable(where));
                QVERIFY2(is == was, qPrintable(where));
            } else {
                // Written items are in the converter; refused or never sent ones hold their old
                // value; an unconfirmed one either, as only its acknowledgement may be lost.
                const JobReport::Item item = last->items.at(std::size_t(k));
                const bool notWritten = item == JobReport::Item::Refused ||
                                        item == JobReport::Item::PortLost ||
                                        item == JobReport::Item::NotAttempted;
                if (done)
                    QVERIFY2(is == before.value(k), qPrintable(where));
                else if (notWritten)
                    QVERIFY2(is == was, qPrintable(where));
                else
                    QVERIFY2(is == was || is == before.value(k), qPrintable(where));
                QVERIFY2(w.pointTable().value(k) == before.value(k), qPrintable(where));
            }
        }
    }
    QVERIFY(reports > jobs / 2);
}

QTEST_MAIN(tst_job_control)
#include "tst_job_control.moc"

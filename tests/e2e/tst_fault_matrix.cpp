// Every fault the simulator can play against start-up, upload and download. In every cell: no
// crash, no hang, the command set enabled again, no value changed that the converter did not
// deliver, and the outcome the operator is told.
#include "SimConsole.h"

#include "display/PointTableView.h"
#include "support/ReportGroups.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

namespace {
// Matched by prefix against the second box, so text after it, such as the device tried, does not
// matter.
const QString kNoAnswer =
    QStringLiteral("Communication error\r\nCheck the communication setting again.");
const QString kKeys = QStringLiteral("It is impossible to download data during key operation.");

// StartUp runs no command, so only start-up itself is checked.
enum class Command { StartUp, Upload, Download };
// Which values the console may show afterwards.
enum class Delivered { None, All, AllBut1007, Some };
}  // namespace
// Lets QTest::addColumn and QFETCH carry the two enums.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Delivered)

class tst_fault_matrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matrix_data();
    void matrix();
};

// Builds one row per fault for each of start-up, upload and download; a row gives the online state
// after start-up, the text the second box starts with (empty: no such box), the range of point
// requests, which table values may change and which two notices show.
void tst_fault_matrix::matrix_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("keysMidway");
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("onlineAfterStart");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("minPoints");  // point requests the converter received
    QTest::addColumn<int>("maxPoints");
    QTest::addColumn<Delivered>("delivered");
    // Expected visibility of Text_readmsg2 and Text_readmsg3 after the command.
    QTest::addColumn<bool>("commError");
    QTest::addColumn<bool>("keyNotice");

    // Options go to the simulator; keysMidway turns key operation on once a job shows progress 2.
    struct Fault {
        const char *name;
        QStringList options;
        bool keysMidway;
        bool online;  // after start-up
    };
    // Start-up rows use only options and online: start-up alone sends no point requests, shows no
    // box and changes no value.
    const QList<Fault> faults{
        {"silent", {"--silent"}, false, false},
        {"ESC to the model query", {"--esc-model"}, false, true},
        {"item refused", {"--refuse", "1007"}, false, true},
        {"item dropped", {"--drop", "1007"}, false, true},
        {"wrong BCC", {"--bad-bcc"}, false, false},
        {"write reply spoiled", {"--spoil-bcc", "1007:write"}, false, true},
        {"read reply spoiled", {"--spoil-bcc", "1007:read"}, false, true},
        {"both replies spoiled", {"--spoil-bcc", "1007"}, false, true},
        {"junk before replies", {"--junk"}, false, true},
        {"slow, near the check's reply time", {"--delay", "130"}, false, true},
        {"slow, near the jobs' reply time", {"--delay", "230"}, false, false},
        {"keys from the start", {"--keys"}, false, true},
        {"keys from the middle", {"--baud", "9600"}, true, true},
        {"hang-up in the middle", {"--hangup-after", "20"}, false, true},
        {"hang-up at once", {"--hangup-after", "0"}, false, false},
    };
    for (const Fault &f : faults) {
        const QString name = QString::fromLatin1(f.name);
        QTest::newRow(qPrintable("start-up, " + name))
            << f.options << false << Command::StartUp << f.online << QString() << 0 << 0
            << Delivered::None << false << false;
    }

    // Upload: reads are answered during key operation; a refused or lost item keeps its value.
    const auto up = [](const char *name, const QStringList &o, bool mid, bool online,
                       const QString &msg, int minP, int maxP, Delivered d, bool err) {
        // Upload rows never expect the key notice: reads are answered during key operation.
        QTest::newRow(qPrintable(QStringLiteral("upload, ") + QLatin1String(name)))
            << o << mid << Command::Upload << online << msg << minP << maxP << d << err << false;
    };
    // No reply at all: no point request goes out, the no-answer box shows and nothing changes.
    up("silent", {"--silent"}, false, false, kNoAnswer, 0, 0, Delivered::None, false);
    up("ESC to the model query", {"--esc-model"}, false, true, "", 50, 50, Delivered::All, false);
    // A refused item keeps its value without the communication error, while a dropped item or a
    // spoiled read reply shows it.
    up("item refused", {"--refuse", "1007"}, false, true, "", 50, 50, Delivered::AllBut1007, false);
    up("item dropped", {"--drop", "1007"}, false, true, "", 50, 50, Delivered::AllBut1007, true);
    up("wrong BCC", {"--bad-bcc"}, false, false, kNoAnswer, 0, 0, Delivered::None, false);
    // Upload only reads, so a spoiled write acknowledgement never matters and every value arrives.
    up("write reply spoiled", {"--spoil-bcc", "1007:write"}, false, true, "", 50, 50,
       Delivered::All, false);
    up("read reply spoiled", {"--spoil-bcc", "1007:read"}, false, true, "", 50, 50,
       Delivered::AllBut1007, true);
    up("both replies spoiled", {"--spoil-bcc", "1007"}, false, true, "", 50, 50,
       Delivered::AllBut1007, true);
    up("junk before replies", {"--junk"}, false, true, "", 50, 50, Delivered::All, false);
    up("slow, near the check's reply time", {"--delay", "130"}, false, true, "", 50, 50,
       Delivered::All, false);
    // The simulator's delay exceeds the check's reply time, so start-up leaves the console
    // offline, yet the command still reads all 50.
    up("slow, near the jobs' reply time", {"--delay", "230"}, false, false, "", 50, 50,
       Delivered::All, false);
    up("keys from the start", {"--keys"}, false, true, "", 50, 50, Delivered::All, false);
    up("keys from the middle", {"--baud", "9600"}, true, true, "", 50, 50, Delivered::All, false);
    // Hang-up after 20 requests: at least one request went out and only part of the table may
    // change.
    up("hang-up in the middle", {"--hangup-after", "20"}, false, true, "", 1, 50, Delivered::Some,
       true);
    up("hang-up at once", {"--hangup-after", "0"}, false, false, kNoAnswer, 0, 0, Delivered::None,
       false);

    // Download: the table never changes; key operation stops the writing.
    const auto down = [](const char *name, const QStringList &o, bool mid, bool online,
                         const QString &msg, int minP, int maxP, bool err, bool notice) {
        // Download rows always expect the table unchanged; what reached the converter is checked
        // in its memory instead.
        QTest::newRow(qPrintable(QStringLiteral("download, ") + QLatin1String(name)))
            << o << mid << Command::Download << online << msg << minP << maxP << Delivered::None
            << err << notice;
    };
    down("silent", {"--silent"}, false, false, kNoAnswer, 0, 0, false, false);
    down("ESC to the model query", {"--esc-model"}, false, true, "", 50, 50, false, false);
    down("item refused", {"--refuse", "1007"}, false, true, "", 50, 50, false, false);
    // A dropped write shows the communication error though all 50 requests were sent.
    down("item dropped", {"--drop", "1007"}, false, true, "", 50, 50, true, false);
    down("wrong BCC", {"--bad-bcc"}, false, false, kNoAnswer, 0, 0, false, false);
    // The converter stores X7; only its acknowledgement is spoiled.
    down("write reply spoiled", {"--spoil-bcc", "1007:write"}, false, true, "", 50, 50, true,
         false);
    down("read reply spoiled", {"--spoil-bcc", "1007:read"}, false, true, "", 50, 50, false, false);
    down("both replies spoiled", {"--spoil-bcc", "1007"}, false, true, "", 50, 50, true, false);
    down("junk before replies", {"--junk"}, false, true, "", 50, 50, false, false);
    down("slow, near the check's reply time", {"--delay", "130"}, false, true, "", 50, 50, false,
         false);
    down("slow, near the jobs' reply time", {"--delay", "230"}, false, false, "", 50, 50, false,
         false);
    // Keys from the start stop the download before any point request and show the key notice
    // instead of a box.
    down("keys from the start", {"--keys"}, false, true, "", 0, 0, false, true);
    // Keys are turned on at progress 2, so at least 2 and at most 49 writes go out and the box
    // starts with the key text.
    down("keys from the middle", {"--baud", "9600"}, true, true, kKeys, 2, 49, false, false);
    // At most 49: the hang-up always leaves at least one item unsent.
    down("hang-up in the middle", {"--hangup-after", "20"}, false, true, "", 1, 49, true, false);
    down("hang-up at once", {"--hangup-after", "0"}, false, false, kNoAnswer, 0, 0, false, false);
}

// Starts the simulator with the row's options, checks start-up, puts values in the table that
// differ from the converter's, runs the command, then checks boxes, notices, request counts, the
// table and, for a download, the simulator's memory.
void tst_fault_matrix::matrix()
{
    QFETCH(QStringList, options);
    QFETCH(bool, keysMidway);
    QFETCH(Command, command);
    QFETCH(bool, onlineAfterStart);
    QFETCH(QString, message);
    QFETCH(int, minPoints);
    QFETCH(int, maxPoints);
    QFETCH(Delivered, delivered);
    QFETCH(bool, commError);
    QFETCH(bool, keyNotice);

    SimConsole c;
    QVERIFY2(c.startSim(options), qPrintable(c.sim.errorString()));
    MainDisp &w = c.startWindow();
    // Before any command every table value is still 0, whatever the fault.
    QCOMPARE(w.session().isOnline(), onlineAfterStart);
    QVERIFY(c.commandSetEnabled());
    for (int k = 1; k <= 50; ++k)
        QCOMPARE(w.pointTable().value(k), qint16(0));

    // Upload: values the converter has never held, so an invented value cannot pass for a
    // delivered one. Download: values it accepts and does not hold yet.
    const auto initial = c.sim.dump();
    QVERIFY(initial);
    for (int k = 1; k <= 50; ++k)
        w.points().setValue(k, command == Command::Download
                                   ? qint16(initial->values[std::size_t(k - 1)] % 1000 + 7)
                                   : qint16(-7000 - k));
    w.SelectDispItem();
    // The snapshot is taken after SelectDispItem, so it is what the table holds when the command
    // starts.
    const PointTable before = w.pointTable();

    if (command != Command::StartUp) {
        // Polls every 5 ms and, once a job runs and the progress bar reads at least 2, turns key
        // operation on a single time, stopping it part-way.
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, &watch, [&] {
            if ((w.session().activity() == ConverterSession::Activity::Job) &&
                w.ProgressBar1()->value() >= 2) {
                watch.stop();
                c.sim.setKeyOperation(true);
            }
        });
        if (keysMidway)
            watch.start();
        // Answers yes and waits up to 60 seconds for the job to end.
        QVERIFY2(c.runCommand(command == Command::Upload), "the command did not come to an end");
    }

    QVERIFY(c.commandSetEnabled());
    const int points = c.pointBodies().size();
    // A job that reached its items and left some undone ends with a report of what it did.
    const QRegularExpression counted(
        QStringLiteral("^(\\d+) of 50 values were (read|confirmed written)"),
        QRegularExpression::MultilineOption);
    // Only the last box is searched; with no box the match is empty and the count -1.
    const QRegularExpressionMatch report = c.prompter.shown.isEmpty()
                                               ? QRegularExpressionMatch()
                                               : counted.match(c.prompter.shown.last().text);
    const int reportedDone = report.hasMatch() ? report.captured(1).toInt() : -1;
    // Keys operated during a download: one box says both the keys and how many values are now
    // written, and never calls the keys a refusal.
    const bool keysStoppedDownload = keysMidway && command == Command::Download;
    const bool oneBox = keysStoppedDownload && report.hasMatch();
    if (keysStoppedDownload) {
        QVERIFY(oneBox);
        QVERIFY2(!c.prompter.shown.last().text.contains(QLatin1String("refused")),
                 qPrintable(c.prompter.shown.last().text));
    }
    // For a command: one box always, one more for the message, and a report box unless the report
    // shares the keys box; e.g. a mid-way download stop gives 1 + 1 + 0 = 2.
    QCOMPARE(c.prompter.shown.size(),
             command == Command::StartUp
                 ? 0
                 : 1 + (message.isEmpty() ? 0 : 1) + (report.hasMatch() && !oneBox ? 1 : 0));
    // The message, and after it the device tried when the port did not open.
    if (!message.isEmpty())
        QVERIFY2(c.prompter.shown.at(1).text.startsWith(message),
                 qPrintable(c.prompter.shown.at(1).text));
    // The message goes with the number of point requests so a failure shows it.
    QVERIFY2(points >= minPoints && points <= maxPoints, qPrintable(QString::number(points)));
    QCOMPARE(w.Text_readmsg2()->isVisible(), commError);
    QCOMPARE(w.Text_readmsg3()->isVisible(), keyNotice);
    // Frame4 must be hidden in every cell.
    QVERIFY(!w.Frame4()->isVisible());

    // Every cell shows its table value, and a value only changes to what the converter holds.
    QVERIFY(initial);
    int changed = 0;
    for (int k = 1; k <= 50; ++k) {
        // The shown text always matches the table's own formatting of the value.
        QCOMPARE(w.Frame1()->cellText(k), w.pointTable().FormatPointValue(k));
        const qint16 now = w.pointTable().value(k);
        const qint16 converter = initial->values[std::size_t(k - 1)];
        const bool item1007 = k == 7;
        switch (delivered) {
        case Delivered::None:
            QCOMPARE(now, before.value(k));
            break;
        case Delivered::All:
            QCOMPARE(now, converter);
            break;
        case Delivered::AllBut1007:
            QCOMPARE(now, item1007 ? before.value(k) : converter);
            break;
        case Delivered::Some:
            // A partial job: each item either kept its value or took the converter's.
            QVERIFY(now == before.value(k) || now == converter);
            break;
        }
        changed += now != before.value(k);
    }
    // Some rows also need at least one item changed and at least one kept.
    if (delivered == Delivered::Some)
        QVERIFY(changed > 0 && changed < 50);

    if (command == Command::Upload) {
        // What the report calls read is exactly what changed; no report when all 50 came.
        QCOMPARE(reportedDone < 0 ? 50 : reportedDone, points == 0 ? 50 : changed);
        // A report shows exactly when requests went out and not all values arrived.
        QCOMPARE(report.hasMatch(), points > 0 && changed < 50);
        // An item is marked unconfirmed exactly when a report showed and the item kept its old
        // value.
        for (int k = 1; k <= 50; ++k)
            QCOMPARE(w.points().isUnconfirmed(k),
                     report.hasMatch() && w.pointTable().value(k) == before.value(k));
    }
    if (command == Command::Download) {
        // What the report calls written is in the converter, what it calls not written is not;
        // a write without a valid reply may be either. Nothing else changed.
        const auto after = c.sim.dump();
        QVERIFY(after);
        const QString text = report.hasMatch() ? c.prompter.shown.last().text : QString();
        // The items the report lists under each heading; with no report both lists are empty.
        const QList<int> notConfirmed = ReportGroups::itemsUnder(text, "Not confirmed:");
        const QList<int> notWritten = ReportGroups::itemsUnder(text, "Not written:");
        int confirmed = 0;
        for (int k = 1; k <= 50; ++k) {
            const qint16 held = after->values[std::size_t(k - 1)];
            const qint16 old = initial->values[std::size_t(k - 1)];
            // Each converter value is either its old one or the one the console sent, never a
            // third.
            QVERIFY(held == before.value(k) || held == old);
            // With no request sent the converter must be unchanged.
            if (points == 0) {
                QCOMPARE(held, old);
            } else if (notWritten.contains(k)) {
                QVERIFY2(held == old, qPrintable(QString::number(k) + "\n" + text));
            } else if (!notConfirmed.contains(k)) {
                QVERIFY2(held == before.value(k), qPrintable(QString::number(k) + "\n" + text));
                ++confirmed;
            }
        }
        // The report's written count equals the confirmed items; with no report all 50 must be
        // confirmed.
        QCOMPARE(reportedDone < 0 ? 50 : reportedDone, points == 0 ? 50 : confirmed);
        QCOMPARE(report.hasMatch(), points > 0 && confirmed < 50);
    }
}

QTEST_MAIN(tst_fault_matrix)
#include "tst_fault_matrix.moc"

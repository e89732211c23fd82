#include "session/CommandTransaction.h"
#include "session/LNZCom.h"
#include "wire/LinkFrame.h"
#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
// Generous, so a loaded machine cannot turn a good exchange into a time-out.
constexpr int kRoomyReplyTime = 2000;
const QString kAckWritten = QStringLiteral("\x06  \x03");

struct Command {
    QString commod;
    QString commNo;
    QString commData;
};

QString send(CommObject &com, const Command &command)
{
    QString stAdr = QStringLiteral(" ");
    QString subAdr;
    QString commod = command.commod;
    QString commNo = command.commNo;
    QString commData = command.commData;
    qint16 retn = 3;
    return CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, commData, retn);
}

const Command kReadX1{"03", "1001", ""};
const Command kReadX2{"03", "1002", ""};
const Command kEnable{"06", "0000", "4827"};
const Command kKeyProbe{"06", "0070", "0001"};

std::unique_ptr<LNZCom> openedOn(const SimProcess &sim, int replyTime = kRoomyReplyTime)
{
    auto com = std::make_unique<LNZCom>();
    com->setPortName(sim.linkPath());
    com->setTimingValue(replyTime);
    com->setOpenOption(true);
    return com->OpenPort() ? std::move(com) : nullptr;
}

QString hexField(qint16 value) { return LinkFrame::hexValue(value); }
}  // namespace

// LNZCom against the converter simulator on a real pseudo-terminal.
class tst_lnzcom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replyField_data();
    void replyField();
    void openAndClose();
    void missingDeviceDoesNotOpen();
    void heldPortFreedByReleasingItsObject();
    void resolverMapsPortName();
    void readsPointsByteForByte();
    void writeNeedsEnablingFirst();
    void keyOperationRefusesWithFive();
    void modelQueryAndEscape();
    void silenceKeepsEventLoopRunning();
    void wrongBccIsNoReply();
    void junkBeforeReplyIsTolerated();
    void refusedAndDroppedItems();
    void hangUpInTheMiddle();
    void reentrantTransactRefused();
    void reentrantCallKeepsPartialReply();
    void cutReplyIsNoReply();
    void closePortEndsWait();
    void destroyedDuringWait();
    void prepareFirstDiscardsLateReply();
    void lateReplyOfOtherShapeIsNotTheAnswer();
    void lateReadReplyIsNotTheNextItem();
    void malformedFieldsSendNothing();
    void traceOnSerialCategory();
};

void tst_lnzcom::replyField_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("field");
    QTest::newRow("value") << "\x06  FF9C\x03" << 1 << "FF9C";
    QTest::newRow("model") << "\x06  0594\x03" << 1 << "0594";
    QTest::newRow("write accepted") << "\x06  \x03" << 1 << "";
    QTest::newRow("refused") << "\x15 5\x03" << 1 << "";
    QTest::newRow("escape") << "\x1b  \x03" << 1 << "";
    QTest::newRow("empty") << "" << 1 << "";
    QTest::newRow("position 2") << "\x06  FF9C\x03" << 2 << "";
    QTest::newRow("position 0") << "\x06  FF9C\x03" << 0 << "";
}

void tst_lnzcom::replyField()
{
    QFETCH(QString, reply);
    QFETCH(int, position);
    QFETCH(QString, field);
    LNZCom com;
    QCOMPARE(com.ReplyField(reply, position), field);
}

void tst_lnzcom::openAndClose()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    LNZCom com;
    com.ClosePort();  // harmless on a closed port
    com.setPortName(sim.linkPath());
    com.setTimingValue(kRoomyReplyTime);
    com.setOpenOption(true);  // a pseudo-terminal has no modem lines: still usable
    QVERIFY(com.OpenPort());
    QVERIFY(com.OpenPort());  // already open
    QCOMPARE(send(com, kReadX1).left(1), QStringLiteral("\x06"));
    com.ClosePort();
    com.ClosePort();
    QVERIFY(!com.isOpen());
    QVERIFY(send(com, kReadX1).isEmpty());
    // The simulator outlives the console closing and reopening its port.
    QVERIFY(com.OpenPort());
    QCOMPARE(send(com, kReadX2).left(1), QStringLiteral("\x06"));
    QCOMPARE(sim.receivedFrames().size(), 2);
}

void tst_lnzcom::missingDeviceDoesNotOpen()
{
    QTemporaryDir dir;
    LNZCom com;
    com.setPortName(dir.filePath(QStringLiteral("no-such-port")));
    QVERIFY(!com.OpenPort());
    QVERIFY(!com.isOpen());
    QVERIFY(send(com, kReadX1).isEmpty());
}

void tst_lnzcom::heldPortFreedByReleasingItsObject()
{
    // A bring-up on a new object must come after the old one is released (or closed).
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto holder = openedOn(sim);
    QVERIFY(holder);
    LNZCom next;
    next.setPortName(sim.linkPath());
    next.setTimingValue(kRoomyReplyTime);
    next.ClosePort();
    QVERIFY(!next.OpenPort());
    holder.reset();
    QVERIFY(next.OpenPort());
    QCOMPARE(send(next, kReadX1).left(1), QStringLiteral("\x06"));
}

void tst_lnzcom::resolverMapsPortName()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QStringList asked;
    LNZCom com([&](const QString &portName) {
        asked << portName;
        return portName == QLatin1String("COM3") ? sim.linkPath() : QString();
    });
    com.setPortName(QStringLiteral("COM2"));
    QVERIFY(!com.OpenPort());
    com.setPortName(QStringLiteral("COM3"));
    QVERIFY(com.OpenPort());
    QCOMPARE(asked, (QStringList{"COM2", "COM3"}));
}

void tst_lnzcom::readsPointsByteForByte()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    QString reply = send(*com, kReadX1);
    QCOMPARE(reply, QStringLiteral("\x06  ") + hexField(state->values[0]) + QChar(0x03));
    QCOMPARE(com->ReplyField(reply, 1), hexField(state->values[0]));
    reply = send(*com, {"03", "1119", ""});
    QCOMPARE(com->ReplyField(reply, 1), hexField(state->values[49]));
    const QList<QByteArray> frames = sim.receivedFrames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0), QByteArray::fromHex("02 20 20 20 31 30 30 31 03 32 33"));
}

void tst_lnzcom::writeNeedsEnablingFirst()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const Command writeX1{"06", "1001", "FF9C"};
    QCOMPARE(send(*com, writeX1), QStringLiteral("\x15 6\x03"));
    QCOMPARE(send(*com, kEnable), kAckWritten);
    QCOMPARE(send(*com, writeX1), kAckWritten);
    QCOMPARE(send(*com, kReadX1), QStringLiteral("\x06  FF9C\x03"));
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->writesEnabled);
    QCOMPARE(state->values[0], qint16(-100));
    QCOMPARE(sim.receivedFrames().at(1),
             QByteArray::fromHex("02 20 20 50 30 30 30 30 34 38 32 37 03 35 41"));
    QCOMPARE(sim.receivedFrames().at(2),
             QByteArray::fromHex("02 20 20 50 31 30 30 31 46 46 39 43 03 32 39"));
}

void tst_lnzcom::keyOperationRefusesWithFive()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QVERIFY(sim.setKeyOperation(true));
    const QString refused = send(*com, kKeyProbe);
    QCOMPARE(refused.at(0), QChar(0x15));
    QCOMPARE(refused.at(2), QLatin1Char('5'));
    QCOMPARE(send(*com, kReadX1).left(1), QStringLiteral("\x06"));  // reads still answered
    QVERIFY(sim.setKeyOperation(false));
    QCOMPARE(send(*com, kKeyProbe), kAckWritten);
}

void tst_lnzcom::modelQueryAndEscape()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--model", "1234"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QString reply = send(*com, {"a", "0030", ""});
    QCOMPARE(LinkFrame::valueFromHex(com->ReplyField(reply, 1)), std::optional<qint16>(1234));

    SimProcess escaping;
    QVERIFY2(escaping.start({"--esc-model"}), qPrintable(escaping.errorString()));
    auto other = openedOn(escaping);
    QVERIFY(other);
    reply = send(*other, {"a", "0030", ""});
    QCOMPARE(reply, QStringLiteral("\x1b  \x03"));
    QVERIFY(other->ReplyField(reply, 1).isEmpty());
}

void tst_lnzcom::silenceKeepsEventLoopRunning()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    constexpr int kReplyTime = 200;
    auto com = openedOn(sim, kReplyTime);
    QVERIFY(com);

    QTimer heartbeat;
    heartbeat.setInterval(5ms);
    heartbeat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    int beats = 0;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, sinceBeat.restart());
        ++beats;
    });
    heartbeat.start();
    sinceBeat.start();
    QElapsedTimer exchange;
    exchange.start();
    const QString reply = send(*com, kReadX1);
    const qint64 waited = exchange.elapsed();
    longestGap = qMax(longestGap, sinceBeat.elapsed());
    heartbeat.stop();

    QVERIFY(reply.isEmpty());
    QVERIFY2(waited >= kReplyTime, qPrintable(QString::number(waited)));
    QVERIFY2(beats > 0, "no timer ran during the exchange");
    QVERIFY2(longestGap < 100, qPrintable(QStringLiteral("longest gap %1 ms").arg(longestGap)));
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::wrongBccIsNoReply()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--bad-bcc"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QVERIFY(send(*com, kReadX1).isEmpty());
    QVERIFY(send(*com, kEnable).isEmpty());
    const auto exchanges = sim.exchanges();
    QCOMPARE(exchanges.size(), 2);
    QCOMPARE(exchanges.at(0).verdict, QStringLiteral("ack"));  // it did answer, wrongly
    QVERIFY(com->isOpen());
}

void tst_lnzcom::junkBeforeReplyIsTolerated()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--junk", "--keys"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    QCOMPARE(send(*com, kReadX2),
             QStringLiteral("\x06  ") + hexField(state->values[1]) + QChar(0x03));
    QCOMPARE(send(*com, kKeyProbe), QStringLiteral("\x15 5\x03"));
    QVERIFY(sim.exchanges().at(0).reply.startsWith(QByteArray::fromHex("FF 00")));
}

void tst_lnzcom::refusedAndDroppedItems()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--refuse", "1002:4", "--refuse", "1003", "--drop", "1004"}),
             qPrintable(sim.errorString()));
    auto com = openedOn(sim, 300);
    QVERIFY(com);
    QCOMPARE(send(*com, kReadX2), QStringLiteral("\x15 4\x03"));
    QCOMPARE(send(*com, {"03", "1003", ""}), QStringLiteral("\x15 3\x03"));
    QVERIFY(send(*com, {"03", "1004", ""}).isEmpty());
    QCOMPARE(send(*com, kReadX1).left(1), QStringLiteral("\x06"));  // the next one is unaffected
}

void tst_lnzcom::hangUpInTheMiddle()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--hangup-after", "1"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000);
    QVERIFY(com);
    QCOMPARE(send(*com, kReadX1).left(1), QStringLiteral("\x06"));
    QElapsedTimer exchange;
    exchange.start();
    QVERIFY(send(*com, kReadX2).isEmpty());
    QVERIFY(sim.hungUp());
    // The port error ended the wait instead of the reply time.
    QVERIFY2(exchange.elapsed() < 4000, qPrintable(QString::number(exchange.elapsed())));
    QVERIFY(send(*com, kReadX1).isEmpty());
    QVERIFY(!com->OpenPort());
    QVERIFY(send(*com, kReadX1).isEmpty());
}

void tst_lnzcom::reentrantTransactRefused()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--delay", "150"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QString inner = QStringLiteral("not run");
    bool busyInside = false;
    QTimer::singleShot(20ms, this, [&] {
        busyInside = com->isBusy();
        inner = send(*com, kReadX2);  // prepares too: must not disturb the waiting exchange
    });
    const auto state = sim.dump();
    QVERIFY(state);
    const QString outer = send(*com, kReadX1);
    QVERIFY(busyInside);
    QVERIFY(inner.isEmpty());
    QCOMPARE(outer, QStringLiteral("\x06  ") + hexField(state->values[0]) + QChar(0x03));
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::reentrantCallKeepsPartialReply()
{
    // Half the reply is in when the timer fires; the refused inner call must not throw it away.
    SimProcess sim;
    QVERIFY2(sim.start({"--split-reply", "1000"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000);
    QVERIFY(com);
    QString inner = QStringLiteral("not run");
    QTimer::singleShot(200ms, this, [&] { inner = send(*com, kReadX2); });
    const QString outer = send(*com, kEnable);
    QVERIFY(inner.isEmpty());
    QCOMPARE(outer, kAckWritten);
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::cutReplyIsNoReply()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--split-reply", "1000"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 200);
    QVERIFY(com);
    QVERIFY(send(*com, kReadX1).isEmpty());
    QCOMPARE(sim.exchanges().at(0).verdict, QStringLiteral("ack"));
}

void tst_lnzcom::closePortEndsWait()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000);
    QVERIFY(com);
    QTimer::singleShot(20ms, this, [&] { com->ClosePort(); });
    QElapsedTimer exchange;
    exchange.start();
    QVERIFY(send(*com, kReadX1).isEmpty());
    QVERIFY2(exchange.elapsed() < 4000, qPrintable(QString::number(exchange.elapsed())));
    QVERIFY(!com->isOpen());
    QVERIFY(!com->isBusy());
}

void tst_lnzcom::destroyedDuringWait()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000);
    QVERIFY(com);
    LNZCom *raw = com.get();
    QTimer::singleShot(20ms, this, [&] { com.reset(); });
    QString stAdr = QStringLiteral(" "), subAdr = QStringLiteral(" "), commod = QStringLiteral(" "),
            commNo = QStringLiteral("1001"), data;
    qint16 retn = 3;
    QElapsedTimer exchange;
    exchange.start();
    QVERIFY(raw->Transact(stAdr, subAdr, commod, commNo, data, retn).isEmpty());
    QVERIFY(!com);
    QVERIFY2(exchange.elapsed() < 4000, qPrintable(QString::number(exchange.elapsed())));
}

void tst_lnzcom::prepareFirstDiscardsLateReply()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--delay", "150"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 30);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->values[0] != state->values[1]);
    QVERIFY(send(*com, kReadX1).isEmpty());  // gave up before the reply came
    QTRY_COMPARE_WITH_TIMEOUT(sim.exchanges().size(), 1, 5000);
    QTest::qWait(400);  // the late reply to X1 is now waiting in the port
    com->setTimingValue(kRoomyReplyTime);
    const QString reply = send(*com, kReadX2);
    QCOMPARE(com->ReplyField(const_cast<QString &>(reply), 1), hexField(state->values[1]));
}

// The late reply arrives after the next request has gone out, so PrepareFirst cannot catch it:
// a read's answer (with data) must not be taken for a write's, nor the other way round.
void tst_lnzcom::lateReplyOfOtherShapeIsNotTheAnswer()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--delay", "260"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 200);
    QVERIFY(com);
    QVERIFY(send(*com, kReadX1).isEmpty());  // given up at 200 ms; the reply comes at 260 ms
    com->setTimingValue(600);
    QCOMPARE(send(*com, kEnable), kAckWritten);
    // And a write's late ACK is not a read's answer.
    com->setTimingValue(200);
    QVERIFY(send(*com, kEnable).isEmpty());
    com->setTimingValue(600);
    const auto state = sim.dump();
    QVERIFY(state);
    QString reply = send(*com, kReadX2);
    QCOMPARE(com->ReplyField(reply, 1), hexField(state->values[1]));
}

// Two reads in a row: the first answered too late. Its value must not pass for the second's.
void tst_lnzcom::lateReadReplyIsNotTheNextItem()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--delay", "260"}), qPrintable(sim.errorString()));
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->values[0] != state->values[1]);
    auto com = openedOn(sim, 200);
    QVERIFY(com);
    QVERIFY(send(*com, kReadX1).isEmpty());
    com->setTimingValue(600);
    QString reply = send(*com, kReadX2);
    QCOMPARE(com->ReplyField(reply, 1), hexField(state->values[1]));
}

void tst_lnzcom::malformedFieldsSendNothing()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QVERIFY(send(*com, {"06", "1001", "ff9c"}).isEmpty());
    QVERIFY(send(*com, {"03", "10", ""}).isEmpty());
    QVERIFY(sim.receivedFrames().isEmpty());
}

namespace {
QStringList g_traced;
void collectTrace(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("kurvix.serial"))
        g_traced << message;
}
}  // namespace

void tst_lnzcom::traceOnSerialCategory()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    QVERIFY(!lcSerial().isDebugEnabled());  // off unless asked for
    QLoggingCategory::setFilterRules(QStringLiteral("kurvix.serial.debug=true"));
    g_traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectTrace);
    send(*com, kReadX1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(g_traced.size() >= 2, qPrintable(g_traced.join('\n')));
    QVERIFY(g_traced.at(0).contains(QStringLiteral("02 20 20 20 31 30 30 31 03 32 33")));
    QVERIFY(g_traced.last().contains(QStringLiteral("ok")));
    QVERIFY(g_traced.last().contains(QStringLiteral("ms")));
}

QTEST_GUILESS_MAIN(tst_lnzcom)
#include "tst_lnzcom.moc"

/*
 * Runs LNZCom against a converter simulator on a real pseudo-terminal and checks how each exchange
 * ends: the single replied() signal it gets, when that signal arrives, and what the simulator
 * actually saw. The helpers open an object on a SimProcess link path and run one exchange the way
 * the console does, in this order: discardUnread, then resetReplyAssembly, then Transact, then
 * waiting on a QSignalSpy. SimProcess options such as silent, delay, split-reply, bad-bcc,
 * hang-up, refuse and drop shape the simulated answers. Its dump(), receivedFrames() and
 * exchanges() let a test compare the reported reply with the simulator's own state. Further cases
 * cover port ownership, port-name resolution, the serial trace category and the low-latency
 * request made at opening.
 */
#include "platform/MessageCatalogue.h"
#include "session/DriverSerialLatency.h"
#include "session/LNZCom.h"
#include "support/FakeSerialLatency.h"
#include "support/SimProcess.h"
#include "wire/LinkFrame.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// Registers the command and failure types with the meta-type system, so the data tables can use
// them as columns and QFETCH can read them back.
Q_DECLARE_METATYPE(LinkCommand)
Q_DECLARE_METATYPE(LinkReply::Failure)

namespace {
// Generous, so a loaded machine cannot turn a good exchange into a time-out.
constexpr std::chrono::milliseconds kRoomyReplyTime{2000};
// How long a test waits for replied() before it gives up on the object.
constexpr int kWaitLimit = 15000;
// The whole reply text of an accepted write. Its first field is empty, as the "write accepted" row
// of replyField_data shows.
const QString kAckWritten = QStringLiteral("\x06  \x03");

// Fixed requests shared by the tests. The assertions pair kReadX1 with the simulator's values[0]
// and kReadX2 with values[1].
const LinkCommand kReadX1 = LinkCommand::read(0x1001);
const LinkCommand kReadX2 = LinkCommand::read(0x1002);
// The write that has to come before other writes. writeNeedsEnablingFirst shows that until it is
// sent, the simulator refuses a write with code 6.
const LinkCommand kEnable = LinkCommand::write(0x0000, 0x4827);
// Write used to probe key operation. It is refused with code 5 while the simulator's key operation
// is set, and accepted once it is cleared.
const LinkCommand kKeyProbe = LinkCommand::write(0x0070, 0x0001);
const LinkCommand kModelQuery = LinkCommand::modelQuery(0x0030);
// No kind of this link: encode() refuses it.
const LinkCommand kUnsendable{LinkCommand::Kind(99), 0x1001, 0};

// Returns the LinkReply carried as the first argument of the index-th captured replied() emission.
// index must be below spy.size().
LinkReply replyAt(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<LinkReply>();
}

// One exchange as the console runs it; waits for its replied() by running the event loop.
LinkReply exchange(LNZCom &com, const LinkCommand &command, int timeoutMs = kWaitLimit)
{
    // The spy is attached before Transact so that an answer is caught whenever it comes. spy.wait
    // then runs the event loop, which is where replied() is expected to arrive.
    QSignalSpy spy(&com, &CommObject::replied);
    // Drops unread port input and any half-built reply left by an earlier exchange, so that a late
    // answer is not taken for this one.
    com.discardUnread();
    com.resetReplyAssembly();
    com.Transact(command);
    // On a time-out the test is marked failed, but a recognisable placeholder reply is still
    // returned. Callers that compare fields then get a readable mismatch instead of indexing an
    // empty spy.
    if (!spy.wait(timeoutMs)) {
        QTest::qFail("replied() did not come", __FILE__, __LINE__);
        LinkReply none;
        none.text = QStringLiteral("<replied() did not come>");
        return none;
    }
    return replyAt(spy, 0);
}

// Returns an object opened on the simulator's link with the given reply time, or null when
// OpenPort fails, so callers can simply QVERIFY the pointer.
std::unique_ptr<LNZCom> openedOn(const SimProcess &sim,
                                 std::chrono::milliseconds replyTime = kRoomyReplyTime)
{
    auto com = std::make_unique<LNZCom>();
    com->setPortName(sim.linkPath());
    com->setTimingValue(replyTime);
    com->setOpenOption(true);
    return com->OpenPort() ? std::move(com) : nullptr;
}

// Builds the full accepted-reply text for a read of value, using LinkFrame::hexValue. For example,
// -100 encodes as FF9C (65536 - 100 = 65436), which is the text writeNeedsEnablingFirst reads
// back.
QString ackWithValue(qint16 value)
{
    return QStringLiteral("\x06  ") + LinkFrame::hexValue(value) + QChar(0x03);
}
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
    void silentExchangeDoesNotBlock();
    void wrongBccIsNoReply();
    void junkBeforeReplyIsTolerated();
    void refusedAndDroppedItems();
    void hangUpInTheMiddle();
    void vanishedDeviceIsSaidGone();
    void secondTransactWhileInFlightIsBusy();
    void secondTransactKeepsPartialReply();
    void cutReplyIsNoReply();
    void closePortEndsWait();
    void destroyedDuringWait_data();
    void destroyedDuringWait();
    void destroyedFromItsOwnAnswer_data();
    void destroyedFromItsOwnAnswer();
    void prepareFirstDiscardsLateReply();
    void lateReplyOfOtherShapeIsNotTheAnswer();
    void lateReadReplyIsNotTheNextItem();
    void settleHoldsNextRequestWithoutBlocking();
    void refusedRequestAnsweredLater_data();
    void refusedRequestAnsweredLater();
    void queuedFailureAnswersOnlyItsOwnExchange();
    void repliedNeverInsideTransact_data();
    void repliedNeverInsideTransact();
    void traceOnSerialCategory();
    void lowLatencyAskedAtOpen_data();
    void lowLatencyAskedAtOpen();
    void pseudoTerminalRefusesLowLatency();
};

// Each row pairs a reply text with a 1-based field position. Only position 1 of a value reply
// yields a field. Positions 0 and 2 yield empty, and so do a refusal (its code is not a field), an
// escape and empty text.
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
    QCOMPARE(LinkFrame::replyField(reply, position), field);
    // The decoded reply carries the first field.
    if (position == 1)
        QCOMPARE(LinkReply::decode(reply).field, field);
}

// Opening and closing must be repeatable without harm. A closed object answers NotOpen, and the
// simulator's count of 2 frames proves that the exchange on the closed port never reached it.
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
    QVERIFY(exchange(com, kReadX1).accepted());
    com.ClosePort();
    com.ClosePort();
    QVERIFY(!com.isOpen());
    // The NotOpen answer still arrives through replied(), so exchange() returns normally instead
    // of failing on its time-out.
    QCOMPARE(exchange(com, kReadX1).failure, LinkReply::Failure::NotOpen);
    // The simulator outlives the console closing and reopening its port.
    QVERIFY(com.OpenPort());
    QVERIFY(exchange(com, kReadX2).accepted());
    QCOMPARE(sim.receivedFrames().size(), 2);
}

// A path inside a fresh temporary directory cannot exist, so the open must fail. deviceName still
// reports the requested path, and portError explains the failure.
void tst_lnzcom::missingDeviceDoesNotOpen()
{
    QTemporaryDir dir;
    LNZCom com;
    const QString path = dir.filePath(QStringLiteral("no-such-port"));
    com.setPortName(path);
    QVERIFY(!com.OpenPort());
    QVERIFY(!com.isOpen());
    QCOMPARE(com.deviceName(), path);
    QVERIFY(!com.portError().isEmpty());
    // A failed open leaves the object usable: Transact answers NotOpen and carries no reply text.
    const LinkReply reply = exchange(com, kReadX1);
    QCOMPARE(reply.failure, LinkReply::Failure::NotOpen);
    QVERIFY(reply.text.isEmpty());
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
    // Closing an object that never opened must not affect the port that holder still has open.
    next.ClosePort();
    // holder still owns the link, so a second object cannot open it.
    QVERIFY(!next.OpenPort());
    // Destroying the holder releases the link without any explicit close.
    holder.reset();
    QVERIFY(next.OpenPort());
    QVERIFY(exchange(next, kReadX1).accepted());
}

void tst_lnzcom::resolverMapsPortName()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QStringList asked;
    // The resolver maps a logical port name to a device path. An empty result makes OpenPort fail,
    // as it does for COM2 here.
    LNZCom com([&](const QString &portName) {
        asked << portName;
        return portName == QLatin1String("COM3") ? sim.linkPath() : QString();
    });
    com.setPortName(QStringLiteral("COM2"));
    QVERIFY(!com.OpenPort());
    com.setPortName(QStringLiteral("COM3"));
    QVERIFY(com.OpenPort());
    // The resolver is consulted at each OpenPort, in call order, with the name exactly as it was
    // set.
    QCOMPARE(asked, (QStringList{"COM2", "COM3"}));
    // deviceName reports the resolved path rather than the logical name.
    QCOMPARE(com.deviceName(), sim.linkPath());
}

void tst_lnzcom::readsPointsByteForByte()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    // dump() gives an optional snapshot of the simulator's points. Taking it before the reads
    // means the expected values come from the simulator and not from the link.
    const auto state = sim.dump();
    QVERIFY(state);
    LinkReply reply = exchange(*com, kReadX1);
    QCOMPARE(reply.text, ackWithValue(state->values[0]));
    QCOMPARE(reply.field, LinkFrame::hexValue(state->values[0]));
    // value is the signed 16-bit decoding of the reply field.
    QCOMPARE(reply.value, std::optional<qint16>(state->values[0]));
    // Address 0x1119 is paired with values[49] in the simulator's snapshot.
    reply = exchange(*com, LinkCommand::read(0x1119));
    QCOMPARE(reply.field, LinkFrame::hexValue(state->values[49]));
    QCOMPARE(reply.value, std::optional<qint16>(state->values[49]));
    const QList<QByteArray> frames = sim.receivedFrames();
    QCOMPARE(frames.size(), 2);
    // The exact bytes the simulator received for kReadX1, which pins down how LinkCommand encodes
    // a read.
    QCOMPARE(frames.at(0), QByteArray::fromHex("02 20 20 20 31 30 30 31 03 32 33"));
}

void tst_lnzcom::writeNeedsEnablingFirst()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const LinkCommand writeX1 = LinkCommand::write(0x1001, -100);
    // Before kEnable the simulator refuses this write with code 6.
    LinkReply reply = exchange(*com, writeX1);
    QCOMPARE(reply.text, QStringLiteral("\x15 6\x03"));
    QVERIFY(reply.refused());
    QCOMPARE(reply.code, QLatin1Char('6'));
    QCOMPARE(exchange(*com, kEnable).text, kAckWritten);
    reply = exchange(*com, writeX1);
    QCOMPARE(reply.text, kAckWritten);
    QVERIFY(reply.accepted());
    // An accepted write reply carries no value.
    QVERIFY(!reply.value);
    // Reading back returns the written -100 as FF9C, its 16-bit two's-complement form.
    QCOMPARE(exchange(*com, kReadX1).text, QStringLiteral("\x06  FF9C\x03"));
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->writesEnabled);
    QCOMPARE(state->values[0], qint16(-100));
    // Frame 0 is the refused write. Frames 1 and 2 are the enabling write and the accepted write,
    // which pin down the write encoding.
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
    // Changes the simulator's key state while the link stays open. The test needs this call to
    // succeed.
    QVERIFY(sim.setKeyOperation(true));
    const LinkReply refused = exchange(*com, kKeyProbe);
    QCOMPARE(refused.text, QStringLiteral("\x15 5\x03"));
    // keysOperated() recognises the refusal with code 5.
    QVERIFY(refused.keysOperated());
    QVERIFY(exchange(*com, kReadX1).accepted());  // reads still answered
    QVERIFY(sim.setKeyOperation(false));
    const LinkReply released = exchange(*com, kKeyProbe);
    QCOMPARE(released.text, kAckWritten);
    QVERIFY(!released.keysOperated());
}

void tst_lnzcom::modelQueryAndEscape()
{
    SimProcess sim;
    // --model sets the number the simulator returns for a model query. 1234 comes back as
    // reply.value.
    QVERIFY2(sim.start({"--model", "1234"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    LinkReply reply = exchange(*com, kModelQuery);
    QVERIFY(reply.accepted());
    QCOMPARE(reply.value, std::optional<qint16>(1234));
    QCOMPARE(sim.receivedFrames().at(0), QByteArray::fromHex("02 20 20 61 30 30 33 30 03 36 31"));

    SimProcess escaping;
    // --esc-model makes a second simulator answer the model query with its escape reply. That
    // reply decodes to the NotServed verdict, with no field and no value.
    QVERIFY2(escaping.start({"--esc-model"}), qPrintable(escaping.errorString()));
    auto other = openedOn(escaping);
    QVERIFY(other);
    reply = exchange(*other, kModelQuery);
    QCOMPARE(reply.text, QStringLiteral("\x1b  \x03"));
    QCOMPARE(reply.verdict, LinkReply::Verdict::NotServed);
    QVERIFY(reply.field.isEmpty());
    QVERIFY(!reply.value);
}

// Transact returns at once; the time-out comes later while other timers keep running.
void tst_lnzcom::silentExchangeDoesNotBlock()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    // Reply time for this test. Transact must stay under half of it, and the time-out must take at
    // least all of it.
    constexpr auto kReplyTime = 400ms;
    auto com = openedOn(sim, kReplyTime);
    QVERIFY(com);
    QSignalSpy spy(com.get(), &CommObject::replied);

    // A 5 ms heartbeat measures how long the event loop is held up. Any blocking wait inside
    // LNZCom would show up as a long gap between beats.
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
    QElapsedTimer exchangeClock;
    exchangeClock.start();
    com->Transact(kReadX1);
    // Time spent inside Transact alone, checked below against 200 ms, which is half of 400 ms.
    const qint64 inTransact = exchangeClock.elapsed();
    // The object is already busy even though Transact has returned.
    QVERIFY(com->isBusy());
    QVERIFY(spy.wait(kWaitLimit));
    const qint64 waited = exchangeClock.elapsed();
    // Adds the gap since the last beat, so a stall at the very end is counted too.
    longestGap = qMax(longestGap, sinceBeat.elapsed());
    heartbeat.stop();

    QVERIFY2(inTransact < kReplyTime.count() / 2,
             qPrintable(QStringLiteral("Transact took %1 ms").arg(inTransact)));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(replyAt(spy, 0).failure, LinkReply::Failure::TimedOut);
    QVERIFY(!com->isBusy());
    // The time-out must not come early: it must take at least the full 400 ms reply time.
    QVERIFY2(waited >= kReplyTime.count(), qPrintable(QString::number(waited)));
    QVERIFY2(beats > 0, "no timer ran during the exchange");
    // A longest gap under 250 ms means the loop was never held for most of the 400 ms reply time.
    QVERIFY2(longestGap < 250, qPrintable(QStringLiteral("longest gap %1 ms").arg(longestGap)));
    // Only one frame went out, so a time-out does not resend the request.
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::wrongBccIsNoReply()
{
    SimProcess sim;
    // --bad-bcc makes the simulator answer with a wrong check character. The reply is rejected as
    // BadBcc and carries no text.
    QVERIFY2(sim.start({"--bad-bcc"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    LinkReply reply = exchange(*com, kReadX1);
    QCOMPARE(reply.failure, LinkReply::Failure::BadBcc);
    QVERIFY(reply.none());
    QVERIFY(reply.text.isEmpty());
    // A second exchange fails the same way, so a bad check neither closes the port nor spoils the
    // next exchange.
    QCOMPARE(exchange(*com, kEnable).failure, LinkReply::Failure::BadBcc);
    const auto exchanges = sim.exchanges();
    QCOMPARE(exchanges.size(), 2);
    QCOMPARE(exchanges.at(0).verdict, QStringLiteral("ack"));  // it did answer, wrongly
    QVERIFY(com->isOpen());
}

void tst_lnzcom::junkBeforeReplyIsTolerated()
{
    SimProcess sim;
    // --junk makes the simulator send bytes before its reply, which the reader must skip. With
    // --keys the key probe is refused with code 5, the same as under setKeyOperation(true).
    QVERIFY2(sim.start({"--junk", "--keys"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    QCOMPARE(exchange(*com, kReadX2).text, ackWithValue(state->values[1]));
    QCOMPARE(exchange(*com, kKeyProbe).text, QStringLiteral("\x15 5\x03"));
    // Confirms that the first reply really started with the extra bytes.
    QVERIFY(sim.exchanges().at(0).reply.startsWith(QByteArray::fromHex("FF 00")));
}

void tst_lnzcom::refusedAndDroppedItems()
{
    SimProcess sim;
    // --refuse item:code refuses that item with the given code. 1003, given without a code, comes
    // back refused with code 3. --drop leaves 1004 unanswered.
    QVERIFY2(sim.start({"--refuse", "1002:4", "--refuse", "1003", "--drop", "1004"}),
             qPrintable(sim.errorString()));
    auto com = openedOn(sim, 300ms);
    QVERIFY(com);
    QCOMPARE(exchange(*com, kReadX2).text, QStringLiteral("\x15 4\x03"));
    QCOMPARE(exchange(*com, LinkCommand::read(0x1003)).text, QStringLiteral("\x15 3\x03"));
    const LinkReply dropped = exchange(*com, LinkCommand::read(0x1004));
    // A dropped item ends as a time-out after the short 300 ms reply time, with no text.
    QCOMPARE(dropped.failure, LinkReply::Failure::TimedOut);
    QVERIFY(dropped.text.isEmpty());
    QVERIFY(exchange(*com, kReadX1).accepted());  // the next one is unaffected
}

void tst_lnzcom::hangUpInTheMiddle()
{
    SimProcess sim;
    // --hangup-after 1 makes the simulator hang up after its first exchange.
    QVERIFY2(sim.start({"--hangup-after", "1"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000ms);
    QVERIFY(com);
    QVERIFY(exchange(*com, kReadX1).accepted());
    QElapsedTimer clock;
    clock.start();
    const LinkReply lost = exchange(*com, kReadX2);
    // Depending on when the hang-up is noticed, the second exchange may end as PortLost or as
    // TimedOut.
    QVERIFY2(lost.failure == LinkReply::Failure::PortLost ||
                 lost.failure == LinkReply::Failure::TimedOut,
             qPrintable(lost.describe()));
    QVERIFY(sim.hungUp());
    // The port error ended the wait instead of the reply time.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    // Later exchanges fail quickly too.
    clock.restart();
    // After the hang-up, exchanges end without a reply, the vanished link cannot be reopened, and
    // none of this waits out the 5000 ms reply time.
    QVERIFY(exchange(*com, kReadX1).none());
    QVERIFY(!com->OpenPort());
    QVERIFY(exchange(*com, kReadX1).none());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
}

// A device that hangs up is said to be gone, not with the system's left-over text of some earlier
// call ("Inappropriate ioctl for device").
void tst_lnzcom::vanishedDeviceIsSaidGone()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--hangup-after", "1"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000ms);
    QVERIFY(com);
    QVERIFY(exchange(*com, kReadX1).accepted());
    QCOMPARE(com->portError(), QString());
    exchange(*com, kReadX2);
    QVERIFY(sim.hungUp());
    // QTRY_COMPARE lets the event loop deliver the hang-up before portError is compared with the
    // catalogue text for DeviceGone.
    QTRY_COMPARE(com->portError(), MessageCatalogue::text(MessageId::DeviceGone));
    // Noticing the hang-up also leaves the object closed.
    QVERIFY(!com->isOpen());
}

void tst_lnzcom::secondTransactWhileInFlightIsBusy()
{
    SimProcess sim;
    // --delay 150 holds each answer for 150 ms, so the 20 ms single-shot lands while the first
    // exchange is still in flight.
    QVERIFY2(sim.start({"--delay", "150"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    QSignalSpy spy(com.get(), &CommObject::replied);
    bool busyInside = false;
    QTimer::singleShot(20ms, this, [&] {
        busyInside = com->isBusy();
        // Prepares too: must not disturb the exchange in flight.
        com->discardUnread();
        com->resetReplyAssembly();
        com->Transact(kReadX2);
    });
    com->discardUnread();
    com->resetReplyAssembly();
    com->Transact(kReadX1);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, kWaitLimit);
    QVERIFY(busyInside);
    // The refused second call is answered first, with Busy and no text. The first exchange then
    // completes with X1's value.
    QCOMPARE(replyAt(spy, 0).failure, LinkReply::Failure::Busy);
    QVERIFY(replyAt(spy, 0).text.isEmpty());
    QCOMPARE(replyAt(spy, 1).text, ackWithValue(state->values[0]));
    // The busy call sent nothing to the simulator.
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::secondTransactKeepsPartialReply()
{
    // Half the reply is in when the timer fires; the refused call must not throw it away.
    SimProcess sim;
    // --split-reply sends the reply in two parts. The 200 ms timer fires between them, and the
    // 5000 ms reply time covers the rest.
    QVERIFY2(sim.start({"--split-reply", "1000"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000ms);
    QVERIFY(com);
    QSignalSpy spy(com.get(), &CommObject::replied);
    QTimer::singleShot(200ms, this, [&] {
        com->discardUnread();
        com->resetReplyAssembly();
        com->Transact(kReadX2);
    });
    com->discardUnread();
    com->resetReplyAssembly();
    com->Transact(kEnable);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, kWaitLimit);
    // The busy answer comes first, and the interrupted exchange still completes with the whole
    // reply.
    QCOMPARE(replyAt(spy, 0).failure, LinkReply::Failure::Busy);
    QCOMPARE(replyAt(spy, 1).text, kAckWritten);
    // Only kEnable went out; the busy read was never sent.
    QCOMPARE(sim.receivedFrames().size(), 1);
}

void tst_lnzcom::cutReplyIsNoReply()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--split-reply", "1000"}), qPrintable(sim.errorString()));
    // A 200 ms reply time ends the wait while the split reply is still incomplete. The partial
    // text is discarded and TimedOut is reported, even though the simulator recorded that it
    // answered.
    auto com = openedOn(sim, 200ms);
    QVERIFY(com);
    const LinkReply reply = exchange(*com, kReadX1);
    QCOMPARE(reply.failure, LinkReply::Failure::TimedOut);
    QVERIFY(reply.text.isEmpty());
    QCOMPARE(sim.exchanges().at(0).verdict, QStringLiteral("ack"));
}

void tst_lnzcom::closePortEndsWait()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 5000ms);
    QVERIFY(com);
    QSignalSpy spy(com.get(), &CommObject::replied);
    int answeredInsideClose = -1;
    // Closes the port from a timer while Transact is waiting on the silent simulator.
    QTimer::singleShot(20ms, this, [&] {
        com->ClosePort();
        // Counts the answers given during ClosePort itself. The expected 0 means the PortLost
        // answer is delivered later, from the event loop.
        answeredInsideClose = int(spy.size());
    });
    QElapsedTimer clock;
    clock.start();
    com->Transact(kReadX1);
    QVERIFY(spy.wait(kWaitLimit));
    QCOMPARE(answeredInsideClose, 0);
    QCOMPARE(replyAt(spy, 0).failure, LinkReply::Failure::PortLost);
    // Closing ends the wait well before the 5000 ms reply time.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!com->isOpen());
    QVERIFY(!com->isBusy());
    // Gives any stray later answer 100 ms to arrive before counting.
    QTest::qWait(100);
    QCOMPARE(spy.size(), 1);  // once only
}

void tst_lnzcom::destroyedDuringWait_data()
{
    // The rows destroy the object at three points: while it waits on a silent device, with a
    // NotOpen answer still queued, and with a Busy answer for a second Transact queued.
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("transacts");
    QTest::addColumn<int>("destroyAfterMs");  // -1: at once, before the event loop runs
    QTest::newRow("waiting for the reply") << true << 1 << 20;
    QTest::newRow("not-open answer queued") << false << 1 << -1;
    QTest::newRow("busy answer queued") << true << 2 << -1;
}

void tst_lnzcom::destroyedDuringWait()
{
    QFETCH(bool, open);
    QFETCH(int, transacts);
    QFETCH(int, destroyAfterMs);
    SimProcess sim;
    QVERIFY2(sim.start({"--silent"}), qPrintable(sim.errorString()));
    constexpr auto kReplyTime = 300ms;
    auto com = std::make_unique<LNZCom>();
    com->setPortName(sim.linkPath());
    com->setTimingValue(kReplyTime);
    if (open)
        QVERIFY(com->OpenPort());
    int replies = 0;
    // Counts answers. None may arrive, either before or after the object is gone.
    connect(com.get(), &CommObject::replied, this, [&] { ++replies; });
    QSignalSpy destroyed(com.get(), &QObject::destroyed);
    for (int i = 0; i < transacts; ++i)
        com->Transact(kReadX1);
    // -1 destroys the object straight after Transact, while answers are still queued. Otherwise a
    // timer destroys it in the middle of the wait.
    if (destroyAfterMs < 0)
        com.reset();
    else
        QTimer::singleShot(destroyAfterMs, this, [&] { com.reset(); });
    // Waits until the pointer is empty, which in the timer row happens only once the timer has
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(!com, kWaitLimit);
    QCOMPARE(destroyed.size(), 1);
    // Past the reply time: nothing may come from the object that is gone.
    QTest::qWait(int(3 * kReplyTime.count()));
    QCOMPARE(replies, 0);
}

void tst_lnzcom::destroyedFromItsOwnAnswer_data()
{
    // The rows end the exchange three ways: a queued NotOpen on a closed port, a real reply, and a
    // time-out against a silent simulator.
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("open");
    QTest::addColumn<LinkReply::Failure>("failure");
    QTest::newRow("queued failure") << QStringList{} << false << LinkReply::Failure::NotOpen;
    QTest::newRow("reply") << QStringList{} << true << LinkReply::Failure::None;
    QTest::newRow("time-out") << QStringList{"--silent"} << true << LinkReply::Failure::TimedOut;
}

// The receiver may drop the object from its slot (with deleteLater, as for any sender), whatever
// ended the exchange.
void tst_lnzcom::destroyedFromItsOwnAnswer()
{
    QFETCH(QStringList, simOptions);
    QFETCH(bool, open);
    QFETCH(LinkReply::Failure, failure);
    SimProcess sim;
    QVERIFY2(sim.start(simOptions), qPrintable(sim.errorString()));
    // Created with new because the slot disposes of it with deleteLater. The QPointer below
    // records when it is actually gone.
    auto *com = new LNZCom;
    com->setPortName(sim.linkPath());
    com->setTimingValue(300ms);
    if (open)
        QVERIFY(com->OpenPort());
    QPointer<LNZCom> alive(com);
    QList<LinkReply::Failure> seen;
    connect(com, &CommObject::replied, this, [&](const LinkReply &reply) {
        seen << reply.failure;
        // Closing and then scheduling deletion from inside replied() must not produce a second
        // answer.
        com->ClosePort();
        com->deleteLater();
    });
    com->Transact(kReadX1);
    QTRY_VERIFY_WITH_TIMEOUT(!alive, kWaitLimit);
    QTest::qWait(100);
    // Exactly one answer is seen, carrying the failure listed for the row.
    QCOMPARE(seen, QList<LinkReply::Failure>{failure});
}

void tst_lnzcom::prepareFirstDiscardsLateReply()
{
    SimProcess sim;
    // --delay 150 against a 30 ms reply time: X1 times out, and its answer arrives afterwards.
    QVERIFY2(sim.start({"--delay", "150"}), qPrintable(sim.errorString()));
    auto com = openedOn(sim, 30ms);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    // The two values must differ, or a stale X1 answer could not be told apart from X2's.
    QVERIFY(state->values[0] != state->values[1]);
    // Gave up before the reply came.
    QCOMPARE(exchange(*com, kReadX1).failure, LinkReply::Failure::TimedOut);
    // Waits until the simulator has handled the X1 exchange.
    QTRY_COMPARE_WITH_TIMEOUT(sim.exchanges().size(), 1, 5000);
    QTest::qWait(400);  // the late reply to X1 is now waiting in the port
    // exchange() calls discardUnread first, which must drop the waiting X1 reply so that X2 gets
    // its own value.
    com->setTimingValue(kRoomyReplyTime);
    QCOMPARE(exchange(*com, kReadX2).value, std::optional<qint16>(state->values[1]));
}

// The late reply arrives after the next request has gone out (after the settle time too), so
// neither discardUnread nor settling catches it: a read's answer (with data) must not be taken for
// a write's, nor the other way round.
void tst_lnzcom::lateReplyOfOtherShapeIsNotTheAnswer()
{
    SimProcess sim;
    QVERIFY2(sim.start({"--delay", "500"}), qPrintable(sim.errorString()));
    constexpr auto kShort = 200ms;  // given up at 200 ms; the reply comes at 500 ms
    constexpr auto kLong = 1500ms;
    auto com = openedOn(sim, kShort);
    QVERIFY(com);
    const auto state = sim.dump();
    QVERIFY(state);
    // X1 is given up at 200 ms. Its reply arrives at 500 ms, while kEnable is already waiting with
    // a 1500 ms reply time.
    QCOMPARE(exchange(*com, kReadX1).failure, LinkReply::Failure::TimedOut);
    com->setTimingValue(kLong);
    // The late read reply carries data, so it must not be taken as the write's acceptance. The
    // write's own reply follows it.
    QCOMPARE(exchange(*com, kEnable).text, kAckWritten);
    // And a write's late ACK is not a read's answer.
    com->setTimingValue(kShort);
    // The second round goes the other way: a timed-out write whose late acceptance must not answer
    // the following read.
    QCOMPARE(exchange(*com, kEnable).failure, LinkReply::Failure::TimedOut);
    com->setTimingValue(kLong);
    const LinkReply reply = exchange(*com, kReadX2);
    // X2's full reply with its own value shows that the late write acceptance was passed over.
    QCOMPARE(reply.text, ackWithValue(state->values[1]));
}

// Two reads in a row: the first answered too late. Its value must not pass for the second's.
void tst_lnzcom::lateReadReplyIsNotTheNextItem()
{
    SimProcess sim;
    // A 260 ms delay against a 200 ms reply time: X1's answer lands 60 ms after the wait has
    // ended.
    QVERIFY2(sim.start({"--delay", "260"}), qPrintable(sim.errorString()));
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->values[0] != state->values[1]);
    auto com = openedOn(sim, 200ms);
    QVERIFY(com);
    QCOMPARE(exchange(*com, kReadX1).failure, LinkReply::Failure::TimedOut);
    com->setTimingValue(600ms);
    // X2 must return values[1], not the late X1 value.
    QCOMPARE(exchange(*com, kReadX2).value, std::optional<qint16>(state->values[1]));
}

// After a time-out the next request waits for the rest of one reply time, on a timer: Transact
// itself returns at once.
void tst_lnzcom::settleHoldsNextRequestWithoutBlocking()
{
    SimProcess sim;
    // --delay 1500 against a 1000 ms reply time makes X1 time out, so the next request is held
    // back.
    QVERIFY2(sim.start({"--delay", "1500"}), qPrintable(sim.errorString()));
    const auto state = sim.dump();
    QVERIFY(state);
    QVERIFY(state->values[0] != state->values[1]);
    constexpr auto kReplyTime = 1000ms;
    auto com = openedOn(sim, kReplyTime);
    QVERIFY(com);
    QCOMPARE(exchange(*com, kReadX1).failure, LinkReply::Failure::TimedOut);

    QSignalSpy spy(com.get(), &CommObject::replied);
    // The longer 3000 ms reply time covers both the hold and X2's own 1500 ms delay.
    com->setTimingValue(3000ms);
    QElapsedTimer clock;
    clock.start();
    com->discardUnread();
    com->resetReplyAssembly();
    com->Transact(kReadX2);
    // Transact must return in under 500 ms, half the earlier reply time, even though the request
    // is being held.
    const qint64 inTransact = clock.elapsed();
    QVERIFY2(inTransact < kReplyTime.count() / 2,
             qPrintable(QStringLiteral("Transact took %1 ms").arg(inTransact)));
    QVERIFY(com->isBusy());
    // Held back: only the timed-out request has reached the converter.
    QCOMPARE(sim.receivedFrames().size(), 1);
    QVERIFY(spy.wait(kWaitLimit));
    QCOMPARE(replyAt(spy, 0).value, std::optional<qint16>(state->values[1]));
    // The held request does go out in the end, and its answer carries X2's value.
    QCOMPARE(sim.receivedFrames().size(), 2);
}

void tst_lnzcom::refusedRequestAnsweredLater_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<LinkCommand>("command");
    QTest::addColumn<LinkReply::Failure>("failure");
    // A closed port answers NotOpen. A command with an unknown kind answers Unsendable, even on an
    // open port.
    QTest::newRow("closed port") << false << kReadX1 << LinkReply::Failure::NotOpen;
    QTest::newRow("unsendable request") << true << kUnsendable << LinkReply::Failure::Unsendable;
}

// Nothing malformed and nothing on a closed port leaves the console; the caller learns why later.
void tst_lnzcom::refusedRequestAnsweredLater()
{
    QFETCH(bool, open);
    QFETCH(LinkCommand, command);
    QFETCH(LinkReply::Failure, failure);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(kRoomyReplyTime);
    if (open)
        QVERIFY(com.OpenPort());
    QSignalSpy spy(&com, &CommObject::replied);
    com.Transact(command);
    // No answer comes from inside Transact, yet the object counts as busy until the queued failure
    // is delivered.
    QCOMPARE(spy.size(), 0);
    QVERIFY(com.isBusy());
    QVERIFY(spy.wait(kWaitLimit));
    QCOMPARE(replyAt(spy, 0).failure, failure);
    QVERIFY(replyAt(spy, 0).none());
    QVERIFY(!com.isBusy());
    // Neither kind of refused request reached the simulator.
    QVERIFY(sim.receivedFrames().isEmpty());
    QTest::qWait(100);
    QCOMPARE(spy.size(), 1);
}

// A close while a failure is already queued must not leave a second answer behind for the next
// exchange.
void tst_lnzcom::queuedFailureAnswersOnlyItsOwnExchange()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(kRoomyReplyTime);
    QList<LinkReply> replies;
    connect(&com, &CommObject::replied, this, [&](const LinkReply &reply) {
        replies << reply;
        // Retries from inside the first answer: the port is opened and a second Transact is
        // started while the first answer is being delivered.
        if (replies.size() == 1 && com.OpenPort())
            com.Transact(kReadX1);  // the retry, started from the answer itself
    });
    com.Transact(kReadX1);
    // Closes the never-opened port while the NotOpen answer is still queued. This close must not
    // queue a second answer.
    com.ClosePort();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, kWaitLimit);
    QCOMPARE(replies.at(0).failure, LinkReply::Failure::NotOpen);
    // The second answer is the retry's real reply, not a stale failure.
    QVERIFY2(replies.at(1).accepted(), qPrintable(replies.at(1).describe()));
    QTest::qWait(100);
    // No third answer turns up later.
    QCOMPARE(replies.size(), 2);
}

void tst_lnzcom::repliedNeverInsideTransact_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QList<LinkReply::Failure>>("failures");
    using F = LinkReply::Failure;
    QTest::newRow("not open") << "not open" << QList<F>{F::NotOpen};
    // In the busy row, the second call gets Busy first, and then the first call times out against
    // the silent simulator.
    QTest::newRow("busy") << "busy" << QList<F>{F::Busy, F::TimedOut};
    QTest::newRow("unsendable") << "unsendable" << QList<F>{F::Unsendable};
    QTest::newRow("reply") << "reply" << QList<F>{F::None};
    // In the device gone row, the stopped simulator's hang-up is only seen after Transact, so the
    // answer is PortLost.
    QTest::newRow("device gone") << "device gone" << QList<F>{F::PortLost};
}

void tst_lnzcom::repliedNeverInsideTransact()
{
    QFETCH(QString, situation);
    QFETCH(QList<LinkReply::Failure>, failures);
    SimProcess sim;
    // Only the busy row uses a silent simulator, together with a 300 ms reply time so that its
    // time-out comes soon.
    QVERIFY2(
        sim.start(situation == QLatin1String("busy") ? QStringList{"--silent"} : QStringList{}),
        qPrintable(sim.errorString()));
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(situation == QLatin1String("busy") ? 300ms : kRoomyReplyTime);
    if (situation != QLatin1String("not open"))
        QVERIFY(com.OpenPort());
    if (situation == QLatin1String("device gone")) {
        QVERIFY(exchange(com, kReadX1).accepted());
        sim.stop();  // the event loop has not seen the hang-up yet
    }

    // inTransact is true only while Transact runs, so any answer counted here would have been
    // emitted synchronously.
    bool inTransact = false;
    int answeredInside = 0;
    QList<LinkReply::Failure> seen;
    connect(&com, &CommObject::replied, this, [&](const LinkReply &reply) {
        answeredInside += inTransact ? 1 : 0;
        seen << reply.failure;
    });
    const auto transact = [&](const LinkCommand &command) {
        inTransact = true;
        com.Transact(command);
        inTransact = false;
    };
    transact(situation == QLatin1String("unsendable") ? kUnsendable : kReadX1);
    if (situation == QLatin1String("busy"))
        transact(kReadX2);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), failures.size(), kWaitLimit);
    QCOMPARE(answeredInside, 0);
    // The answers must match the row's list, in the listed order.
    QCOMPARE(seen, failures);
}

namespace {
// Messages of the kurvix.serial category, collected while collectTrace is the installed handler.
// Each test clears the list before use.
QStringList g_traced;
// Keeps messages from that category only and drops all others.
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
    // Tracing is off by default. This is checked before the filter rules switch its debug level
    // on.
    QVERIFY(!lcSerial().isDebugEnabled());  // off unless asked for
    QLoggingCategory::setFilterRules(QStringLiteral("kurvix.serial.debug=true"));
    g_traced.clear();
    // The handler is installed only around the exchange and then restored, and the filter rules
    // are reset, so later tests run with default logging.
    const QtMessageHandler previous = qInstallMessageHandler(collectTrace);
    const LinkReply reply = exchange(*com, kReadX1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(reply.accepted());
    QVERIFY2(g_traced.size() >= 2, qPrintable(g_traced.join('\n')));
    // The first trace line contains the sent frame in spaced hex, the same bytes that
    // readsPointsByteForByte checks.
    QVERIFY(g_traced.at(0).contains(QStringLiteral("02 20 20 20 31 30 30 31 03 32 33")));
    // The last trace line reports the outcome and a duration in ms.
    QVERIFY(g_traced.last().contains(QStringLiteral("ok")));
    QVERIFY(g_traced.last().contains(QStringLiteral("ms")));
}

void tst_lnzcom::lowLatencyAskedAtOpen_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("traced");
    QTest::newRow("driver takes it") << true << "low latency set on";
    QTest::newRow("driver refuses") << false << "low latency not set on";
}

void tst_lnzcom::lowLatencyAskedAtOpen()
{
    QFETCH(bool, granted);
    QFETCH(QString, traced);
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The fake records the handle it is asked about and returns the preset answer: granted, or
    // refused with a reason.
    FakeSerialLatency latency;
    latency.answer = {granted, granted ? QString() : QStringLiteral("Operation not permitted")};
    LNZCom com;
    // Set before OpenPort, because the request is made when the port opens.
    com.setLatencyControl(&latency);
    com.setPortName(sim.linkPath());
    com.setTimingValue(kRoomyReplyTime);
    QLoggingCategory::setFilterRules(QStringLiteral("kurvix.serial.debug=true"));
    g_traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectTrace);
    const bool opened = com.OpenPort();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // Asked once, on the port just opened; the port opens and works either way.
    QVERIFY(opened);
    QCOMPARE(latency.handles.size(), 1);
    // The handle passed is a non-negative descriptor of the newly opened port.
    QVERIFY(latency.handles.first() >= 0);
    const QString trace = g_traced.join(QLatin1Char('\n'));
    // The trace names the outcome followed by the device path, and a refusal also carries the
    // reason.
    QVERIFY2(trace.contains(traced + QLatin1Char(' ') + sim.linkPath()), qPrintable(trace));
    if (!granted)
        QVERIFY2(trace.contains(QStringLiteral("Operation not permitted")), qPrintable(trace));
    QVERIFY(exchange(com, kReadX1).accepted());
    // Both a read and a write succeed, whichever answer the driver gave.
    QVERIFY(exchange(com, kEnable).accepted());
    // Asked again at every opening, not for a port already open.
    QVERIFY(com.OpenPort());
    // Still 1, because OpenPort on a port that is already open does not ask again.
    QCOMPARE(latency.handles.size(), 1);
    com.ClosePort();
    QVERIFY(com.OpenPort());
    // Closing and reopening asks again.
    QCOMPARE(latency.handles.size(), 2);
    QVERIFY(exchange(com, kReadX2).accepted());
}

void tst_lnzcom::pseudoTerminalRefusesLowLatency()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The driver itself, on the simulator's pseudo-terminal: it has no such flag.
    QSerialPort port(sim.linkPath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    DriverSerialLatency driver;
    // DriverSerialLatency is asked directly with the pseudo-terminal's handle. Its refusal reason
    // is kept to compare with LNZCom's trace below.
    const SerialLatency::Answer answer = driver.requestLow(port.handle());
    QVERIFY(!answer.granted);
    QVERIFY(!answer.why.isEmpty());
    port.close();

    // The console's object goes on without it and says so.
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(kRoomyReplyTime);
    QLoggingCategory::setFilterRules(QStringLiteral("kurvix.serial.debug=true"));
    g_traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectTrace);
    const bool opened = com.OpenPort();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(opened);
    const QString trace = g_traced.join(QLatin1Char('\n'));
    // The trace joins the path and the driver's reason with " : ", and the reason is the same one
    // DriverSerialLatency gave above.
    QVERIFY2(trace.contains(QStringLiteral("low latency not set on ") + sim.linkPath() +
                            QStringLiteral(" : ") + answer.why),
             qPrintable(trace));
    // The exchange still succeeds without low latency.
    QVERIFY(exchange(com, kReadX1).accepted());
}

// Runs the tests without a GUI application object. The included moc file supplies the slot
// metadata for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_lnzcom)
#include "tst_lnzcom.moc"

/*
 * Drives PortLink against ScriptedComm objects made by a factory that the test hands to the link.
 * Each object records its port operations in the shared m_log, and the tests check the order of
 * those operations. makeLink resets the log and the made count, so every test starts afresh. Tests
 * clear m_log.operations after bring-up when only the later steps matter. Replies are checked
 * through the handlers passed to exchange, which must run on a later turn of the event loop, never
 * inside the call.
 */
#include "session/PortLink.h"
#include "support/ScriptedComm.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// The session's serial link on a scripted communication object: bring-up, one exchange at a
// time, the held port.
class tst_portlink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bringUpOpensAFreshObject_data();
    void bringUpOpensAFreshObject();
    void exchangeAnswersItsHandlerOnceAndLater();
    void forgottenReplyGoesNowhere();
    void noObjectAnswersNotOpenLater();
    void holdAndRelease_data();
    void holdAndRelease();
    void shutdownHandsOnNoReply();
    void keptOpen();

private:
    // Builds a link whose factory counts each object it makes in m_made and returns nullptr when
    // withObject is false; portOpens is set on every ScriptedComm it makes.
    std::unique_ptr<PortLink> makeLink(bool portOpens = true, bool withObject = true);

    // Passed to each ScriptedComm the factory makes; the tests read the operations of old and new
    // objects from this one list.
    ScriptedComm::Log m_log;
    // Objects made since the last makeLink. The link already holds one straight after makeLink, so
    // a bring-up that replaces it reads 2.
    int m_made = 0;
};

std::unique_ptr<PortLink> tst_portlink::makeLink(bool portOpens, bool withObject)
{
    m_log = {};
    m_made = 0;
    auto link = std::make_unique<PortLink>([this, portOpens, withObject]() -> CommObject * {
        if (!withObject)
            return nullptr;
        ++m_made;
        auto *com = new ScriptedComm(m_log);
        com->portOpens = portOpens;
        // Only command number 1001 is acknowledged, with the text FF9C; any other request gets an
        // empty answer.
        com->answer = [](const ScriptedComm::Request &r) {
            return r.commNo == QLatin1String("1001") ? ScriptedComm::ack(QStringLiteral("FF9C"))
                                                     : QString();
        };
        return com;
    });
    link->setPortName(QStringLiteral("COM3"));
    return link;
}

void tst_portlink::bringUpOpensAFreshObject_data()
{
    QTest::addColumn<bool>("portOpens");
    QTest::newRow("port opens") << true;
    QTest::newRow("port does not open") << false;
}

void tst_portlink::bringUpOpensAFreshObject()
{
    QFETCH(bool, portOpens);
    auto link = makeLink(portOpens);
    // The object made with the link; bringUp must put a new one in its place.
    CommObject *first = link->comm();
    QVERIFY(first);
    m_log.operations.clear();
    // bringUp's result follows whether the port opened, but the object is replaced in both rows.
    QCOMPARE(link->bringUp(300ms), portOpens);
    QVERIFY(link->comm() != first);
    QCOMPARE(m_made, 2);
    // The old object lets go of its port before the new one is set up and opened twice.
    const QStringList expected{"ClosePort", "PortName=COM3", "TimingValue=300", "OpenOption=1",
                               "ClosePort", "OpenPort",      "OpenPort"};
    QCOMPARE(m_log.operations, expected);
}

void tst_portlink::exchangeAnswersItsHandlerOnceAndLater()
{
    auto link = makeLink();
    QVERIFY(link->bringUp(300ms));
    m_log.operations.clear();
    QList<LinkReply> replies;
    // read(0x1001) reaches the object as command number 1001, the one the scripted answer
    // acknowledges.
    link->exchange(LinkCommand::read(0x1001), [&](const LinkReply &r) { replies << r; });
    // Never from inside the call: the caller finishes its step first.
    QVERIFY(replies.isEmpty());
    // Before each transaction the link drops unread input and resets the reply assembly, in this
    // order.
    const QStringList expected{"discardUnread", "resetReplyAssembly", "Transact"};
    QCOMPARE(m_log.operations, expected);
    // QTRY_COMPARE spins the event loop until the deferred handler call arrives.
    QTRY_COMPARE(replies.size(), 1);
    QVERIFY(replies.first().accepted());
    // 0xFF9C read as a signed 16-bit value: 65436 - 65536 = -100.
    QCOMPARE(replies.first().value, std::optional<qint16>(-100));
    QCOMPARE(link->stationSeen(), QChar(' '));
    // A stray second reply of the object finds no handler.
    Q_EMIT link->comm()->replied(LinkReply::decode(ScriptedComm::ack(QStringLiteral("0001"))));
    QCOMPARE(replies.size(), 1);
}

void tst_portlink::forgottenReplyGoesNowhere()
{
    auto link = makeLink();
    QVERIFY(link->bringUp(300ms));
    int handled = 0;
    link->exchange(LinkCommand::read(0x1001), [&](const LinkReply &) { ++handled; });
    // forgetReply drops the pending handler. The object still emits replied, which the spy waits
    // for, but the handler count stays 0.
    link->forgetReply();
    QSignalSpy replied(link->comm(), &CommObject::replied);
    QVERIFY(replied.wait(2000));
    QCOMPARE(handled, 0);
}

void tst_portlink::noObjectAnswersNotOpenLater()
{
    // withObject false makes the factory return nullptr, so the link has no object at all.
    auto link = makeLink(true, false);
    QVERIFY(!link->comm());
    QVERIFY(!link->bringUp(300ms));
    QList<LinkReply> replies;
    link->exchange(LinkCommand::read(0x1001), [&](const LinkReply &r) { replies << r; });
    QVERIFY(replies.isEmpty());
    // Even with no object the handler is called exactly once, later, with a NotOpen failure.
    QTRY_COMPARE(replies.size(), 1);
    QCOMPARE(replies.first().failure, LinkReply::Failure::NotOpen);
}

void tst_portlink::holdAndRelease_data()
{
    QTest::addColumn<bool>("heldBefore");
    QTest::addColumn<int>("opensByHold");  // OpenPort calls hold() makes
    // After bring-up, holding an idle link opens the port once more; holding an already held link
    // opens nothing.
    QTest::newRow("not held: reopened") << false << 1;
    QTest::newRow("already held: left as it is") << true << 0;
}

void tst_portlink::holdAndRelease()
{
    QFETCH(bool, heldBefore);
    QFETCH(int, opensByHold);
    auto link = makeLink();
    QVERIFY(link->bringUp(300ms));
    if (heldBefore)
        link->hold();
    m_log.operations.clear();
    link->hold();
    QVERIFY(link->isLinkHeld());
    QVERIFY(link->isLinkActive());
    QCOMPARE(int(m_log.operations.count("OpenPort")), opensByHold);
    link->releaseHold();
    QVERIFY(!link->isLinkHeld());
    QVERIFY(!link->isLinkActive());
    // releaseHold ends by closing the port and leaves the link neither held nor active.
    QCOMPARE(m_log.operations.last(), QString("ClosePort"));
    // Released twice closes nothing more.
    const auto before = m_log.operations.size();
    link->releaseHold();
    QCOMPARE(m_log.operations.size(), before);
}

void tst_portlink::shutdownHandsOnNoReply()
{
    auto link = makeLink();
    QVERIFY(link->bringUp(300ms));
    int handled = 0;
    link->exchange(LinkCommand::read(0x1001), [&](const LinkReply &) { ++handled; });
    link->hold();
    // Shutdown with an exchange pending and the port held drops the hold and closes the port. The
    // pending handler is never called, even after waiting 50 ms.
    link->shutdown();
    QVERIFY(!link->isLinkHeld());
    QCOMPARE(m_log.operations.last(), QString("ClosePort"));
    QTest::qWait(50);
    QCOMPARE(handled, 0);
}

void tst_portlink::keptOpen()
{
    auto link = makeLink();
    // With keep-open, later bring-ups reuse the open object and only set the new timing value.
    link->setKeepOpen(true);
    QVERIFY(link->bringUp(300ms));
    CommObject *first = link->comm();
    // The first bring-up still replaces the object made at construction.
    QCOMPARE(m_made, 2);

    // Checks, a job and the checks after it all on the port opened once.
    m_log.operations.clear();
    QVERIFY(link->bringUp(300ms));
    link->hold();
    link->releaseHold();
    QVERIFY(link->bringUp(200ms));
    QCOMPARE(link->comm(), first);
    QCOMPARE(m_made, 2);
    QCOMPARE(m_log.operations, (QStringList{"TimingValue=300", "TimingValue=200"}));

    // Closed by a fault (a device gone): the next bring-up opens afresh.
    link->closePort();
    m_log.operations.clear();
    QVERIFY(link->bringUp(300ms));
    QVERIFY(link->comm() != first);
    QCOMPARE(int(m_log.operations.count("OpenPort")), 2);

    // Another port: opened afresh, the open one let go.
    first = link->comm();
    link->setPortName(QStringLiteral("COM4"));
    m_log.operations.clear();
    QVERIFY(link->bringUp(300ms));
    QVERIFY(link->comm() != first);
    QVERIFY(m_log.operations.contains("PortName=COM4"));
    // The old object's port is closed first, before anything is set on the new one.
    QCOMPARE(m_log.operations.first(), QString("ClosePort"));

    // The program ends: the port is closed.
    m_log.operations.clear();
    link->shutdown();
    QCOMPARE(m_log.operations, QStringList{"ClosePort"});
}

QTEST_GUILESS_MAIN(tst_portlink)
#include "tst_portlink.moc"

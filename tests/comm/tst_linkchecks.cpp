/*
 * Drives LinkChecks over a PortLink whose comm objects are ScriptedComm instances that answer from
 * a table keyed by command number. Each test then checks the signals, flags, logged port
 * operations and requests that each outcome leaves. makeLink builds a fresh link whose factory
 * reads m_answers and m_portOpens through this, so changing those members after makeLink still
 * shapes later comm objects and later answers. connectionCheck runs communicate() once per row.
 * identification may first run communicate1() against good answers to leave the converter online,
 * then swaps the answers and port behaviour and runs it a second time.
 */
#include "session/LinkChecks.h"
#include "session/PortLink.h"
#include "support/ScriptedComm.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets QVariant carry LinkReply::Mark, which the spies' arguments and the Marks data column rely
// on.
Q_DECLARE_METATYPE(LinkReply::Mark)

namespace {
using M = LinkReply::Mark;
using Marks = QList<LinkReply::Mark>;
// Reply texts by name, so the tables read as the converter's answers.
QString reply(const QString &name)
{
    // The text after "ack " goes to ScriptedComm::ack as data, so "ack 0594" is an acknowledgement
    // carrying 0594, while "nak 3" passes the single character '3'.
    if (name == QLatin1String("ack"))
        return ScriptedComm::ack();
    if (name.startsWith(QLatin1String("ack ")))
        return ScriptedComm::ack(name.mid(4));
    // Only the character at index 4 is used as the refusal code.
    if (name.startsWith(QLatin1String("nak ")))
        return ScriptedComm::nak(name.at(4));
    if (name == QLatin1String("esc"))
        return ScriptedComm::esc();
    // A text that is none of ack, nak or esc, so the checks must treat it as no usable reply.
    if (name == QLatin1String("junk"))
        return QStringLiteral("?  \x03");
    // m_answers.value returns an empty name for a command number with no entry, so unlisted
    // commands also get no reply.
    return QString();  // "none": no reply
}
}  // namespace

// The connection check and the identification check against a scripted converter: the flags
// each outcome leaves, the port, and the marks the status panel gets.
class tst_linkchecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionCheck_data();
    void connectionCheck();
    void identification_data();
    void identification();

private:
    void makeLink(bool portOpens);

    // Shared by every ScriptedComm the link makes, which record port operations and requests into
    // it; makeLink empties it.
    ScriptedComm::Log m_log;
    QHash<QString, QString> m_answers;  // command number -> reply name
    bool m_portOpens = true;            // for the objects made from now on
    // Replaced on each makeLink call, so each data row starts with a new link.
    std::unique_ptr<PortLink> m_link;
};

// The factory captures this, not copies, so each comm object takes m_portOpens when it is created
// and each answer looks up m_answers when the request is made.
void tst_linkchecks::makeLink(bool portOpens)
{
    // Emptied before the new link exists, so nothing logged by an earlier row is counted.
    m_log = {};
    m_portOpens = portOpens;
    m_link = std::make_unique<PortLink>([this]() -> CommObject * {
        auto *com = new ScriptedComm(m_log);
        com->portOpens = m_portOpens;
        com->answer = [this](const ScriptedComm::Request &r) {
            return reply(m_answers.value(r.commNo));
        };
        return com;
    });
    m_link->setPortName(QStringLiteral("COM1"));
}

// Only an acknowledgement of item 0050 over a port that opened is expected to count as online; a
// refusal, no reply, junk or a closed port all leave it offline.
void tst_linkchecks::connectionCheck_data()
{
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("online");
    QTest::newRow("accepted") << true << "ack 0000" << true;
    QTest::newRow("refused") << true << "nak 3" << false;
    QTest::newRow("no reply") << true << "none" << false;
    QTest::newRow("not a reply") << true << "junk" << false;
    QTest::newRow("port does not open") << false << "ack 0000" << false;
}

void tst_linkchecks::connectionCheck()
{
    QFETCH(bool, portOpens);
    QFETCH(QString, answer);
    QFETCH(bool, online);
    // Only command 0050 is answered, so the accepted row turns online only if the probe reads that
    // item.
    m_answers = {{QStringLiteral("0050"), answer}};
    makeLink(portOpens);
    LinkChecks checks(*m_link);
    QSignalSpy checked(&checks, &LinkChecks::connectionChecked);
    QSignalSpy marks(&checks, &LinkChecks::exchangeMark);
    checks.communicate();
    // QTRY_COMPARE processes events until the signal has arrived or the timeout passes.
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(checked.at(0).at(0).toBool(), online);
    QCOMPARE(checks.isOnline(), online);
    // The link's own active flag must agree with the checks' online flag.
    QCOMPARE(m_link->isLinkActive(), online);
    // Timing value 200 must be set in every row, even when the port does not open.
    QVERIFY(m_log.operations.contains("TimingValue=200"));
    // One read of the probe item, only when the port opened.
    QCOMPARE(m_log.requests.size(), portOpens ? 1 : 0);
    if (portOpens)
        QCOMPARE(m_log.requests.first().commod, QString(" "));
    // Offline leaves the port closed; online holds it.
    QCOMPARE(m_log.operations.last() == "ClosePort", !online);
    // Exactly one mark, Clear, is expected whatever the outcome.
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.at(0).at(0).value<LinkReply::Mark>(), M::Clear);
}

// Each answered exchange gives a result mark and then Clear, and an unanswered one gives only
// Clear: "enabling unanswered" therefore yields Clear, Ok, Clear where an acknowledged enabling
// yields Ok, Clear, Ok, Clear. The model reply 0594 is 1428 decimal and is accepted; 0595 gives
// 1429 and a mismatch, and FFFF reads as -1.
void tst_linkchecks::identification_data()
{
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<QString>("enabling");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("onlineBefore");  // a check before this one accepted the converter
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("mismatch");
    QTest::addColumn<int>("modelCode");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<Marks>("marks");
    const bool t = true, f = false;
    QTest::newRow("supported model")
        << t << "ack"
        << "ack 0594" << f << t << f << 1428 << f << Marks{M::Ok, M::Clear, M::Ok, M::Clear};
    QTest::newRow("another model")
        << t << "ack"
        << "ack 0595" << f << f << t << 1429 << f << Marks{M::Ok, M::Clear, M::Ok, M::Clear};
    QTest::newRow("model FFFF") << t << "ack"
                                << "ack FFFF" << f << f << t << -1 << f
                                << Marks{M::Ok, M::Clear, M::Ok, M::Clear};
    // A bare acknowledgement has no digits, so the model code is 0 and is reported as a mismatch.
    QTest::newRow("model without digits")
        << t << "ack"
        << "ack" << f << f << t << 0 << f << Marks{M::Ok, M::Clear, M::Ok, M::Clear};
    QTest::newRow("enabling refused, model right")
        << t << "nak 4"
        << "ack 0594" << f << t << f << 1428 << f << Marks{M::Ng, M::Clear, M::Ok, M::Clear};
    QTest::newRow("enabling unanswered, model right")
        << t << "none"
        << "ack 0594" << f << t << f << 1428 << f << Marks{M::Clear, M::Ok, M::Clear};
    // A refused model query closes the port, while an unanswered one, in the next row, leaves it
    // open.
    QTest::newRow("model refused: port closed")
        << t << "ack"
        << "nak 3" << f << f << f << 0 << t << Marks{M::Ok, M::Clear, M::Ng, M::Clear};
    QTest::newRow("model unanswered: port stays open")
        << t << "ack"
        << "none" << f << f << f << 0 << f << Marks{M::Ok, M::Clear, M::Clear};
    // The not-served reply marks Ng but changes neither online nor the model code, which stay
    // false and 0 when no earlier check ran.
    QTest::newRow("model not served, offline before")
        << t << "ack"
        << "esc" << f << f << f << 0 << f << Marks{M::Ok, M::Clear, M::Ng, M::Clear};
    // Not served keeps what the check before left: the bulk command goes ahead.
    QTest::newRow("model not served, online before")
        << t << "ack"
        << "esc" << t << t << f << 1428 << f << Marks{M::Ok, M::Clear, M::Ng, M::Clear};
    // With the port not opening no request is sent, only one Clear mark is emitted and ClosePort
    // is the last operation.
    QTest::newRow("port does not open") << f << "ack"
                                        << "ack 0594" << f << f << f << 0 << t << Marks{M::Clear};
}

// The optional first run primes the online state; the spy and log are cleared afterwards so that
// only the second run is measured.
void tst_linkchecks::identification()
{
    QFETCH(bool, portOpens);
    QFETCH(QString, enabling);
    QFETCH(QString, model);
    QFETCH(bool, onlineBefore);
    QFETCH(bool, online);
    QFETCH(bool, mismatch);
    QFETCH(int, modelCode);
    QFETCH(bool, portClosed);
    QFETCH(Marks, marks);
    // Good answers for the priming run: the enabling write acknowledged and model 0594.
    m_answers = {{QStringLiteral("0000"), QStringLiteral("ack")},
                 {QStringLiteral("0030"), QStringLiteral("ack 0594")}};
    makeLink(true);
    LinkChecks checks(*m_link);
    QSignalSpy identified(&checks, &LinkChecks::identified);
    if (onlineBefore) {
        checks.communicate1();
        QTRY_COMPARE(identified.size(), 1);
        QVERIFY(checks.isOnline());
        identified.clear();
    }

    m_answers = {{QStringLiteral("0000"), enabling}, {QStringLiteral("0030"), model}};
    // Set after priming, so the row's port behaviour reaches only comm objects the link makes from
    // here on.
    m_portOpens = portOpens;
    m_log.operations.clear();
    m_log.requests.clear();
    // Created after priming, so every mark it records belongs to the second run.
    QSignalSpy marksSeen(&checks, &LinkChecks::exchangeMark);
    checks.communicate1();
    QTRY_COMPARE(identified.size(), 1);
    QCOMPARE(checks.isOnline(), online);
    QCOMPARE(checks.modelMismatch(), mismatch);
    QCOMPARE(int(checks.modelCode()), modelCode);
    // Identification must set timing value 300, where the connection check sets 200.
    QVERIFY(m_log.operations.contains("TimingValue=300"));
    QCOMPARE(m_log.operations.last() == "ClosePort", portClosed);
    // The enabling write, then the model query; nothing when the port did not open.
    QCOMPARE(m_log.requests.size(), portOpens ? 2 : 0);
    if (portOpens) {
        QCOMPARE(m_log.requests.at(0).commod, QString("P"));
        QCOMPARE(m_log.requests.at(0).commNo, QString("0000"));
        QCOMPARE(m_log.requests.at(0).data, QString("4827"));
        QCOMPARE(m_log.requests.at(1).commod, QString("a"));
        QCOMPARE(m_log.requests.at(1).commNo, QString("0030"));
    }
    // Collects the first argument of each exchangeMark emission, in order, so the whole sequence
    // is compared with the row.
    Marks seen;
    for (const QList<QVariant> &args : marksSeen)
        seen << args.at(0).value<LinkReply::Mark>();
    QCOMPARE(seen, marks);
}

QTEST_GUILESS_MAIN(tst_linkchecks)
#include "tst_linkchecks.moc"

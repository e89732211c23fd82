// The bulk scenarios against a scripted converter: every outcome of the checks and jobs, the
// exact requests in order, and what the window shows; plus what only a script can time.
#include "BulkScenarios.h"
#include "platform/MessageCatalogue.h"
#include "wire/LinkFrame.h"

#include <QtTest>

namespace {

// A scripted communication object that remembers whether its port is open.
class TrackedComm : public ScriptedComm {
public:
    // The open flag is a reference to a bool the backend owns (m_open), so the backend can read
    // the port state without holding this object; that bool must outlive this object.
    TrackedComm(Log &log, bool &open)
        : ScriptedComm(log),
          m_open(open)
    {
    }
    // Stores the base open's result, so a failed open leaves the flag false and a successful one
    // sets it true.
    bool OpenPort() override { return m_open = ScriptedComm::OpenPort(); }
    void ClosePort() override
    {
        ScriptedComm::ClosePort();
        // Cleared after the base close, whatever that close did.
        m_open = false;
    }

private:
    bool &m_open;
};

// The scripted converter: answers from a script, takes the writes it acknowledges.
class ScriptedBackend : public BulkBackend {
public:
    // How the scripted converter behaves.
    struct Converter {
        bool portOpens = true;
        // Checked first in answer(), so when set every request goes unanswered, including the
        // start-up check.
        bool silent = false;
        bool checkAnswered = true;                 // item 0050 at start-up
        QString enabling = QStringLiteral("ack");  // ack, nak, silent
        QString model = QStringLiteral("0594");    // data, "esc", "nak", "silent"
        QChar probeRefusal;                        // NAK code for the key probe, null: accepted
        // Compared with the running count of write requests (m_writes), not with an item number; 0
        // turns the rule off.
        int keysFromItem = 0;                      // writes refused with "5" from this item on
        QString refuseItem;                        // CommNo answered with NAK "3"
        QString dropItem;                          // CommNo not answered
        QString garbleItem;                        // CommNo answered with ACK and garbleData
        QString garbleData;
    };

    // Builds the reverse map from CommNo to item 1..50 out of the session's table; index 0 of the
    // table is skipped and index 50 is read, so the table needs at least 51 entries.
    ScriptedBackend()
    {
        const auto table = ConverterSession::makeCommNoTable();
        for (int k = 1; k <= 50; ++k)
            m_item.insert(table[std::size_t(k)], k);
    }

    // The window goes first: its port refers to what this backend holds.
    ~ScriptedBackend() override { window.reset(); }

    // Keeps the setup for afterStartUp, opens the port unless it is marked missing, leaves the
    // start-up check unanswered when asked, and loads the held values; an empty return is what the
    // tests take as success.
    QString setUp(const Setup &setup) override
    {
        m_setup = setup;
        portText = QStringLiteral("COM1");
        m_conv.portOpens = !setup.portMissing;
        m_conv.checkAnswered = !setup.silentAtStart;
        // Item k is stored at index k - 1: items count from 1, the array from 0.
        for (int k = 1; k <= 50; ++k)
            m_values[std::size_t(k - 1)] = setup.holds.value(k);
        return {};
    }

    // Each logged request as one string of command mode, CommNo and data, in logged order, e.g.
    // "P" + "1001" + "FF9C" gives "P1001FF9C".
    QStringList requests() override
    {
        QStringList list;
        for (const auto &r : log.requests)
            list << r.commod + r.commNo + r.data;
        return list;
    }
    std::optional<Values> holds() override { return m_values; }
    bool portOpen() override { return m_open; }
    // Key operation is played only at the key probe (CommNo 0070): on makes it answer NAK "5", off
    // accepts it; this backend always reports success.
    bool setKeys(bool on) override
    {
        m_conv.probeRefusal = on ? QChar('5') : QChar();
        return true;
    }
    // Restarts the write count, so the threshold counts from this call on: with 3, two writes pass
    // and the third and every later one get NAK "5".
    void keysFromWrite(int item) override
    {
        m_writes = 0;
        m_conv.keysFromItem = item;
    }
    // True once the count reached the threshold, i.e. the threshold write has been answered.
    bool keysFromWriteTook() override { return m_writes >= m_conv.keysFromItem; }
    bool exact() const override { return true; }
    const ScriptedComm::Log *scriptedLog() const override { return &log; }

    Converter &converter() { return m_conv; }

    ScriptedComm::Log log;

protected:
    // Each comm object made shares the backend's log and open flag and takes portOpens as it is
    // when made, so a later change to portOpens reaches only comm objects made afterwards; answers
    // always read the current script through answer().
    ConverterSession::CommFactory commFactory() override
    {
        return [this]() -> CommObject * {
            auto *comm = new TrackedComm(log, m_open);
            comm->portOpens = m_conv.portOpens;
            comm->answer = [this](const ScriptedComm::Request &r) { return answer(r); };
            return comm;
        };
    }
    // Applies the fault only after start-up, so start-up runs against a healthy script; the fault
    // is "kind:arg", e.g. "garble:1007:12AB" sets garbleItem "1007" and garbleData "12AB". The
    // logs are cleared last so they show only what the commands did.
    void afterStartUp() override
    {
        m_conv.checkAnswered = true;
        const QString kind = m_setup.fault.section(':', 0, 0);
        const QString arg = m_setup.fault.section(':', 1);
        if (kind == "model")
            m_conv.model = arg;
        else if (kind == "silent")
            m_conv.silent = true;
        else if (kind == "noport")
            m_conv.portOpens = false;
        else if (kind == "enabling")
            m_conv.enabling = arg;
        else if (kind == "refuse")
            m_conv.refuseItem = arg;
        else if (kind == "drop")
            m_conv.dropItem = arg;
        else if (kind == "garble") {
            m_conv.garbleItem = arg.section(':', 0, 0);
            m_conv.garbleData = arg.section(':', 1);
        } else if (kind == "probe" && arg == "drop")
            m_conv.dropItem = "0070";
        else if (kind == "probe")
            m_conv.probeRefusal = arg.at(0);
        log.requests.clear();
        log.operations.clear();
    }

private:
    // Rules are tried in order and the first match decides, so silence and a dropped item beat
    // every specific CommNo; an empty string is sent as no reply.
    QString answer(const ScriptedComm::Request &r)
    {
        if (m_conv.silent)
            return {};
        if (r.commNo == m_conv.dropItem)
            return {};
        if (r.commNo == QLatin1String("0050"))
            return m_conv.checkAnswered ? ScriptedComm::ack(QStringLiteral("0000")) : QString();
        // The enabling request (0000) gets an ACK, NAK "4" or no reply, by the enabling setting.
        if (r.commNo == QLatin1String("0000")) {
            if (m_conv.enabling == QLatin1String("silent"))
                return {};
            return m_conv.enabling == QLatin1String("nak") ? ScriptedComm::nak('4')
                                                           : ScriptedComm::ack();
        }
        // The model query (0030) answers the model string as ACK data unless it names one of the
        // three faults.
        if (r.commNo == QLatin1String("0030")) {
            if (m_conv.model == QLatin1String("esc"))
                return ScriptedComm::esc();
            if (m_conv.model == QLatin1String("nak"))
                return ScriptedComm::nak('3');
            if (m_conv.model == QLatin1String("silent"))
                return {};
            return ScriptedComm::ack(m_conv.model);
        }
        if (r.commNo == QLatin1String("0070"))
            return m_conv.probeRefusal.isNull() ? ScriptedComm::ack()
                                                : ScriptedComm::nak(m_conv.probeRefusal);
        // Checked before the write branch, so a refused write neither counts as a write nor
        // changes a value.
        if (r.commNo == m_conv.refuseItem)
            return ScriptedComm::nak('3');
        // An unknown CommNo gives 0, so a write to it changes no value and a read of it answers 0.
        const int item = m_item.value(r.commNo);
        if (r.commod == QLatin1String("P")) {
            // Every write request counts, unknown CommNo included.
            ++m_writes;
            if (m_conv.keysFromItem > 0 && m_writes >= m_conv.keysFromItem)
                return ScriptedComm::nak('5');
            // Data that does not parse as a value is stored as 0.
            if (item > 0)
                m_values[std::size_t(item - 1)] = LinkFrame::valueFromHex(r.data).value_or(0);
            return r.commNo == m_conv.garbleItem ? ScriptedComm::ack(m_conv.garbleData)
                                                 : ScriptedComm::ack();
        }
        if (r.commNo == m_conv.garbleItem)
            return ScriptedComm::ack(m_conv.garbleData);
        // Reads answer the held value in the link's hex form.
        return ScriptedComm::ack(
            LinkFrame::hexValue(item > 0 ? m_values[std::size_t(item - 1)] : qint16(0)));
    }

    Setup m_setup;
    Converter m_conv;
    QMap<QString, int> m_item;  // CommNo to item 1..50
    // Zero until setUp fills it; holds() returns a copy of it.
    Values m_values{};
    // Written through each TrackedComm's reference.
    bool m_open = false;
    int m_writes = 0;
};

}  // namespace

// Runs the shared scenarios on the scripted backend and adds three tests that drive the window
// directly and read the script's log.
class tst_bulk_scripted : public BulkScenarios {
    Q_OBJECT
protected:
    std::unique_ptr<BulkBackend> makeBackend() const override
    {
        return std::make_unique<ScriptedBackend>();
    }

private Q_SLOTS:
    void bulkCommandWhileTimer1Runs();
    void tickDoesNotStartSecondJob();
    void closingDuringJobEndsIt();
};

// A first download with keys on, both questions answered yes, must leave the link held; a second
// download with keys off must then reuse it and write all 50 items.
void tst_bulk_scripted::bulkCommandWhileTimer1Runs()
{
    ScriptedBackend b;
    QVERIFY(b.setUp({}).isEmpty());
    MainDisp &w = b.startWindow();
    b.setKeys(true);
    b.prompter.queueAnswers({true, true});
    w.mnuDownload_Click();
    QVERIFY(b.waitIdle());
    QVERIFY(w.session().isLinkHeld());
    b.setKeys(false);
    b.log.operations.clear();
    w.mnuDownload_Click();
    // The identification check reopens the port once; the command itself does not again.
    QCOMPARE(b.log.operations.count("OpenPort"), 2);
    QVERIFY(b.waitIdle());
    QCOMPARE(b.pointRequests().size(), 50);
    // After the full second job the link is released.
    QVERIFY(!w.session().isLinkHeld());
}

void tst_bulk_scripted::tickDoesNotStartSecondJob()
{
    ScriptedBackend b;
    QVERIFY(b.setUp({}).isEmpty());
    MainDisp &w = b.startWindow();
    b.prompter.queueAnswers({true});
    w.mnuUpload_Click();
    // Ticks keep coming during the job's waits; still exactly one job's requests.
    QVERIFY(b.waitIdle());
    // Exactly 50 point requests: a second job started by a tick would add more.
    QCOMPARE(b.pointRequests().size(), 50);
    QCOMPARE(b.log.opened, 3);  // start-up check, identification check, hand-over
}

void tst_bulk_scripted::closingDuringJobEndsIt()
{
    ScriptedBackend b;
    QVERIFY(b.setUp({}).isEmpty());
    MainDisp &w = b.startWindow();
    b.prompter.queueAnswers({true});
    w.mnuUpload_Click();
    // Close while the job is in its short wait.
    QTimer::singleShot(20, &w, [&] {
        // A yes is queued for any question the close puts to the prompter.
        b.prompter.queueAnswers({true});
        w.close();
    });
    QVERIFY(b.waitIdle());
    // Fewer than 50 requests shows the job stopped early; ClosePort as the last operation shows
    // the port was closed after every other call.
    QVERIFY(b.pointRequests().size() < 50);
    QVERIFY(!w.session().isLinkHeld());
    QCOMPARE(b.log.operations.last(), QString("ClosePort"));
}

QTEST_MAIN(tst_bulk_scripted)
#include "tst_bulk_scripted.moc"

// The bulk scenarios against the converter simulator on a real pseudo-terminal: the exact
// frames the converter received, what it ends up holding and what the window shows.
#include "BulkScenarios.h"
#include "model/DataFile.h"
#include "session/LNZCom.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// lnzp-sim as the converter: options at its start, stdin commands while it runs.
class SimBackend : public BulkBackend {
public:
    // The window goes first: its port refers to what this backend holds.
    ~SimBackend() override { window.reset(); }

    // Turns the fault, a "kind:arg" string split at its first colon, into simulator options and
    // returns why the scenario cannot run here, or an empty string once the simulator is started;
    // for example "refuse:0030" adds "--refuse 0030:3".
    QString setUp(const Setup &setup) override
    {
        m_setup = setup;
        QStringList options;
        const QString kind = setup.fault.section(':', 0, 0);
        const QString arg = setup.fault.section(':', 1);
        if (kind == "noport")
            return QStringLiteral("the simulator's line cannot be taken from a running window");
        // A model argument must be four upper-case hex digits or "esc" or "nak"; any other model
        // text counts as malformed data.
        if (kind == "garble" ||
            (kind == "model" && !LinkFrame::isUpperHex(arg, 4) && arg != "esc" && arg != "nak"))
            return QStringLiteral("only the scripted converter sends malformed data");
        if (kind == "enabling" && setup.writes)
            return QStringLiteral(
                "the simulator refuses writes never enabled; the scripted "
                "converter takes them");
        if (kind == "model" && arg == "esc")
            options << "--esc-model";
        else if (kind == "model" && arg == "nak")
            options << "--refuse"
                    << "0030:3";
        else if (kind == "model")
            options << "--model" << QString::number(arg.toInt(nullptr, 16));
        else if (kind == "enabling")
            options << "--refuse"
                    << "0000:4";
        else if (kind == "refuse")
            options << "--refuse" << arg + ":3";
        else if (kind == "drop")
            options << "--drop" << arg;
        else if (kind == "probe" && arg == "drop")
            options << "--drop"
                    << "0070";
        else if (kind == "probe")
            options << "--refuse"
                    << "0070:" + arg;
        if (setup.silentAtStart)
            options << "--silent";
        if (setup.slowLine)
            options << "--baud"
                    << "9600";
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder for the simulator's values");
        // The values the converter starts with go through a data file in this object's temporary
        // folder, loaded with --load.
        const QString values = m_dir.filePath(QStringLiteral("holds.dat"));
        if (!DataFile::write(values, setup.holds).ok())
            return QStringLiteral("cannot write the simulator's values");
        options << "--load" << values;
        if (!m_sim.start(options))
            return QStringLiteral("the simulator did not start: ") + m_sim.errorString();
        // With portMissing the window gets a path under the temp folder while the simulator itself
        // still runs.
        portText =
            setup.portMissing ? QDir::temp().filePath("no-such-serial-device") : m_sim.linkPath();
        return {};
    }

    QStringList requests() override
    {
        QStringList list;
        const QList<QByteArray> frames = m_sim.receivedFrames();
        // Frames before m_mark, the ones from the start-up check, are left out.
        for (qsizetype i = m_mark; i < frames.size(); ++i) {
            // The bytes between STX and ETX, past station and sub-address.
            const QByteArray &f = frames.at(i);
            const qsizetype etx = f.indexOf('\x03');
            // Takes the bytes after STX up to ETX, or to the end when no ETX is found, then drops
            // the first two characters; a frame STX '0' '1' 'A' 'B' ETX gives "AB".
            list << QString::fromLatin1(f.mid(1, etx < 0 ? -1 : etx - 1)).mid(2);
        }
        return list;
    }
    std::optional<Values> holds() override
    {
        const auto dump = m_sim.dump();
        // No dump from the simulator gives no values, and the caller has nothing to compare.
        if (!dump)
            return std::nullopt;
        return dump->values;
    }
    // The cast holds because commFactory only makes LNZCom objects.
    bool portOpen() override { return static_cast<LNZCom *>(window->session().comm())->isOpen(); }
    bool setKeys(bool on) override { return m_sim.setKeyOperation(on); }
    void keysFromWrite(int item) override
    {
        // Keys operated once that many writes are in; the job runs inside one timer tick, so
        // the watch has to be a timer of its own.
        m_keysTook = false;
        m_watch.setInterval(5);
        m_watch.callOnTimeout(&m_watch, [this, item] {
            // The progress bar's value is taken as the count of items handled so far.
            if (window->ProgressBar1()->value() >= item) {
                m_watch.stop();
                m_keysTook = m_sim.setKeyOperation(true);
            }
        });
        m_watch.start();
    }
    bool keysFromWriteTook() override { return m_keysTook; }
    bool exact() const override { return false; }

protected:
    ConverterSession::CommFactory commFactory() override
    {
        return []() -> CommObject * { return new LNZCom(); };
    }
    void afterStartUp() override
    {
        // A converter silent at start is made to talk again once the start-up check is over, so
        // the job's items get answers.
        if (m_setup.silentAtStart)
            QVERIFY(m_sim.setSilent(false));
        if (m_setup.fault == "silent")
            QVERIFY(m_sim.setSilent(true));
        // Later calls to requests list only frames received from here on.
        m_mark = m_sim.receivedFrames().size();
    }

private:
    Setup m_setup;
    SimProcess m_sim;
    QTemporaryDir m_dir;
    qsizetype m_mark = 0;
    QTimer m_watch;
    bool m_keysTook = false;
};

}  // namespace

// Runs the shared bulk scenarios with a fresh simulator backend made for each one.
class tst_sim_road : public BulkScenarios {
    Q_OBJECT
protected:
    std::unique_ptr<BulkBackend> makeBackend() const override
    {
        return std::make_unique<SimBackend>();
    }
};

QTEST_MAIN(tst_sim_road)
#include "tst_sim_road.moc"

#pragma once

#include "bench/BenchConfig.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class Heartbeat;
class MainDisp;
class QEventLoop;

// The main window with stand-ins for the operator (every question answered Yes), talking to a
// simulator through its link path, and a clock on the phases of its bulk jobs. The marks are
// taken in slots connected after the window's own, so each includes the window's handling.
class BenchConsole : public QObject {
public:
    enum class Command { Upload, Download };

    // Phases of one bulk command. The job starts when the identification check has passed and
    // the session enters its job (SeqState 3 or 4, activityChanged(Job)); it ends at jobFinished.
    struct JobTiming {
        bool ok = false;         // the job ran through its phases to its end
        bool succeeded = false;  // and every item was done, with no notice
        QString failure;
        BenchConfig::Millis check{};    // command to job start: the identification check
        BenchConfig::Millis total{};    // job start to jobFinished
        BenchConfig::Millis toFrame{};  // job start to the transfer frame (download: key probe in)
        BenchConfig::Millis shortWait{};  // transfer frame to the first item sent (the short wait)
        BenchConfig::Millis items{};      // first item sent to the reply of item 50
        BenchConfig::Millis tail{};       // reply of item 50 to jobFinished
        BenchConfig::Millis stall{};      // longest heartbeat gap, command to job end (with one)
        BenchConfig::Millis stallCpu{};   // processor time of the console within that gap
        QString stallPhase;               // the job phase the gap ended in
        // Between consecutive item replies: one item exchange each.
        std::vector<double> stepMs;
        // Processor time of this process (every thread), job start to jobFinished.
        BenchConfig::Millis cpu{};
        BenchConfig::Millis cpuUser{};
        BenchConfig::Millis cpuSystem{};
        bool commErrorShown = false;
        int progressPaints = 0;  // paint events of ProgressBar1, job start to job end
        JobReport report;
    };

    // One cancel: the Cancel button clicked a while after the reply to an item.
    struct CancelTiming {
        bool ok = false;
        QString failure;
        int itemInFlight = 0;              // the item being exchanged at the click
        BenchConfig::Millis sinceReply{};  // last item reply to the click
        BenchConfig::Millis latency{};     // click to jobFinished
        int itemsDone = 0;
    };

    BenchConsole();
    ~BenchConsole() override;

    // Builds and shows the window and runs its connection check against the link.
    bool start(const QString &linkPath);
    // Later bring-ups open this link instead.
    void setLink(const QString &linkPath);
    // Runs the command to the end of its job. With a heartbeat, it beats from just before the
    // command to the end of the job.
    JobTiming run(Command command, Heartbeat *heartbeat = nullptr);
    // Runs the command and clicks Cancel `delay` after the reply to `afterItem`.
    CancelTiming runCancelled(Command command, int afterItem, std::chrono::milliseconds delay);

    MainDisp &window() { return *m_window; }
    // Off: the window schedules no paints, so a job's cost without its painting shows. On again
    // repaints it whole.
    void setWindowUpdates(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the command until its job has ended; false with *failure when it did not.
    bool runJob(Command command, QString *failure);
    void resetMarks();
    void onActivityChanged(ConverterSession::Activity activity);
    void onProgress(int item);
    void onJobFinished(const JobReport &report);
    void clickCancel();
    QString phaseAt(qint64 ns) const;
    qint64 now() const { return m_clock.nsecsElapsed(); }

    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    Services m_services;
    QString m_portText;
    std::unique_ptr<MainDisp> m_window;
    QElapsedTimer m_clock;

    // Marks of the job being watched, nanoseconds on m_clock; -1 until seen.
    bool m_watching = false;
    QEventLoop *m_loop = nullptr;
    qint64 m_commandNs = -1;
    qint64 m_jobNs = -1;
    qint64 m_frameNs = -1;
    qint64 m_itemsStartNs = -1;
    qint64 m_itemsEndNs = -1;
    qint64 m_endNs = -1;
    qint64 m_jobCpuNs = -1;
    qint64 m_endCpuNs = -1;
    qint64 m_jobUserNs = -1;
    qint64 m_jobSystemNs = -1;
    qint64 m_endUserNs = -1;
    qint64 m_endSystemNs = -1;
    std::vector<qint64> m_stepNs;
    int m_progressPaints = 0;
    QString m_refusal;
    JobReport m_report;

    // The cancel being staged: after the reply to this item, wait, then click.
    int m_cancelAfterItem = -1;
    std::chrono::milliseconds m_cancelDelay{0};
    int m_lastItem = 0;
    qint64 m_lastReplyNs = -1;
    qint64 m_clickNs = -1;
    qint64 m_clickSinceReplyNs = -1;
    int m_clickItem = 0;
};

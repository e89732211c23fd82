#pragma once

#include "bench/BenchConfig.h"
#include "platform/Services.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Heartbeat;
class MainDisp;
class QEventLoop;

// The main window with stand-ins for the operator (every question answered Yes), talking to a
// simulator through its link path, and a clock on the phases of its bulk jobs.
class BenchConsole : public QObject {
public:
    enum class Command { Upload, Download };

    // Phases of one bulk command, all from the hand-over: the moment the command has checked the
    // converter's identity, started Timer1 and set the job state (mnuUpload_Click returns).
    struct JobTiming {
        bool ok = false;
        QString failure;
        BenchConfig::Millis total{};    // hand-over to Timer1_Timer returning with no job left
        BenchConfig::Millis toFrame{};  // hand-over to the transfer frame (download: key probe in)
        BenchConfig::Millis shortWait{};  // transfer frame to ProgressBar1 at 0 (the short wait)
        BenchConfig::Millis items{};  // ProgressBar1 at 0 to ProgressBar1 at 50: the item exchanges
        BenchConfig::Millis tail{};   // ProgressBar1 at 50 to the end
        BenchConfig::Millis stall{};  // longest heartbeat gap, command start to end (with one)
        BenchConfig::Millis stallCpu{};  // processor time of the console within that gap
        QString stallPhase;              // the job phase the gap ended in
        // Between consecutive ProgressBar1 steps: one item exchange each.
        std::vector<double> stepMs;
        BenchConfig::Millis cpu{};  // processor time of this process over the same span
        bool commErrorShown = false;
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

    MainDisp &window() { return *m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTimer1Tick();
    QString phaseAt(qint64 ns) const;
    void onProgress(int value);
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
    qint64 m_handOverNs = -1;
    qint64 m_frameNs = -1;
    qint64 m_itemsStartNs = -1;
    qint64 m_itemsEndNs = -1;
    qint64 m_endNs = -1;
    std::vector<qint64> m_stepNs;
};

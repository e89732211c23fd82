#pragma once

#include <QtGlobal>

#include <chrono>

// Goals, limits and run sizes of the benchmark, kept together so the table and the JSON agree.
namespace BenchConfig {
using Millis = std::chrono::duration<double, std::milli>;

// Line emulated by the simulator for the transfer figures.
constexpr int kLineBaud = 9600;
constexpr int kBitsPerChar = 10;  // start, 8 data, stop
// The designed pause between the transfer frame and the first item exchange.
constexpr Millis kShortWait{100};
// A transfer may take this much longer than its line time plus the short wait.
constexpr double kLineTimeTolerance = 0.02;

// Processor time of the console process per exchange of a job, line time left out.
constexpr Millis kConsoleCpuGoal{0.1};
constexpr std::chrono::milliseconds kHeartbeatInterval{5};
// Longest heartbeat gap beyond its own period.
constexpr Millis kStallGoal{10};
// Length of the idle-loop comparison beside the stall figures: about one transfer.
constexpr std::chrono::milliseconds kIdleBeatSpan{1300};
// Cancel to job end: the exchange in flight may take its whole reply time, plus this.
constexpr Millis kReplyTime{300};
constexpr Millis kCancelAllowance{100};
constexpr Millis kStartupGoal{400};
constexpr Millis kGraphRedrawGoal{2};
constexpr double kPeakMemoryGoalMiB = 80;
// RSS may grow by this much between the early and the late cycle and still count as no growth.
constexpr long kRssGrowthAllowedKiB = 0;

// Points of the graph figure: 25 rising X and Y values, in 0.1 %.
constexpr int kGraphFirstValue = -100;
constexpr int kGraphStep = 50;

// Cancel moments, talking converter at 9600 baud: this many ms after the reply to item
// kCancelFirstItem + i, i counting up, so the clicks fall at different points of an exchange.
constexpr int kCancelFirstItem = 10;
constexpr std::chrono::milliseconds kCancelTalkingStep{4};
// Silent converter: after the time-out of item 1, from kCancelSilentFirst in steps, across the
// quiet wait before the next request and that request's reply time.
constexpr std::chrono::milliseconds kCancelSilentFirst{50};
constexpr std::chrono::milliseconds kCancelSilentStep{100};

// Run sizes: full run, then --quick.
constexpr int kStartupRuns = 5;
constexpr int kStartupRunsQuick = 1;
constexpr int kGraphRuns = 300;
constexpr int kGraphRunsQuick = 20;
constexpr int kGraphWarmUp = 10;
constexpr int kLineRuns = 3;
constexpr int kLineRunsQuick = 1;
constexpr int kCpuRuns = 5;
constexpr int kCpuRunsQuick = 1;
constexpr int kCancelRuns = 6;
constexpr int kCancelRunsQuick = 2;
constexpr int kMemoryCycles = 20;
constexpr int kMemoryEarlyCycle = 5;
constexpr int kMemoryCyclesQuick = 2;
constexpr int kMemoryEarlyCycleQuick = 1;
// Records in the window's history for its first page.
constexpr qint64 kHistoryRecords = 1000000;
constexpr qint64 kHistoryRecordsQuick = 2000;

// Nothing should take this long; a job or child still running then counts as failed.
constexpr std::chrono::milliseconds kJobDeadline{60000};
constexpr std::chrono::milliseconds kStartupDeadline{20000};
}  // namespace BenchConfig

#pragma once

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
constexpr double kLineTimeTolerance = 0.03;

constexpr Millis kConsoleCostGoal{0.5};
constexpr std::chrono::milliseconds kHeartbeatInterval{5};
constexpr Millis kStallGoal{20};
// Length of the idle-loop comparison beside the stall figures: about one transfer.
constexpr std::chrono::milliseconds kIdleBeatSpan{1300};
constexpr Millis kStartupGoal{400};
constexpr Millis kGraphRedrawGoal{2};
constexpr double kPeakMemoryGoalMiB = 80;
// RSS may grow by this much between the early and the late cycle and still count as no growth.
constexpr long kRssGrowthAllowedKiB = 0;

// Points of the graph figure: 25 rising X and Y values, in 0.1 %.
constexpr int kGraphFirstValue = -100;
constexpr int kGraphStep = 50;

// Run sizes: full run, then --quick.
constexpr int kStartupRuns = 5;
constexpr int kStartupRunsQuick = 1;
constexpr int kGraphRuns = 300;
constexpr int kGraphRunsQuick = 20;
constexpr int kGraphWarmUp = 10;
constexpr int kMemoryCycles = 20;
constexpr int kMemoryEarlyCycle = 5;
constexpr int kMemoryCyclesQuick = 2;
constexpr int kMemoryEarlyCycleQuick = 1;

// Nothing should take this long; a job or child still running then counts as failed.
constexpr std::chrono::milliseconds kJobDeadline{60000};
constexpr std::chrono::milliseconds kStartupDeadline{20000};
}  // namespace BenchConfig

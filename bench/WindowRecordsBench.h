#pragma once

#include <QtGlobal>

class BenchConsole;
class BenchReport;
class SimProcess;

// Figures of the window's job records: the longest stall of the window's event loop through a
// download that is recorded (as found and read back on), and the job history's first page over
// many records.
class WindowRecordsBench {
public:
    static void jobStall(BenchReport &report, BenchConsole &console, SimProcess &sim);
    // Fills the window's records database up to `records` with the record benchmark's records.
    static void historyFirstPage(BenchReport &report, BenchConsole &console, qint64 records);
};

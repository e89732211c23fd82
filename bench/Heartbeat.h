#pragma once

#include "bench/BenchConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A fast periodic timer; the largest gap between its ticks is the longest the event loop was held.
class Heartbeat : public QObject {
public:
    explicit Heartbeat(std::chrono::milliseconds interval, QObject *parent = nullptr);

    // Start and end of the observed stretch count as ticks, so a stall at either end shows too.
    void start();
    void stop();
    BenchConfig::Millis longestGap() const;
    // Processor time this thread used during the longest gap: near the gap, the console was busy;
    // near zero, the process was not running at all (scheduler, host).
    BenchConfig::Millis longestGapCpu() const;
    // When the longest gap ended, from start().
    BenchConfig::Millis longestGapEnd() const;
    int ticks() const { return m_ticks; }

private:
    void tick();
    static qint64 threadCpuNs();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
    qint64 m_longestEndNs = 0;
    int m_ticks = 0;
};

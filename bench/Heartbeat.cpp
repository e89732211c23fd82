/*
 * Measures how long the event loop goes without serving a precise periodic timer. Each tick
 * compares the time since the last tick with the longest gap so far, and keeps that gap's end and
 * this thread's processor time within it. start() resets the marks; stop() takes one last
 * measurement.
 */
#include "bench/Heartbeat.h"

#include <algorithm>
#include <ctime>

Heartbeat::Heartbeat(std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(interval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Heartbeat::tick);
}

qint64 Heartbeat::threadCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are folded into one count, so 2 s and 5 ns give 2000000005.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Heartbeat::start()
{
    m_ticks = 0;
    m_longestNs = m_longestCpuNs = m_longestEndNs = 0;
    m_lastCpuNs = threadCpuNs();
    m_clock.start();
    m_lastNs = 0;
    m_timer.start();
}

void Heartbeat::stop()
{
    if (!m_timer.isActive())
        return;
    tick();
    // The closing tick measures the last gap but is not a timer beat, so it is taken back out of
    // the count.
    --m_ticks;
    m_timer.stop();
}

void Heartbeat::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 cpu = threadCpuNs();
    if (now - m_lastNs > m_longestNs) {
        m_longestNs = now - m_lastNs;
        m_longestCpuNs = cpu - m_lastCpuNs;
        m_longestEndNs = now;
    }
    m_lastNs = now;
    m_lastCpuNs = cpu;
    ++m_ticks;
}

BenchConfig::Millis Heartbeat::longestGap() const { return std::chrono::nanoseconds(m_longestNs); }

BenchConfig::Millis Heartbeat::longestGapCpu() const
{
    return std::chrono::nanoseconds(m_longestCpuNs);
}

BenchConfig::Millis Heartbeat::longestGapEnd() const
{
    return std::chrono::nanoseconds(m_longestEndNs);
}

/*
 * Keeps one state string per port and repaints a single status line on standard error from a 100
 * ms timer, only when a state changed since the last paint. Each paint returns to the line's start
 * with a carriage return and pads with spaces to cover a longer earlier line; clear blanks the
 * line and stops the timer.
 */
#include "cli/ProgressLine.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>

ProgressLine::ProgressLine(const QStringList &ports, bool enabled, QObject *parent)
    : QObject(parent),
      m_ports(ports),
      m_enabled(enabled)
{
    for (int i = 0; i < m_ports.size(); ++i)
        m_states << QStringLiteral("...");
    // Redrawing on every reply would cost a write per exchange and port.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ProgressLine::paint);
    if (m_enabled)
        m_timer.start();
}

ProgressLine::~ProgressLine() { clear(); }

bool ProgressLine::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void ProgressLine::setState(int portIndex, const QString &state)
{
    // Indexes outside the port list are ignored.
    if (portIndex < 0 || portIndex >= m_states.size())
        return;
    m_states[portIndex] = state;
    m_dirty = true;
}

void ProgressLine::paint()
{
    if (!m_enabled || !m_dirty)
        return;
    m_dirty = false;
    QStringList parts;
    for (int i = 0; i < m_ports.size(); ++i)
        parts << m_ports.at(i) + QLatin1Char(' ') + m_states.at(i);
    const QString line = parts.join(QStringLiteral("  "));
    const QByteArray bytes = line.toLocal8Bit();
    // Padding example: a 40-byte line drawn after a 52-byte one is followed by 12 spaces.
    std::fprintf(stderr, "\r%s%*s", bytes.constData(), std::max(0, m_width - int(bytes.size())),
                 "");
    std::fflush(stderr);
    m_width = int(bytes.size());
}

void ProgressLine::clear()
{
    m_timer.stop();
    if (!m_enabled || m_width == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", m_width, "");
    std::fflush(stderr);
    m_width = 0;
}

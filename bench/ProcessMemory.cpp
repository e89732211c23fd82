/*
 * Samples this process's memory: resident and peak resident size are parsed from
 * /proc/self/status, and the allocator's bytes in use come from mallinfo2. A field that cannot be
 * read stays -1.
 */
#include "bench/ProcessMemory.h"

#include <QFile>
#include <QList>

#include <malloc.h>

namespace {
// "VmHWM:\t   51234 kB" gives 51234.
long statusField(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        if (!line.startsWith(name + ':'))
            continue;
        // The text after the colon is trimmed and split at spaces, so the first part is the number
        // and the second its unit.
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const long value = parts.value(0).toLong(&ok);
        return ok ? value : -1;
    }
    return -1;
}
}  // namespace

ProcessMemory::Sample ProcessMemory::sample()
{
    Sample s;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        s.rssKiB = statusField(lines, "VmRSS");
        s.peakRssKiB = statusField(lines, "VmHWM");
    }
    const struct mallinfo2 info = mallinfo2();
    // uordblks is in bytes and only whole KiB are kept, so 2047 bytes give 1.
    s.heapInUseKiB = long(info.uordblks / 1024);
    return s;
}

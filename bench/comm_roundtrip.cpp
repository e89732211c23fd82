// Manual measurement, not part of the suite: round trip of one exchange through LNZCom and the
// simulator.  comm_roundtrip [count] [simulator options...], e.g. comm_roundtrip 200 --baud 9600
#include "session/LNZCom.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // The first argument is the exchange count, 200 when there are no arguments; the rest are
    // handed to the simulator unchanged.
    const int count = arguments.isEmpty() ? 200 : arguments.takeFirst().toInt();
    SimProcess sim;
    if (!sim.start(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.errorString()));
        return 1;
    }
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(std::chrono::milliseconds(300));
    if (!com.OpenPort())
        return 1;
    QSignalSpy replied(&com, &CommObject::replied);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        replied.clear();
        QElapsedTimer clock;
        clock.start();
        // Unread bytes and any half-assembled reply are dropped before each request, so leftovers
        // of the previous exchange cannot complete this one. These steps also fall inside the
        // timed span.
        com.discardUnread();
        com.resetReplyAssembly();
        com.Transact(LinkCommand::read(0x1001));
        // A reply missing for 5 s ends the measurement with exit code 1.
        if (!replied.wait(5000)) {
            std::fprintf(stderr, "exchange %d: no replied()\n", i);
            return 1;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
        const LinkReply reply = replied.at(0).at(0).value<LinkReply>();
        if (!reply.accepted()) {
            std::fprintf(stderr, "exchange %d failed: %s\n", i, qPrintable(reply.describe()));
            return 1;
        }
    }
    // Times are sorted so that indexes give the figures: the median is at size/2 and p95 at size x
    // 95 / 100, e.g. 100 and 190 for 200 reads.
    std::sort(times.begin(), times.end());
    std::printf(
        "%d reads of X1 (11 + 10 bytes): min %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
        count, times.front(), times[times.size() / 2], times[times.size() * 95 / 100],
        times.back());
    return 0;
}

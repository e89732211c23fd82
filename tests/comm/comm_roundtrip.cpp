// Manual measurement, not part of the suite: round trip of one exchange through LNZCom and the
// simulator.  comm_roundtrip [count] [simulator options...], e.g. comm_roundtrip 200 --baud 9600
#include "session/CommandTransaction.h"
#include "session/LNZCom.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// Opens the simulator's link, times count exchanges of the same read one by one, and prints the
// spread in milliseconds. Any failure ends the program with exit code 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // The first argument is the count, and the remaining arguments go to the simulator.
    const int count = arguments.isEmpty() ? 200 : arguments.takeFirst().toInt();
    SimProcess sim;
    if (!sim.start(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.errorString()));
        return 1;
    }
    LNZCom com;
    com.setPortName(sim.linkPath());
    com.setTimingValue(300);
    if (!com.OpenPort())
        return 1;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QString stAdr, subAdr, commod = QStringLiteral("03"), commNo = QStringLiteral("1001"), data;
        qint16 retn = 3;
        QElapsedTimer clock;
        clock.start();
        const QString reply =
            CommandTransaction::Sendcomm(&com, stAdr, subAdr, commod, commNo, data, retn);
        // nsecsElapsed divided by 1e6 gives milliseconds with the fraction kept.
        times.push_back(clock.nsecsElapsed() / 1e6);
        // An empty reply counts as a failed exchange and stops the measurement.
        if (reply.isEmpty()) {
            std::fprintf(stderr, "exchange %d failed\n", i);
            return 1;
        }
    }
    // The times are sorted, so the indices give the percentiles. With 200 exchanges, the median is
    // times[100] and p95 is times[190].
    std::sort(times.begin(), times.end());
    std::printf(
        "%d reads of X1 (11 + 10 bytes): min %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
        count, times.front(), times[times.size() / 2], times[times.size() * 95 / 100],
        times.back());
    return 0;
}

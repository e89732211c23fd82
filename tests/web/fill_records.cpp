// Fills a records database for the site's browser test: a few units (one tagged with markup,
// one in Japanese), failures, and line-station runs.
//   kurvix-web-fill sqlite PATH
//   kurvix-web-fill server "host=/tmp/pg port=5433 dbname=kurvix_records user=postgres"
#include "history/RecordFixture.h"

#include "records/RecordConfig.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program name, a mode and its value are needed; a usage error exits with 2.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kurvix-web-fill sqlite PATH | server SETTING\n");
        return 2;
    }
    RecordStore store;
    bool opened = false;
    if (args.at(1) == QLatin1String("sqlite")) {
        opened = store.openSqlite(args.at(2));
    } else {
        QString error;
        const std::optional<RecordConfig::Server> server =
            RecordConfig::parseServer(args.at(2), &error);
        if (!server) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        opened = store.openServer(*server);
    }
    // Failing to open the store or to append a record exits with 1, printing the store's last
    // error.
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(store.lastError()));
        return 1;
    }
    // Thirty records, one minute apart, starting an hour ago. i 5 gets the markup tag and i 6 the
    // Japanese one, and multiples of 4 share one tag. i % 7 == 3 fails (3, 10, 17, 24) with 30
    // passed as makeRecord's last argument. The last six, i 24 to 29, are line-station runs in
    // slots 1 to 6 that share one job file and hash.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 30; ++i) {
        const QString tag = i == 5       ? QStringLiteral("<script>alert('x')</script>")
                            : i == 6     ? QStringLiteral("ユニット-7")
                            : i % 4 == 0 ? QStringLiteral("SN-24002")
                                         : QStringLiteral("SN-%1").arg(24100 + i);
        const bool failed = i % 7 == 3;
        JobRecord r = makeRecord(tag, i % 2 ? QStringLiteral("COM1") : QStringLiteral("COM2"),
                                 failed ? JobRecord::Outcome::ItemsFailed : JobRecord::Outcome::Ok,
                                 start.addSecs(60 * i), failed ? 30 : 0);
        if (i >= 24) {
            r.origin = JobRecord::Origin::LineStation;
            r.note = QStringLiteral("line station, slot %1").arg(i - 23);
            r.fileName = QStringLiteral("line-a.kxjob");
            r.fileSha256 = QString(64, QLatin1Char('b'));
        }
        if (!store.append(r)) {
            std::fprintf(stderr, "%s\n", qPrintable(store.lastError()));
            return 1;
        }
    }
    // The count of records appended, printed for the browser test to read.
    std::printf("30\n");
    return 0;
}

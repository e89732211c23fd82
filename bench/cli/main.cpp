// kurvix-cli-bench: start eight simulators at 9600 baud and time kurvix7-cli against them.
#include "bench/cli/CliBench.h"
#include "model/DataFile.h"
#include "support/SimProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Figures of kurvix7-cli at 9600 baud"));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("One run of each."));
    const QCommandLineOption repeats(QStringLiteral("repeats"),
                                     QStringLiteral("Runs of each figure (default 5)."),
                                     QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({quick, repeats});
    parser.process(app);
    // --quick forces one run. Otherwise --repeats applies with a floor of 1, so a non-numeric
    // value, which toInt reads as 0, also gives 1.
    const int runs = parser.isSet(quick) ? 1 : std::max(1, parser.value(repeats).toInt());

    constexpr int kPorts = 8;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList ports;
    // Each simulator is started at 9600 baud, and its link path becomes one of the tool's ports.
    // On the first failure main returns 1, and the simulators already made are destroyed along
    // with the vector.
    for (int i = 0; i < kPorts; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        if (!sims.back()->start({QStringLiteral("--baud"), QStringLiteral("9600")})) {
            std::fprintf(stderr, "simulator %d: %s\n", i + 1,
                         qPrintable(sims.back()->errorString()));
            return 1;
        }
        ports << sims.back()->linkPath();
    }

    QTemporaryDir dir;
    // The tool's job records go to this run's folder, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const QString file = dir.filePath(QStringLiteral("bench.dat"));
    PointTable table;
    // Each item k gets -100 + 24k, a rise of 24 per item; e.g. k = 5 gives 20.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table.setValue(k, qint16(-100 + 24 * k));
    if (!DataFile::write(file, table).ok()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }

    CliBench bench(QStringLiteral(KURVIX_CLI_PATH), ports, file, runs);
    // The code passed to finished becomes the return value of exec below, and so the process's
    // exit code.
    QObject::connect(&bench, &CliBench::finished, &app, &QCoreApplication::exit);
    bench.start();
    return QCoreApplication::exec();
}

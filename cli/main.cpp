// kurvix7-cli: the converter's linearizer from the command line, for production lines.
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/ExitCode.h"
#include "cli/FitRun.h"
#include "cli/HistoryRun.h"
#include "cli/LineJobRun.h"
#include "cli/PortsRun.h"
#include "cli/StopSignals.h"
#include "platform/MessageCatalogue.h"
#include "platform/QtSettingsStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KURVIX-7"));
    QCoreApplication::setOrganizationName(QStringLiteral("VORTAL SYSTEMS"));
    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(KURVIX_VERSION_MAJOR)
                                .arg(KURVIX_VERSION_MINOR)
                                .arg(KURVIX_VERSION_PATCH);
    QCoreApplication::setApplicationVersion(version);
    MessageCatalogue::setLanguage(MessageCatalogue::languageFor(QLocale::system()));

    const CliOptions options = CliOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(options.helpText.toLocal8Bit().constData(), stdout);
        return ExitCode::Success;
    case CliOptions::Action::Version:
        std::printf("kurvix7-cli %s\n", version.toLocal8Bit().constData());
        return ExitCode::Success;
    case CliOptions::Action::Error:
        std::fprintf(stderr, "kurvix7-cli: %s\nTry 'kurvix7-cli --help'.\n",
                     options.error.toLocal8Bit().constData());
        return ExitCode::UsageOrFile;
    case CliOptions::Action::Run:
        break;
    }

    if (options.command == CliOptions::Command::Fit) {
        // Files only: no port, so no event loop either.
        const FitRun::Output fit = FitRun::run(options);
        std::fputs(fit.out.toLocal8Bit().constData(), stdout);
        std::fputs(fit.err.toLocal8Bit().constData(), stderr);
        return fit.code;
    }
    // Where the by-id and by-path names are: the system's, or a test's own folder.
    const QString serialFolder = qEnvironmentVariableIsSet("KURVIX_SERIAL_FOLDER")
                                     ? qEnvironmentVariable("KURVIX_SERIAL_FOLDER")
                                     : QString::fromLatin1(SerialPortList::kSystemFolder);
    if (options.command == CliOptions::Command::Ports) {
        std::fputs(PortsRun::run(options, SerialPortList::systemPorts(serialFolder))
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return ExitCode::Success;
    }
    QtSettingsStore settings;
    if (options.command == CliOptions::Command::LineJob) {
        const LineJobRun::Output job = LineJobRun::run(options, settings, serialFolder);
        std::fputs(job.out.toLocal8Bit().constData(), stdout);
        std::fputs(job.err.toLocal8Bit().constData(), stderr);
        return job.code;
    }
    if (options.command == CliOptions::Command::History) {
        const HistoryRun::Output history = HistoryRun::run(
            options.history, RecordConfig::fromSettings(settings),
            [](const QString &text) { std::fputs(text.toLocal8Bit().constData(), stdout); });
        std::fputs(history.out.toLocal8Bit().constData(), stdout);
        std::fputs(history.err.toLocal8Bit().constData(), stderr);
        return history.code;
    }
    CliRun run(options, settings);
    QObject::connect(&run, &CliRun::finished, &app, &QCoreApplication::exit);
    // Ctrl+C, a line controller's SIGTERM, a hang-up or a closed output end each job after the
    // exchange on the line, so the report still comes and says which items were not written;
    // the handlers stay until the records are stored.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &run, &CliRun::stop);
    run.start();
    return QCoreApplication::exec();
}

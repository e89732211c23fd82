/*
 * Turns the command line into a job path and runs the station on that job. jobPathFor finds the
 * path the station option names. exec fills an empty path from a file dialog when the services
 * offer one, then reads and checks the job. A job that is refused is reported on stderr and
 * through the prompter before anything else is built. For an accepted job, exec builds the
 * recorder (which first recovers interrupted jobs), the station model, the tally that follows the
 * recorder, and the window, then runs the event loop and ends the model's program once the loop
 * returns.
 */
#include "station/StationStart.h"

#include "line/JobTally.h"
#include "line/StationModel.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "records/JobRecorder.h"
#include "records/RecordConfig.h"
#include "station/StationWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <cstdio>

std::optional<QString> StationStart::jobPathFor(const QStringList &arguments)
{
    // Index 0 is the program name, so the search starts at 1, and the first matching option wins:
    // "--station=a.kxjob" gives "a.kxjob".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a.startsWith(QLatin1String("--station=")))
            return a.mid(int(qstrlen("--station=")));
        if (a == QLatin1String("--station") || a == QLatin1String("-station")) {
            const QString next = arguments.value(i + 1);
            // value() past the end of the list gives an empty string, so a trailing "--station",
            // or one followed by another option such as "-x", gives an empty path that exec asks
            // for.
            return next.startsWith(QLatin1Char('-')) ? QString() : next;
        }
    }
    return std::nullopt;
}

int StationStart::exec(QString jobPath, Services &services)
{
    const QString title = MessageCatalogue::text(MessageId::StationTitle);
    // Without a file dialog service, an empty path goes straight to the usage text and kNoJob.
    if (jobPath.isEmpty() && services.fileDialogs)
        jobPath = services.fileDialogs->getOpenFileName(
            QDir::homePath(), MessageCatalogue::text(MessageId::LineJobFilter));
    if (jobPath.isEmpty()) {
        std::fputs((MessageCatalogue::text(MessageId::StationUsage) + QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return kNoJob;
    }
    const LineJob::ReadResult read = LineJob::read(jobPath);
    if (!read.ok()) {
        // Refused before any slot exists: no port is opened, nothing is sent.
        const QString text = LineJob::failureText(read, jobPath);
        std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        if (services.prompter)
            services.prompter->notify(title, text, Prompter::Icon::Critical);
        return kNoJob;
    }

    SettingsStore &settings = *services.settings;
    const RecordConfig config = RecordConfig::fromSettings(settings);
    JobRecorder recorder(config, QStringLiteral("kurvix7"), QCoreApplication::applicationVersion());
    // Interrupted jobs are recovered before the model records anything new, and their count is
    // shown in the window's message line.
    const int interrupted = recorder.recoverInterrupted();
    StationModel model(*read.job, recorder, [&settings](const QString &port) {
        return PortSetting::deviceFor(settings, port);
    });
    // The job's earlier runs are read on the records' thread; the window shows them when they come.
    JobTally tally(*read.job, config);
    tally.follow(recorder);
    StationWindow window(model, jobPath, *services.beeper, &tally);
    if (interrupted > 0)
        window.messageLabel()->setText(
            MessageCatalogue::text(MessageId::JobsInterrupted).arg(interrupted));
    window.show();
    // The tally is refreshed and the model started only after the window exists and is connected,
    // so their first signals reach it.
    tally.refresh();
    model.start();
    const int code = QApplication::exec();
    model.endProgram();
    return code;
}

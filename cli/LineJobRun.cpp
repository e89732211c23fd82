/*
 * Builds a line job from a checked data file and the given ports and writes it to the output path,
 * then reports on standard output as one compact JSON line, a one-line summary, or nothing with
 * --quiet. Each given port is looked up among the system's serial ports through the device its
 * setting names; when found, its stable name, description and serial replace the given name, with
 * a note on standard error unless quiet. A data file that fails its check, or a job that cannot be
 * written, ends the run with UsageOrFile and error lines only.
 */
#include "cli/LineJobRun.h"

#include "line/LineJob.h"
#include "line/SerialPortList.h"
#include "platform/PortSetting.h"
#include "texts/DataFileCheck.h"
#include "texts/FileErrorText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

LineJobRun::Output LineJobRun::run(const CliOptions &options, const SettingsStore &settings,
                                   const QString &serialFolder)
{
    Output output;
    // The file is checked before any port is looked up, so a bad file ends the run with a single
    // error line and no slot notes.
    const DataFileCheck::Result file =
        DataFileCheck::read(options.file, DataFileCheck::Range::Settable);
    if (!file.ok) {
        output.code = ExitCode::UsageOrFile;
        output.err = DataFileCheck::oneLine(options.file, file) + QLatin1Char('\n');
        return output;
    }
    LineJob job;
    job.table = file.table;
    job.dataFileName = QFileInfo(options.file).fileName();
    job.dataSha256 = file.sha256;
    job.readBack = options.verify;
    job.asFound = options.asFound;
    // An empty --pattern leaves tagPattern as LineJob sets it.
    if (!options.pattern.isEmpty())
        job.tagPattern = options.pattern;
    job.madeBy = QStringLiteral("kurvix7-cli ") + QCoreApplication::applicationVersion();

    // Each port by the name that follows its adapter, when the system gives one.
    const QList<SerialPortList::Port> system = SerialPortList::systemPorts(serialFolder);
    QJsonArray slotList;
    for (const QString &given : options.ports) {
        // A port not found among the system's keeps the name as given, with empty description and
        // serial.
        LineJob::Port port{given, {}, {}};
        if (const std::optional<SerialPortList::Port> found =
                SerialPortList::find(system, PortSetting::deviceFor(settings, given))) {
            port = {found->stableName(), found->description, found->serial};
            // The port is appended only after this note, so size()+1 is its 1-based slot; e.g. the
            // third given port reports slot 3.
            if (port.name != given && !options.quiet)
                output.err += QStringLiteral("slot %1: %2 kept as %3\n")
                                  .arg(job.ports.size() + 1)
                                  .arg(given, port.name);
        }
        job.ports << port;
        // Appended after the port, so size() here is that port's 1-based slot, matching the note
        // above.
        slotList.append(QJsonObject{{QStringLiteral("slot"), int(job.ports.size())},
                                    {QStringLiteral("port"), port.name},
                                    {QStringLiteral("given"), given},
                                    {QStringLiteral("description"), port.description},
                                    {QStringLiteral("serial"), port.serial}});
    }

    QString error;
    // A failed write keeps any slot notes already in err and adds the file error after them.
    if (!job.write(options.output, &error)) {
        output.code = ExitCode::UsageOrFile;
        output.err += FileErrorText::oneLine(options.output, error) + QLatin1Char('\n');
        return output;
    }
    // Every failure returned earlier, so the exit written into the JSON here is always Success.
    if (options.json) {
        const QJsonObject o{{QStringLiteral("command"), QStringLiteral("line-job")},
                            {QStringLiteral("output"), options.output},
                            {QStringLiteral("file"), job.dataFileName},
                            {QStringLiteral("file_sha256"), job.dataSha256},
                            {QStringLiteral("read_back"), job.readBack},
                            {QStringLiteral("as_found"), job.asFound},
                            {QStringLiteral("pattern"), job.tagPattern},
                            {QStringLiteral("slots"), slotList},
                            {QStringLiteral("exit"), int(output.code)}};
        output.out =
            QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    } else if (!options.quiet) {
        output.out =
            QStringLiteral("%1: %2 slot(s), read-back %3, as-found %4, tag pattern %5\n")
                .arg(options.output)
                .arg(job.ports.size())
                .arg(job.readBack ? QStringLiteral("on") : QStringLiteral("off"),
                     job.asFound ? QStringLiteral("on") : QStringLiteral("off"), job.tagPattern);
    }
    return output;
}

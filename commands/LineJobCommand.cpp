/*
 * Builds a line job from the table on screen and its source, and saves it through a file dialog.
 * jobOf only converts its arguments. save calls it with the live settings and the system's serial
 * ports, tells the operator when the write fails, and returns an empty path both when cancelled
 * and when the write fails.
 */
#include "commands/LineJobCommand.h"

#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "texts/FileErrorText.h"

#include <QCoreApplication>

LineJob LineJobCommand::jobOf(const Input &input, const SettingsStore &settings,
                              const QList<SerialPortList::Port> &systemPorts)
{
    LineJob job;
    job.table = input.table;
    job.dataFileName = input.source.fileName;
    job.dataSha256 = input.source.sha256;
    job.readBack = input.readBack;
    job.asFound = input.asFound;
    // The program name followed by the application's version string.
    job.madeBy = QStringLiteral("kurvix7 ") + QCoreApplication::applicationVersion();
    // The default keeps the port as the setting names it, with empty description and serial, for
    // when no system port matches.
    LineJob::Port port{input.port, {}, {}};
    // The setting's name is mapped to a device through the settings store; a match replaces it
    // with the adapter's stable name, description and serial.
    if (const std::optional<SerialPortList::Port> found =
            SerialPortList::find(systemPorts, PortSetting::deviceFor(settings, input.port)))
        port = {found->stableName(), found->description, found->serial};
    job.ports << port;
    return job;
}

QString LineJobCommand::save(const Input &input, Services &services, const QString &folder)
{
    const QString path = services.fileDialogs->getSaveFileName(
        folder, MessageCatalogue::text(MessageId::LineJobFilter),
        QString::fromLatin1(LineJob::kExtension));
    if (path.isEmpty())
        return {};
    // The system's ports are listed after the dialog, at the moment of writing.
    const LineJob job = jobOf(input, *services.settings, SerialPortList::systemPorts());
    QString error;
    if (!job.write(path, &error)) {
        services.prompter->notify(MessageCatalogue::text(MessageId::Title),
                                  FileErrorText::oneLine(path, error), Prompter::Icon::Critical);
        return {};
    }
    return path;
}

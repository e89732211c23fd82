/*
 * Starts the program in one of four ways, tried in order. A command-line answer is printed with no
 * GUI at all. A certificate export runs with no window. A line-station job opens its own window.
 * Otherwise LNZ::Main opens the main window, and it may decline to do so. The Qt-backed prompter,
 * beeper, settings, file dialogs and printers live on main's stack, and Services holds only
 * pointers to them, so they outlive the event loop.
 */
#include "app/CertificateExport.h"
#include "app/LNZ.h"
#include "app/MainDisp.h"
#include "app/ProgramOptions.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/QtSettingsStore.h"
#include "platform/Services.h"
#include "platform/gui/QtBeeper.h"
#include "platform/gui/QtFileDialogs.h"
#include "platform/gui/QtPrinterSystem.h"
#include "platform/gui/QtPrompter.h"
#include "session/LNZCom.h"
#include "station/StationStart.h"

#include <QApplication>
#include <QLockFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Answered before QApplication exists, so they need no display.
    if (const auto answer = ProgramOptions::answerFor(ProgramOptions::arguments(argc, argv))) {
        // The answer chooses whether it goes to stderr or to stdout, and its exit code becomes the
        // process's exit code.
        std::fputs(answer->output.toLocal8Bit().constData(), answer->toStderr ? stderr : stdout);
        return answer->exitCode;
    }
    // QT_QPA_PLATFORM only takes effect if it is set before QApplication is constructed, so the
    // certificate check has to come before the application.
    const std::optional<ProgramOptions::Certificate> certificate =
        ProgramOptions::certificateFor(ProgramOptions::arguments(argc, argv));
    // The certificate shows no window: it needs no display, whatever DISPLAY says.
    if (certificate)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KURVIX-7"));
    QApplication::setOrganizationName(QStringLiteral("VORTAL SYSTEMS"));
    // Same major.minor.patch form as the About dialog's version line.
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(KURVIX_VERSION_MAJOR)
                                            .arg(KURVIX_VERSION_MINOR)
                                            .arg(KURVIX_VERSION_PATCH));
    // The language is chosen before any catalogue text is read, including the certificate export's
    // messages.
    MessageCatalogue::setLanguage(MessageCatalogue::languageFor(QLocale::system()));
    if (certificate) {
        const QtSettingsStore settings;
        const CertificateExport::Result result = CertificateExport::run(*certificate, settings);
        // A message is printed only when there is one, with a newline added.
        if (!result.message.isEmpty())
            std::fputs((result.message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return result.exitCode;
    }

    QtPrompter prompter;
    QtBeeper beeper;
    QtSettingsStore settings;
    Services services;
    services.prompter = &prompter;
    services.beeper = &beeper;
    services.settings = &settings;
    QtFileDialogs fileDialogs;
    services.fileDialogs = &fileDialogs;
    QtPrinterSystem printers;
    services.printers = &printers;
    // The line station: its own window, beside a main window if one runs (the single-instance
    // rule is the main window's).
    if (const std::optional<QString> job =
            StationStart::jobPathFor(ProgramOptions::arguments(argc, argv)))
        return StationStart::exec(*job, services);
    // Each call makes a new LNZCom. Its port lookup holds settings by reference, which stays valid
    // because settings lives until main returns.
    auto makeComm = [&settings]() -> CommObject * {
        return new LNZCom(
            [&settings](const QString &port) { return PortSetting::deviceFor(settings, port); });
    };

    QString portText;
    std::unique_ptr<QLockFile> lock;
    // lock is kept in main's scope, so whatever LNZ::Main puts there lives until the program
    // exits.
    std::unique_ptr<MainDisp> window =
        LNZ::Main(services, makeComm, portText, QCoreApplication::applicationDirPath(),
                  LNZ::defaultLockFolder(), lock);
    // With no window there is no event loop, and the exit code is 0.
    if (!window)
        return 0;
    fileDialogs.setParent(window.get());
    return app.exec();
}

// kurvix7-web: the job records for a browser, behind nginx.
#include "platform/MessageCatalogue.h"
#include "platform/QtSettingsStore.h"
#include "records/RecordConfig.h"
#include "web/RecordSource.h"
#include "web/WebOptions.h"
#include "web/WebServer.h"
#include "web/WebSite.h"

#include <pthread.h>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <thread>

// Serves the web front end: it parses the options, opens the records store, binds the server and
// serves until a stop signal arrives or the server ends on its own. Each exit returns one of
// WebOptions' codes.
int main(int argc, char *argv[])
{
    // The graph and the certificate are drawn with the window's painter code, which needs a
    // GUI application's fonts but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed after QT_QPA_PLATFORM is set, because Qt chooses the platform plugin when the
    // application object is built.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KURVIX-7"));
    QCoreApplication::setOrganizationName(QStringLiteral("VORTAL SYSTEMS"));
    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(KURVIX_VERSION_MAJOR)
                                .arg(KURVIX_VERSION_MINOR)
                                .arg(KURVIX_VERSION_PATCH);
    QCoreApplication::setApplicationVersion(version);

    // Help, Version and Error return here, before any database or socket work.
    const WebOptions options = WebOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case WebOptions::Action::Help:
        std::fputs(options.helpText.toLocal8Bit().constData(), stdout);
        return WebOptions::Success;
    case WebOptions::Action::Version:
        std::printf("kurvix7-web %s\n", version.toLocal8Bit().constData());
        return WebOptions::Success;
    case WebOptions::Action::Error:
        std::fprintf(stderr, "kurvix7-web: %s\nTry 'kurvix7-web --help'.\n",
                     options.error.toLocal8Bit().constData());
        return WebOptions::Usage;
    case WebOptions::Action::Run:
        break;
    }

    QtSettingsStore settings;
    RecordSource source(RecordConfig::fromSettings(settings));
    QString error;
    // The store is opened up front, so a bad database setting exits with DatabaseError before any
    // port is bound.
    if (!source.store(&error)) {
        std::fprintf(stderr, "kurvix7-web: the records database cannot be opened: %s\n",
                     error.toLocal8Bit().constData());
        return WebOptions::DatabaseError;
    }
    // This is only a warning: the site still starts with signing on.
    if (options.signing && !source.onServer())
        std::fprintf(stderr,
                     "kurvix7-web: --signing needs the shared PostgreSQL records "
                     "database (Records/Database); no record can be signed here\n");
    WebSite site(source, WebSite::Settings{options.signing});
    WebServer server(site, options);

    // SIGINT and SIGTERM (systemd's stop) are taken by one thread that stops the server; the
    // others never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started after this point inherit the mask, so the waiter receives SIGINT and SIGTERM
    // through sigwait instead of through a handler.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a socket the peer has closed then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (!server.bind(&error)) {
        std::fprintf(stderr, "kurvix7-web: %s\n", error.toLocal8Bit().constData());
        return WebOptions::CannotListen;
    }
    // Names the listening target: "unix:" and the path when a socket path is given, otherwise
    // host:port.
    std::fprintf(stderr, "kurvix7-web %s: listening on %s\n", version.toLocal8Bit().constData(),
                 (options.socketPath.isEmpty()
                      ? QStringLiteral("%1:%2").arg(options.host).arg(server.boundPort())
                      : QStringLiteral("unix:") + options.socketPath)
                     .toLocal8Bit()
                     .constData());
    std::fflush(stderr);
    // The server is captured by reference; this holds because the thread is joined before main
    // returns.
    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // The waiter is still in sigwait when the server stopped on its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    // Removes the socket file so that none is left at the path after exit.
    if (!options.socketPath.isEmpty())
        std::remove(options.socketPath.toLocal8Bit().constData());
    return WebOptions::Success;
}

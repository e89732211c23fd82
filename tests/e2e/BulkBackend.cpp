/*
 * Base of the bulk-scenario backends. The constructor wires the recording prompter, beeper and
 * settings into the Services the window takes, and switches off the read-back after a download.
 * makeWindow builds the window on the subclass's comm factory. startWindow adds the connection
 * check, waits for it and applies the fault. The helpers poll the session until it is idle and run
 * commands through the window's buttons.
 */
#include "BulkBackend.h"

#include "platform/MessageCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

BulkBackend::BulkBackend()
{
    // The scenarios compare message texts word for word in English.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    services.prompter = &prompter;
    services.beeper = &beeper;
    services.settings = &settings;
    // The plain download; the read-back after it has tests of its own.
    settings.values.insert(QStringLiteral("VerifyAfterDownload"), QStringLiteral("0"));
}

MainDisp &BulkBackend::makeWindow()
{
    window = std::make_unique<MainDisp>(services, commFactory(), portText, QDir::tempPath());
    window->show();
    return *window;
}

MainDisp &BulkBackend::startWindow()
{
    MainDisp &w = makeWindow();
    w.session().checkConnection();
    waitIdle();
    afterStartUp();
    return w;
}

// qWait keeps the event loop turning every 5 ms, and that loop is where the session's job
// progresses; the function returns false once timeoutMs has passed.
bool BulkBackend::waitIdle(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (window->session().state() == ConverterSession::NoJob && !window->session().busy())
            return true;
        QTest::qWait(5);
    }
    return false;
}

bool BulkBackend::runCommand(bool upload, bool answerYes)
{
    // The answer is queued before the click, because the question is asked inside the click
    // handler.
    prompter.queueAnswers({answerYes});
    // Button 0 uploads and button 1 downloads.
    window->Cmd_UpDown_Click(upload ? 0 : 1);
    return waitIdle();
}

bool BulkBackend::commandSetEnabled() const
{
    return window->Cmd_UpDown(0)->isEnabled() && window->Cmd_UpDown(1)->isEnabled() &&
           window->Cmd_File(0)->isEnabled() && window->Cmd_File(1)->isEnabled() &&
           window->mnuFile()->menuAction()->isEnabled() &&
           window->mnuSet()->menuAction()->isEnabled();
}

QStringList BulkBackend::pointRequests()
{
    QStringList list;
    for (const QString &r : requests()) {
        // The two characters after the kind mark point items: "P1001FF9C" gives "10" and counts,
        // while " 0050" gives "00" and does not.
        if (r.mid(1, 2) == QLatin1String("10") || r.mid(1, 2) == QLatin1String("11"))
            list << r;
    }
    return list;
}

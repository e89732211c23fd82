#pragma once

#include "app/MainDisp.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/LNZCom.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QtTest>
#include <memory>

// The console's main window wired to lnzp-sim on a pseudo-terminal, with recording fakes for
// the operator's side. What the simulator received is read back as frame bodies: the bytes
// between STX and ETX, e.g. "  P1001FF9C".
class SimConsole {
public:
    SimConsole()
    {
        MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
        services.prompter = &prompter;
        services.beeper = &beeper;
        services.settings = &settings;
        // The plain download; the read-back after it has tests of its own.
        settings.values.insert(QStringLiteral("VerifyAfterDownload"), QStringLiteral("0"));
    }

    bool startSim(const QStringList &options)
    {
        if (!sim.start(options))
            return false;
        port = sim.linkPath();
        return true;
    }

    // Load handling, window shown, connection check: what start-up does after the opening screen.
    MainDisp &startWindow()
    {
        window = std::make_unique<MainDisp>(services, makeComm, port, QDir::tempPath());
        window->show();
        window->session().checkConnection();
        waitIdle();
        return *window;
    }

    // Answers the question, runs the command and waits until the job (if any) has ended.
    bool runCommand(bool upload, bool answerYes = true, int timeoutMs = 60000)
    {
        prompter.queueAnswers({answerYes});
        if (upload)
            window->Cmd_UpDown_Click(0);
        else
            window->Cmd_UpDown_Click(1);
        return waitIdle(timeoutMs);
    }

    bool waitIdle(int timeoutMs = 60000)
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

    static QString body(const QByteArray &frame)
    {
        const int etx = frame.indexOf('\x03');
        return QString::fromLatin1(frame.mid(1, etx < 0 ? -1 : etx - 1));
    }

    QStringList receivedBodies()
    {
        QStringList bodies;
        for (const QByteArray &f : sim.receivedFrames())
            bodies << body(f);
        return bodies;
    }

    // Point requests only (command numbers 1001.. and 1101..).
    QStringList pointBodies()
    {
        QStringList bodies;
        for (const QString &b : receivedBodies())
            if (b.mid(3, 2) == QLatin1String("10") || b.mid(3, 2) == QLatin1String("11"))
                bodies << b;
        return bodies;
    }

    bool commandSetEnabled() const;

    SimProcess sim;
    FakePrompter prompter;
    FakeBeeper beeper;
    MemorySettingsStore settings;
    Services services;
    ConverterSession::CommFactory makeComm = []() -> CommObject * { return new LNZCom(); };
    QString port;
    std::unique_ptr<MainDisp> window;
};

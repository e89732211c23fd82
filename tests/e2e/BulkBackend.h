#pragma once

#include "app/MainDisp.h"
#include "model/PointTable.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"
#include "support/MemorySettingsStore.h"
#include "support/ScriptedComm.h"

#include <QStringList>
#include <array>
#include <memory>
#include <optional>

// A converter behind the main window for the shared bulk scenarios: set up as a row asks, then
// asked what it received and what it holds. The operator's side is recording fakes.
class BulkBackend {
public:
    // What a row asks of the converter.
    struct Setup {
        bool portMissing = false;    // no device at the port name
        bool silentAtStart = false;  // no answer to the start-up check, answers afterwards
        bool slowLine = false;       // 9600 baud, so that a test can act during a job
        bool writes = false;         // the row downloads
        PointTable holds;            // the converter's values at start
        // After start-up: "", "silent", "noport", "model:CODE" (four hex digits, or a
        // malformed code), "model:esc", "model:nak", "enabling:nak", "refuse:ITEM",
        // "drop:ITEM", "garble:ITEM:DATA", "probe:CODE", "probe:drop".
        QString fault;
    };
    using Values = std::array<qint16, 50>;

    virtual ~BulkBackend() = default;

    // Empty when this backend can set the converter up so; otherwise why not (the row skips).
    virtual QString setUp(const Setup &setup) = 0;
    // The window on the converter's port, shown, before its connection check.
    MainDisp &makeWindow();
    // makeWindow, the connection check, then the fault; requests() count from here on.
    MainDisp &startWindow();
    // Until no job runs and the session is not busy.
    bool waitIdle(int timeoutMs = 60000);
    // Answers the question and runs upload (read) or download (write) from its button.
    bool runCommand(bool upload, bool answerYes = true);
    bool commandSetEnabled() const;

    // Requests the converter received, oldest first, as kind + item + data: "P1001FF9C".
    virtual QStringList requests() = 0;
    // Point requests only (items 1001.. and 1101..).
    QStringList pointRequests();
    // X1..X25 then Y1..Y25 as the converter holds them.
    virtual std::optional<Values> holds() = 0;
    virtual bool portOpen() = 0;
    // Keys operated at the converter (the key probe refused with "5") or released.
    virtual bool setKeys(bool on) = 0;
    // Keys operated at the first write from `item` on, in the job about to start.
    virtual void keysFromWrite(int item) = 0;
    virtual bool keysFromWriteTook() = 0;
    // True when the converter acts at exactly the write asked; a real line lands later.
    virtual bool exact() const = 0;
    // The scripted converter's record of port operations; none for a real line.
    virtual const ScriptedComm::Log *scriptedLog() const { return nullptr; }

    FakePrompter prompter;
    FakeBeeper beeper;
    MemorySettingsStore settings;
    Services services;
    QString portText;  // the window's port setting; the window refers to it
    std::unique_ptr<MainDisp> window;

protected:
    BulkBackend();
    virtual ConverterSession::CommFactory commFactory() = 0;
    // The fault that acts after start-up; from here on requests() counts.
    virtual void afterStartUp() = 0;
};

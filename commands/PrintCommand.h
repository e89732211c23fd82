#pragma once

#include "platform/MessageId.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class WindowForPrinting;
class prnselect;
struct Services;
class QWidget;

// The print command: choose a printer, then one second later capture the window in front and
// print it on one page.
class PrintCommand : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimer2Interval{1000};
    static constexpr MessageId kMsgTitle = MessageId::Title;
    static constexpr MessageId kMsgNoPrinter = MessageId::NoPrinter;

    // Uses the beeper, prompter and printers of services; nothing is owned.
    PrintCommand(WindowForPrinting &host, Services &services, QObject *parent = nullptr);

    void mnuFilePrint_Click();
    void Timer2_Timer();

    QTimer *Timer2() { return &m_timer2; }
    qint16 PrinterIndex() const { return m_printerIndex; }

    // Runs the printer dialog modally; exec() unless replaced (tests act as the operator here).
    using DialogRunner = std::function<void(prnselect &)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // The whole window in front: the application's active window, else fallback.
    static QImage GrabForegroundWindow(QWidget *fallback);
    // The window with its frame as it appears on the screen; where the platform cannot read the
    // screen (offscreen, Wayland) the window's own painting without the frame.
    static QImage GrabWindowBitmap(QWidget *window);

private:
    void tellNoPrinter();

    WindowForPrinting &m_host;
    Services &m_services;
    QTimer m_timer2;
    qint16 m_printerIndex = 0;
    DialogRunner m_runDialog;
};

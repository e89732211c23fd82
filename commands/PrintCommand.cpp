/*
 * Prints a screen picture of the window in front. mnuFilePrint_Click runs the printer dialog until
 * a printer is chosen or the dialog is cancelled, makes that printer current and starts the
 * single-shot Timer2. Timer2 hands control back to the event loop, so the area of the closed
 * dialog can repaint before the capture. When it fires, the front window is grabbed, given to the
 * host as its picture and printed fitted to the page. While the grab is taken, graph focus marks
 * are hidden and then shown again.
 */
#include "commands/PrintCommand.h"

#include "commands/WindowForPrinting.h"
#include "display/GraphView.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/gui/PrinterSystem.h"
#include "print/prnselect.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

PrintCommand::PrintCommand(WindowForPrinting &host, Services &services, QObject *parent)
    : QObject(parent),
      m_host(host),
      m_services(services)
{
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setSingleShot(true);
    m_timer2.setInterval(kTimer2Interval);
    connect(&m_timer2, &QTimer::timeout, this, &PrintCommand::Timer2_Timer);
}

void PrintCommand::mnuFilePrint_Click()
{
    m_services.beeper->beep();
    // prnselect leaves its result in m_printerIndex: kCancelled ends the command, an index of 0 or
    // more picks a printer, and any other value opens the dialog again.
    for (;;) {
        prnselect dialog(*m_services.beeper, *m_services.prompter, *m_services.printers,
                         m_printerIndex, m_host.dialogParent());
        // A set m_runDialog drives the dialog in place of exec.
        if (m_runDialog)
            m_runDialog(dialog);
        else
            dialog.exec();
        if (m_printerIndex == prnselect::kCancelled)
            return;
        if (m_printerIndex >= 0)
            break;
        // A name that matches no printer: ask again.
    }
    // When the printer cannot be made current, any capture still pending from an earlier print is
    // stopped and the operator is told.
    if (!m_services.printers->makeCurrent(m_printerIndex)) {
        m_timer2.stop();
        tellNoPrinter();
        return;
    }
    m_timer2.start();
}

void PrintCommand::Timer2_Timer()
{
    m_timer2.stop();
    const QImage picture = GrabForegroundWindow(m_host.windowToCapture());
    if (picture.isNull())
        return;  // nothing to capture, a window with no height for one
    m_host.setPicture2(picture);
    // A failed print gets the same no-printer notice.
    if (!m_services.printers->printImageFitted(picture))
        tellNoPrinter();
}

QImage PrintCommand::GrabForegroundWindow(QWidget *fallback)
{
    // The active window is captured when there is one; otherwise the host's window is used.
    QWidget *front = QApplication::activeWindow();
    return GrabWindowBitmap(front ? front : fallback);
}

QImage PrintCommand::GrabWindowBitmap(QWidget *window)
{
    // A null or hidden window gives a null image, and the timer handler then prints nothing.
    if (!window || !window->isVisible())
        return {};
    const QRect frame = window->frameGeometry();
    if (frame.isEmpty())
        return {};
    // The graph's keyboard mark belongs to the screen, not to the printed record.
    QList<QPointer<GraphView>> graphs;
    // Only graphs showing the mark are hidden and remembered, so only those get it back.
    for (GraphView *graph : window->findChildren<GraphView *>()) {
        if (graph->focusMarkShown()) {
            graph->setFocusMarkShown(false);
            // repaint, not update, so the mark is off the screen before the grab below.
            graph->repaint();
            graphs << graph;
        }
    }
    QImage image;
    if (QScreen *screen = window->screen()) {
        // grabWindow with id 0 takes the whole screen, so the frame is placed relative to the
        // screen's origin: a frame at (2020, 100) on a screen starting at (1920, 0) is grabbed
        // from (100, 100).
        const QPoint onScreen = frame.topLeft() - screen->geometry().topLeft();
        image = screen->grabWindow(0, onScreen.x(), onScreen.y(), frame.width(), frame.height())
                    .toImage();
    }
    // A failed grab, or one whose size is not the frame's times the pixel ratio, is replaced by
    // the widget rendering itself, which leaves out the window frame.
    if (image.isNull() || image.size() != frame.size() * image.devicePixelRatio())
        image = window->grab().toImage();
    // QPointer skips any graph deleted since it was hidden.
    for (const QPointer<GraphView> &graph : std::as_const(graphs)) {
        if (graph)
            graph->setFocusMarkShown(true);
    }
    return image;
}

void PrintCommand::tellNoPrinter()
{
    m_services.prompter->notify(MessageCatalogue::text(kMsgTitle),
                                MessageCatalogue::text(kMsgNoPrinter), Prompter::Icon::None);
}

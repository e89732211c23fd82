/*
 * Turns the converter session's signals into changes on the main window's widgets, and gives the
 * window's commands back when a job ends. While the session is busy, status text and progress
 * steps are held in two pending optionals and drawn together by flushView, either when the
 * single-shot refresh timer fires or when a method needs the screen to be current first. Timer3
 * times the keys-in-use notice: onKeysInOperation shows it, and the timer's handler hides it and
 * leaves the outcome word in the first panel. When setCommandSetEnabled(false) locks the commands
 * it saves the focused widget, and restoreFocus at the job's end puts the focus back.
 */
#include "app/SessionPresenter.h"

#include "app/MainDispLayout.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>

namespace {
// How long the keys-in-use notice stays on screen before Timer3 takes it away.
constexpr std::chrono::milliseconds kTimer3Interval{3000};
// About two screen frames: a transfer's steps still look smooth.
constexpr std::chrono::milliseconds kViewRefresh{30};
}  // namespace

SessionPresenter::SessionPresenter(MainDispLayout &layout, ConverterSession &session,
                                   Services &services, QObject *parent)
    : QObject(parent),
      m_layout(layout),
      m_session(session),
      m_services(services)
{
    // The timer is started only when it is not already running, so a burst of updates draws once,
    // with the last value: progress 3, 4 and 5 inside 30 ms give a single setValue(5).
    m_viewRefresh.setSingleShot(true);
    m_viewRefresh.setInterval(kViewRefresh);
    connect(&m_viewRefresh, &QTimer::timeout, this, &SessionPresenter::flushView);
    m_timer3.setInterval(kTimer3Interval);
    // Timer3 repeats unless it is stopped, so the handler stops it to take the notice away only
    // once.
    connect(&m_timer3, &QTimer::timeout, this, [this] {
        setKeyNoticeVisible(false);
        m_timer3.stop();
        // The notice goes, its word stays in the exchange panel until the next exchange, so an
        // operator who looked away still sees why nothing was written.
        setStatusPanel(MessageCatalogue::text(MessageId::OutcomeKeysInUse));
    });

    ConverterSession *s = &m_session;
    // Clear empties the first panel, Ok gives the OK word, and any other mark gives the NG word.
    connect(s, &ConverterSession::exchangeMark, this, [this](LinkReply::Mark mark) {
        setStatusPanel(mark == LinkReply::Mark::Clear
                           ? QString()
                           : MessageCatalogue::text(mark == LinkReply::Mark::Ok
                                                        ? MessageId::ExchangeOk
                                                        : MessageId::ExchangeNg));
    });
    connect(s, &ConverterSession::commError, this, [this] { setCommErrorVisible(true); });
    connect(s, &ConverterSession::keysInOperation, this, &SessionPresenter::onKeysInOperation);
    // Any job other than WriteJob gets the upload caption.
    connect(s, &ConverterSession::transferStarted, this, [this](ConverterSession::State job) {
        showTransferFrame(MessageCatalogue::text(
            job == ConverterSession::WriteJob ? MessageId::DownloadNow : MessageId::UploadNow));
    });
    connect(s, &ConverterSession::progressStarted, this, [this] { showProgress1(0); });
    connect(s, &ConverterSession::progress, this, &SessionPresenter::setProgress1);
    // Verifying reuses the transfer frame's caption and starts the bar again from 0 through the
    // held path.
    connect(s, &ConverterSession::verifyStarted, this, [this] {
        m_layout.Lbl_UPmsg()->setText(MessageCatalogue::text(MessageId::VerifyNow));
        setProgress1(0);
    });
    connect(s, &ConverterSession::activityChanged, this, &SessionPresenter::onActivityChanged);
}

void SessionPresenter::showConnectionChecked(const QString &portDetail)
{
    // A held status or progress value is drawn now, so it cannot land after what this method
    // shows. The port detail has its CR-LF pairs turned into spaces so it fits on the panel's
    // single line.
    flushView();
    if (!m_session.isOnline())
        enableMnuFile();
    // An offline start shows no box; the second panel names the device that did not open.
    m_layout.statusPanel(1)->setText(
        QString(portDetail).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

void SessionPresenter::onKeysInOperation()
{
    flushView();
    // QTimer::start restarts a running timer, so a repeated signal gives the notice its full
    // interval again.
    m_timer3.start();
    setKeyNoticeVisible(true);
    m_services.beeper->beep();
}

// Every end other than Ended flushes, then returns the commands and the focus.
bool SessionPresenter::showJobEnd(const JobReport &report)
{
    flushView();
    switch (report.end) {
    // Here the frame and the bar are left as they are, and false means nothing more is to be
    // reported.
    case JobReport::End::KeysAtProbe:
        setCommandSetEnabled(true);
        restoreFocus();
        return false;
    case JobReport::End::KeysDuringWrite:
        // The report's one box says the keys and how many values are now written.
        hideTransferFrame();
        setCommandSetEnabled(true);
        restoreFocus();
        return true;
    // Nothing on screen changes, and false is returned.
    case JobReport::End::Ended:
        return false;
    // Every other end puts away the bar, the frame and the first panel's text.
    default:
        hideProgress1();
        hideTransferFrame();
        setStatusPanel(QString());
        setCommandSetEnabled(true);
        restoreFocus();
        return true;
    }
}

// This method only locks the commands; giving them back is left to showJobEnd.
void SessionPresenter::onActivityChanged()
{
    // The start-up check locks the commands like every other talk with the converter.
    if (m_session.activity() == ConverterSession::Activity::ConnectionCheck)
        setCommandSetEnabled(false);
    // Cancel is enabled exactly while the session is busy.
    m_layout.Cmd_Cancel()->setEnabled(m_session.busy());
}

void SessionPresenter::setStatusPanel(const QString &text)
{
    // While busy the text waits for the refresh timer; otherwise it is written at once.
    if (m_session.busy()) {
        m_pendingStatus = text;
        if (!m_viewRefresh.isActive())
            m_viewRefresh.start();
        return;
    }
    m_layout.statusPanel(0)->setText(text);
}

void SessionPresenter::flushView()
{
    // The timer is stopped so it cannot fire again with nothing left to draw. std::exchange
    // empties each optional, so every held value is drawn only once.
    m_viewRefresh.stop();
    if (m_pendingStatus)
        m_layout.statusPanel(0)->setText(*std::exchange(m_pendingStatus, std::nullopt));
    if (m_pendingProgress)
        m_layout.ProgressBar1()->setValue(*std::exchange(m_pendingProgress, std::nullopt));
}

void SessionPresenter::restoreFocus()
{
    // The QPointer turns null if the widget was destroyed. Clearing it means a later restore with
    // no new lock sends the focus to the tabs.
    QWidget *before = std::exchange(m_focusBefore, nullptr);
    if (before && before->isEnabled() && before->isVisible())
        before->setFocus();
    else
        m_layout.SSTab1()->setFocus();
}

void SessionPresenter::setCommandSetEnabled(bool enabled)
{
    // Locking the commands may take the focus from a button that is locked; the job's end puts
    // it back.
    QWidget *focus = QApplication::focusWidget();
    // A lock counts only while mnuSet is still enabled, so a second lock cannot overwrite the
    // focus saved by the first. Only a widget in the tabs' own window is saved.
    const bool locking = !enabled && m_layout.mnuSet()->menuAction()->isEnabled();
    if (locking && focus && focus->window() == m_layout.SSTab1()->window())
        m_focusBefore = focus;
    m_layout.Cmd_UpDown(0)->setEnabled(enabled);
    m_layout.Cmd_File(0)->setEnabled(enabled);
    m_layout.Cmd_UpDown(1)->setEnabled(enabled);
    m_layout.Cmd_File(1)->setEnabled(enabled);
    m_layout.mnuFile()->menuAction()->setEnabled(enabled);
    m_layout.mnuSet()->menuAction()->setEnabled(enabled);
}

void SessionPresenter::enableMnuFile() { m_layout.mnuFile()->menuAction()->setEnabled(true); }

void SessionPresenter::showTransferFrame(const QString &caption)
{
    m_layout.Lbl_UPmsg()->setText(caption);
    m_layout.Lbl_UPmsg()->show();
    m_layout.Frame4()->show();
}

void SessionPresenter::hideTransferFrame()
{
    m_layout.Frame4()->hide();
    m_layout.Lbl_UPmsg()->hide();
}

void SessionPresenter::showProgress1(int value)
{
    // A step still waiting is dropped, so the next flush cannot overwrite this starting value with
    // an older one.
    m_pendingProgress.reset();
    m_layout.ProgressBar1()->show();
    m_layout.ProgressBar1()->setValue(value);
}

void SessionPresenter::setProgress1(int value)
{
    m_pendingProgress = value;
    if (!m_viewRefresh.isActive())
        m_viewRefresh.start();
}

void SessionPresenter::hideProgress1()
{
    // A waiting step is drawn before the bar is hidden, so nothing stays held for the hidden bar.
    flushView();
    m_layout.ProgressBar1()->hide();
}

void SessionPresenter::setCommErrorVisible(bool visible)
{
    m_layout.Text_readmsg2()->setVisible(visible);
}

void SessionPresenter::setKeyNoticeVisible(bool visible)
{
    m_layout.Text_readmsg3()->setVisible(visible);
}

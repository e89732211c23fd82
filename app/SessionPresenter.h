#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

class ConverterSession;
class JobReport;
class MainDispLayout;
class QWidget;
struct Services;

// Shows on the main window what the session is doing: the transfer frame with its caption and
// progress, the status panels, the notices of a failed exchange and of keys in use, the Cancel
// button, and how a job ended on screen. It decides nothing about the table or the converter.
class SessionPresenter : public QObject {
    Q_OBJECT
public:
    // Connects to the session at once. Uses the prompter and beeper of services.
    SessionPresenter(MainDispLayout &layout, ConverterSession &session, Services &services,
                     QObject *parent = nullptr);

    QTimer &Timer3() { return m_timer3; }

    // The first status panel; during a job at most once per refresh.
    void setStatusPanel(const QString &text);
    // Cmd_UpDown(0), Cmd_File(0), Cmd_UpDown(1), Cmd_File(1), mnuFile, mnuSet, in that order.
    void setCommandSetEnabled(bool enabled);
    void enableMnuFile();
    void showTransferFrame(const QString &caption);
    void hideTransferFrame();
    void showProgress1(int value);
    void setProgress1(int value);
    void hideProgress1();
    void setCommErrorVisible(bool visible);
    void setKeyNoticeVisible(bool visible);
    // Draws what waits for the next refresh now.
    void flushView();

    // After the connection check: the File menu when offline, the port detail in the second panel.
    void showConnectionChecked(const QString &portDetail);
    // After a job: the frame and bars put away and the commands given back, as the end asks.
    // False when the job's end leaves nothing more to report (keys at the probe, program ended).
    bool showJobEnd(const JobReport &report);

private:
    // The focus goes back where it was before the commands were locked, or else to the tabs.
    void restoreFocus();
    void onKeysInOperation();
    void onActivityChanged();

    MainDispLayout &m_layout;
    ConverterSession &m_session;
    Services &m_services;
    QTimer m_timer3;
    // During a job the status panel and the progress step are drawn at most once per refresh,
    // not once per item: the last value wins.
    QTimer m_viewRefresh;
    std::optional<QString> m_pendingStatus;
    std::optional<int> m_pendingProgress;
    // Where the focus was when the commands were locked for a job.
    QPointer<QWidget> m_focusBefore;
};

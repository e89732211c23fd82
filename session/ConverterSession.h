#pragma once

#include "model/PointTable.h"
#include "session/JobReport.h"
#include "wire/LinkCommand.h"
#include "wire/LinkReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>

#include "session/CommObject.h"

// The converter session: port bring-up, the connection and model checks, and the bulk read and
// write jobs, driven by replies and single-shot timers. It asks nothing and shows nothing; the
// window observes its signals.
class ConverterSession : public QObject {
    Q_OBJECT
public:
    using CommFactory = std::function<CommObject *()>;

    static constexpr int kCommNoCount = 53;
    static constexpr std::chrono::milliseconds kShortWait{100};
    static constexpr std::chrono::milliseconds kCheckTiming{200};  // connection check
    static constexpr std::chrono::milliseconds kJobTiming{300};    // identification and jobs
    static constexpr qint16 kSupportedModel = 1428;
    static constexpr quint16 kCheckCommNo = 0x0050;
    static constexpr quint16 kEnablingCommNo = 0x0000;
    static constexpr qint16 kEnablingCode = 0x4827;
    static constexpr quint16 kModelCommNo = 0x0030;
    static constexpr quint16 kProbeCommNo = 0x0070;
    static constexpr qint16 kProbeData = 0x0001;

    enum : qint16 { NoJob = 0, WriteJob = 3, ReadJob = 4 };
    enum class Activity { Idle, ConnectionCheck, Identification, Job };
    enum class Refusal { WrongModel, NoConnection };

    explicit ConverterSession(CommFactory factory, QObject *parent = nullptr);
    ~ConverterSession() override;

    // The command numbers of items 0 to 52, as texts.
    static std::array<QString, kCommNoCount> makeCommNoTable();
    const std::array<QString, kCommNoCount> &CommNoTable() const { return m_commNoTable; }
    // The command number of item 1 to 50.
    static quint16 commNoOf(int item);

    void setPortText(const QString &portText) { m_portText = portText; }
    QString PortText() const { return m_portText; }

    // The connection check of start-up; connectionChecked() when it is over.
    void communicate();
    // A bulk command the operator confirmed: the identification check, then the job.
    // bulkRefused() or jobFinished() tell the end. A verified download reads every value back
    // after writing, on the same link. toWrite is what a download writes (the reads ignore it);
    // what an upload read comes back only in the report's values.
    void startBulk(JobReport::Job job, const PointTable &toWrite = PointTable(),
                   bool verifyAfterWrite = false);
    // The identification check alone; identityChecked() tells the end, the port is released.
    void checkIdentity();
    // Ends a check or job after the exchange in flight; a job then reports Cancelled.
    void cancel();
    // The program ends: nothing more is sent, the port is released.
    void shutdown();
    // The operator refused closing: resume the held link where it was.
    void closeRefused();

    // One exchange: discard what is pending, then send; the reply comes to the step given.
    void Sendcomm(const LinkCommand &command);

    Activity activity() const { return m_activity; }
    bool busy() const { return m_activity != Activity::Idle; }
    bool OnlineFlag() const { return m_onlineFlag; }
    bool LinkActive() const { return m_linkActive; }
    bool ModelMismatch() const { return m_modelMismatch; }
    qint16 ModelCode() const { return m_modelCode; }
    qint16 SeqState() const { return m_seqState; }
    // The link is held open between jobs (the sequencer's timer runs in the original design).
    bool Timer1Running() const { return m_timer1Running; }
    CommObject *LNZCom() const { return m_com; }
    // The station address the converter answered with last; null before any reply.
    QChar StationSeen() const { return m_stationSeen; }
    // The device and the reason of the last port failure, for messages.
    QString lastDevice() const;
    QString lastPortError() const;

Q_SIGNALS:
    // First panel of the status bar: "OK", "NG" or empty.
    void statusPanel(const QString &text);
    // An exchange got no reply: the communication-error notice shows.
    void commError();
    void connectionChecked(bool online);
    void bulkRefused(ConverterSession::Refusal why);
    // ModelMismatch() and ModelCode() tell a wrong model from no answer.
    void identityChecked(bool online);
    // A verified download has written its items and now reads them back.
    void verifyStarted();
    // The probe was refused for key operation: nothing is written, the link stays held.
    void keysInOperation();
    // A job reaches its items: the transfer frame shows (WriteJob or ReadJob).
    void transferStarted(qint16 job);
    void progressStarted();
    void progress(int done);
    void itemRead(int item, qint16 value);
    void itemWritten(int item);
    void jobFinished(const JobReport &report);
    void activityChanged(ConverterSession::Activity activity);

private:
    using Step = void (ConverterSession::*)(const LinkReply &);

    void setActivity(Activity activity);
    void bringUp(std::chrono::milliseconds timing);
    void send(const LinkCommand &command, Step next);
    void onReplied(const LinkReply &reply);
    void releaseComm();

    void onCheckReply(const LinkReply &reply);
    void endCheck(bool portClosed, bool open);
    void onEnablingReply(const LinkReply &reply);
    void onModelReply(const LinkReply &reply);
    void communicate1();
    void endIdentification();
    void startJob();
    void onProbeReply(const LinkReply &reply);
    void startItems();
    void afterShortWait();
    void sendItem();
    void onReadReply(const LinkReply &reply);
    void onWriteReply(const LinkReply &reply);
    enum class Next { Sent, VerifySent, Cancelled, Completed };
    // Sends the job's next request, if any; what the job does next.
    Next sendNext();
    void afterItem(Next next);
    void finishJob(JobReport::End end);
    static JobReport::Item itemOutcome(const LinkReply &reply);
    // Only a refusal or a request never sent is known not written.
    static JobReport::Item writeOutcome(const LinkReply &reply);

    CommFactory m_factory;
    QPointer<CommObject> m_com;
    std::array<QString, kCommNoCount> m_commNoTable;
    QString m_portText;

    Activity m_activity = Activity::Idle;
    Step m_next = nullptr;
    bool m_onlineFlag = false;
    bool m_linkActive = false;
    bool m_modelMismatch = false;
    qint16 m_modelCode = 0;
    qint16 m_seqState = NoJob;
    bool m_timer1Running = false;
    bool m_cancelRequested = false;
    bool m_ending = false;
    JobReport::Job m_job = JobReport::Job::Upload;
    bool m_verify = false;
    bool m_identifyOnly = false;
    // The items are being read (an upload, a read-back, or the read-back after a download).
    bool m_reading = false;

    QTimer m_shortWait;
    int m_item = 0;
    JobReport m_report;
    PointTable m_writeValues;
    QElapsedTimer m_jobClock;
    QString m_lastDevice;
    QString m_lastPortError;
    QChar m_stationSeen;
};

#pragma once

#include "model/PointTable.h"
#include "session/BulkJob.h"
#include "session/CommObject.h"
#include "session/JobReport.h"
#include "session/LinkChecks.h"
#include "session/PortLink.h"
#include "wire/LinkReply.h"

#include <QObject>
#include <QString>
#include <array>

// The converter session as the window, the command line and the benchmark see it: the port
// link, the checks and the bulk job behind one set of commands and signals. It asks nothing
// and shows nothing; verdicts and states are typed, the texts are made by whoever shows them.
class ConverterSession : public QObject {
    Q_OBJECT
public:
    using CommFactory = PortLink::CommFactory;

    static constexpr int kCommNoCount = 53;
    static constexpr qint16 kSupportedModel = LinkChecks::kSupportedModel;

    // The job the session is running (3 and 4 as the sequencer has always numbered them).
    enum State : qint16 { NoJob = 0, WriteJob = 3, ReadJob = 4 };
    enum class Activity { Idle, ConnectionCheck, Identification, Job };
    enum class Refusal { WrongModel, NoConnection };

    explicit ConverterSession(CommFactory factory, QObject *parent = nullptr);
    ~ConverterSession() override;

    // The command numbers of items 0 to 52, as texts.
    static std::array<QString, kCommNoCount> makeCommNoTable();
    const std::array<QString, kCommNoCount> &commNoTable() const { return m_commNoTable; }

    void setPortName(const QString &portName) { m_link.setPortName(portName); }
    // The port stays open between checks and jobs (see PortLink::setKeepOpen).
    void setKeepPortOpen(bool keep) { m_link.setKeepOpen(keep); }
    QString portName() const { return m_link.portName(); }

    // The connection check of start-up; connectionChecked() when it is over.
    void checkConnection();
    // A bulk command the operator confirmed: the identification check, then the job.
    // bulkRefused() or jobFinished() tell the end. A verified download reads every value back
    // after writing, on the same link. toWrite is what a download writes (the reads ignore it);
    // what an upload read comes back only in the report's values.
    void startBulk(JobReport::Job job, const PointTable &toWrite = PointTable(),
                   bool verifyAfterWrite = false);
    // The next part of a job whose identification check accepted the converter (the writes
    // after the as-found read): no second check while the converter stays accepted; checked
    // again when it is not. Ends as startBulk() does.
    void continueBulk(JobReport::Job job, const PointTable &toWrite = PointTable(),
                      bool verifyAfterWrite = false);
    // The identification check alone; identityChecked() tells the end, the port is released.
    void checkIdentity();
    // Ends a check or job after the exchange in flight; a job then reports Cancelled.
    void cancel();
    // The program ends: nothing more is sent, the port is released.
    void shutdown();
    // The operator refused closing: resume the held link where it was.
    void closeRefused();

    Activity activity() const { return m_activity; }
    bool busy() const { return m_activity != Activity::Idle; }
    bool isOnline() const { return m_checks.isOnline(); }
    bool isLinkActive() const { return m_link.isLinkActive(); }
    bool modelMismatch() const { return m_checks.modelMismatch(); }
    qint16 modelCode() const { return m_checks.modelCode(); }
    State state() const { return m_state; }
    bool isLinkHeld() const { return m_link.isLinkHeld(); }
    CommObject *comm() const { return m_link.comm(); }
    QChar stationSeen() const { return m_link.stationSeen(); }
    // The device and the reason of the last port failure, for messages.
    QString lastDevice() const { return m_link.lastDevice(); }
    QString lastPortError() const { return m_link.lastPortError(); }

Q_SIGNALS:
    // The verdict of an exchange for the status panel; Clear ends its moment.
    void exchangeMark(LinkReply::Mark mark);
    // An exchange got no reply: the communication-error notice shows.
    void commError();
    void connectionChecked(bool online);
    void bulkRefused(ConverterSession::Refusal why);
    // modelMismatch() and modelCode() tell a wrong model from no answer.
    void identityChecked(bool online);
    // A verified download has written its items and now reads them back.
    void verifyStarted();
    // The probe was refused for key operation: nothing is written, the link stays held.
    void keysInOperation();
    // A job reaches its items: the transfer frame shows (WriteJob or ReadJob).
    void transferStarted(ConverterSession::State job);
    void progressStarted();
    void progress(int done);
    void itemRead(int item, qint16 value);
    void itemWritten(int item);
    // A write is about to go out: from here on the converter may hold value.
    void writing(int item, qint16 value);
    void jobFinished(const JobReport &report);
    void activityChanged(ConverterSession::Activity activity);

private:
    void setActivity(Activity activity);
    void identify();
    // Holds the link and runs the bulk job on the converter the check accepted.
    void runJob();
    void onConnectionChecked(bool online);
    void onIdentified();
    void onJobFinished(const JobReport &report);

    PortLink m_link;
    LinkChecks m_checks{m_link};
    BulkJob m_job{m_link};
    std::array<QString, kCommNoCount> m_commNoTable;

    Activity m_activity = Activity::Idle;
    State m_state = NoJob;
    bool m_cancelRequested = false;
    bool m_ending = false;
    // What the identification check is for: a job, or the check alone.
    bool m_identifyOnly = false;
    JobReport::Job m_jobKind = JobReport::Job::Upload;
    PointTable m_toWrite;
    bool m_verify = false;
};

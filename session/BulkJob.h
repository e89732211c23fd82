#pragma once

#include "model/PointTable.h"
#include "session/JobReport.h"
#include "wire/LinkReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class PortLink;

// One bulk job on a link the identification check accepted: the key-operation probe before a
// download, the 50 items, the read-back of a verified download. It stops between exchanges
// when cancelled and ends with a typed JobReport.
class BulkJob : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShortWait{100};
    static constexpr quint16 kProbeCommNo = 0x0070;
    static constexpr qint16 kProbeData = 0x0001;

    explicit BulkJob(PortLink &link, QObject *parent = nullptr);

    // The command number of item 1 to 50.
    static quint16 commNoOf(int item);

    // toWrite is what a download writes; the reads ignore it. verify applies to downloads only.
    void start(JobReport::Job job, const PointTable &toWrite, bool verify);
    bool isRunning() const { return m_running; }
    // Ends the job after the exchange on the line; at once while nothing is on it.
    void cancel();
    // The program ends: the job stops where it is and reports End::Ended with what it did; a
    // write on the line counts as sent without a reply.
    void stop();

Q_SIGNALS:
    // The verdict of an exchange for the status panel; Clear ends its moment.
    void exchangeMark(LinkReply::Mark mark);
    // An exchange got no reply: the communication-error notice shows.
    void commError();
    // The probe was refused for key operation: nothing is written, the link stays held.
    void keysInOperation();
    // The job reaches its items: the transfer frame shows.
    void transferStarted();
    void progressStarted();
    void progress(int done);
    void itemRead(int item, qint16 value);
    void itemWritten(int item);
    // A write is about to go out: from here on the converter may hold value.
    void writing(int item, qint16 value);
    // A verified download has written its items and now reads them back.
    void verifyStarted();
    void finished(const JobReport &report);

private:
    enum class Next { Sent, VerifySent, Cancelled, Completed };

    void onProbeReply(const LinkReply &reply);
    void startItems();
    void afterShortWait();
    void sendItem();
    // ReadDataSet: an accepted reply with four hex digits gives the item its value.
    void onReadReply(const LinkReply &reply);
    void onWriteReply(const LinkReply &reply);
    // OK for a reply that did its part, NG for another one; no reply at all shows the
    // communication-error notice instead (unless the request was given up unsent).
    void markReply(const LinkReply &reply, bool done);
    // Sends the job's next request, if any; what the job does next.
    Next sendNext();
    void afterItem(Next next);
    void finish(JobReport::End end);
    static JobReport::Item readOutcome(const LinkReply &reply);
    // Only a refusal or a request never sent is known not written.
    static JobReport::Item writeOutcome(const LinkReply &reply);

    PortLink &m_link;
    QTimer m_shortWait;
    QElapsedTimer m_clock;
    JobReport m_report;
    PointTable m_toWrite;
    bool m_running = false;
    bool m_verify = false;
    // The items are being read (an upload, a read-back, or the read-back after a download).
    bool m_reading = false;
    bool m_cancelRequested = false;
    int m_item = 0;
    // A request of the items is on the line (sent, its reply not handled yet).
    bool m_onLine = false;
};

#include "session/BulkJob.h"

#include "session/PortLink.h"
#include "wire/LinkCommand.h"

BulkJob::BulkJob(PortLink &link, QObject *parent)
    : QObject(parent),
      m_link(link)
{
    qRegisterMetaType<JobReport>();
    m_shortWait.setSingleShot(true);
    m_shortWait.setTimerType(Qt::PreciseTimer);  // a designed 100 ms
    m_shortWait.setInterval(kShortWait);
    connect(&m_shortWait, &QTimer::timeout, this, &BulkJob::afterShortWait);
}

quint16 BulkJob::commNoOf(int item)
{
    return item <= PointTable::kPointsPerAxis ? quint16(0x1000 + item)
                                              : quint16(0x1100 + item - PointTable::kPointsPerAxis);
}

void BulkJob::start(JobReport::Job job, const PointTable &toWrite, bool verify)
{
    m_running = true;
    m_cancelRequested = false;
    m_report = JobReport();
    m_report.job = job;
    m_verify = verify && job == JobReport::Job::Download;
    m_report.verified = m_verify;
    m_reading = job != JobReport::Job::Download;
    m_toWrite = toWrite;
    if (!m_reading)
        m_report.written = toWrite;
    m_clock.start();
    if (m_reading) {
        startItems();
        return;
    }
    m_link.exchange(LinkCommand::write(kProbeCommNo, kProbeData),
                    [this](const LinkReply &reply) { onProbeReply(reply); });
}

void BulkJob::markReply(const LinkReply &reply, bool done)
{
    if (done)
        Q_EMIT exchangeMark(LinkReply::Mark::Ok);
    else if (!reply.text.isEmpty())
        Q_EMIT exchangeMark(LinkReply::Mark::Ng);
    else if (reply.failure != LinkReply::Failure::Aborted)
        Q_EMIT commError();
}

void BulkJob::onProbeReply(const LinkReply &reply)
{
    markReply(reply, reply.accepted());
    if (reply.keysOperated()) {
        Q_EMIT keysInOperation();
        Q_EMIT exchangeMark(LinkReply::Mark::Clear);
        finish(JobReport::End::KeysAtProbe);
        return;
    }
    // Another refusal, or none: the values are written all the same.
    if (m_cancelRequested) {
        finish(JobReport::End::Cancelled);
        return;
    }
    startItems();
}

void BulkJob::startItems()
{
    Q_EMIT transferStarted();
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    m_shortWait.start();
}

void BulkJob::afterShortWait()
{
    if (m_cancelRequested) {
        finish(JobReport::End::Cancelled);
        return;
    }
    Q_EMIT progressStarted();
    m_item = PointTable::kFirstItem;
    sendItem();
}

void BulkJob::sendItem()
{
    const quint16 commNo = commNoOf(m_item);
    m_onLine = true;
    if (m_reading) {
        m_link.exchange(LinkCommand::read(commNo),
                        [this](const LinkReply &reply) { onReadReply(reply); });
    } else {
        Q_EMIT writing(m_item, m_toWrite.value(m_item));
        if (!m_running)  // a listener ended the program
            return;
        m_link.exchange(LinkCommand::write(commNo, m_toWrite.value(m_item)),
                        [this](const LinkReply &reply) { onWriteReply(reply); });
    }
}

JobReport::Item BulkJob::readOutcome(const LinkReply &reply)
{
    if (reply.accepted())
        return reply.value ? JobReport::Item::Done : JobReport::Item::BadData;
    if (reply.failure == LinkReply::Failure::Aborted)
        return JobReport::Item::NotAttempted;
    if (reply.refused())
        return JobReport::Item::Refused;
    if (reply.failure == LinkReply::Failure::PortLost ||
        reply.failure == LinkReply::Failure::NotOpen)
        return JobReport::Item::PortLost;
    // The converter answered, but not validly: said as a write's spoiled reply is.
    if (reply.failure == LinkReply::Failure::BadBcc ||
        reply.verdict == LinkReply::Verdict::NotServed ||
        (reply.failure == LinkReply::Failure::None && !reply.text.isEmpty()))
        return JobReport::Item::InvalidReply;
    return JobReport::Item::NoReply;
}

JobReport::Item BulkJob::writeOutcome(const LinkReply &reply)
{
    if (reply.accepted())
        return JobReport::Item::Done;
    if (reply.refused())
        return JobReport::Item::Refused;
    switch (reply.failure) {
    case LinkReply::Failure::Aborted:
    case LinkReply::Failure::Busy:
    case LinkReply::Failure::Unsendable:
        return JobReport::Item::NotAttempted;
    case LinkReply::Failure::NotOpen:
        return JobReport::Item::PortLost;  // closed before this request: it never went out
    default:
        break;
    }
    // The request went out, or may have: no reply, a spoiled or cut one, an unknown one, or the
    // port lost while waiting. The converter may well have taken the value.
    return JobReport::Item::Unconfirmed;
}

void BulkJob::onReadReply(const LinkReply &reply)
{
    m_onLine = false;
    const int k = m_item;
    const JobReport::Item outcome = readOutcome(reply);
    const bool readBack = m_report.job == JobReport::Job::Download;
    auto &items = readBack ? m_report.readItems : m_report.items;
    auto &codes = readBack ? m_report.readCodes : m_report.codes;
    items.at(std::size_t(k)) = outcome;
    codes.at(std::size_t(k)) = reply.code;
    const bool done = outcome == JobReport::Item::Done;
    if (done)
        m_report.values.at(std::size_t(k)) = *reply.value;

    // The next request goes out first; the window's part follows while it is on the line.
    const Next next = sendNext();
    if (done)
        Q_EMIT itemRead(k, *reply.value);
    markReply(reply, done);
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    if (outcome != JobReport::Item::NotAttempted)
        Q_EMIT progress(k);
    afterItem(next);
}

void BulkJob::onWriteReply(const LinkReply &reply)
{
    m_onLine = false;
    const int k = m_item;
    m_report.items.at(std::size_t(k)) = writeOutcome(reply);
    m_report.codes.at(std::size_t(k)) = reply.code;
    if (reply.keysOperated()) {
        Q_EMIT progress(k);
        Q_EMIT exchangeMark(LinkReply::Mark::Ng);
        finish(JobReport::End::KeysDuringWrite);
        return;
    }
    const Next next = sendNext();
    if (reply.failure != LinkReply::Failure::Aborted)
        Q_EMIT progress(k);
    if (reply.accepted())
        Q_EMIT itemWritten(k);
    markReply(reply, reply.accepted());
    Q_EMIT exchangeMark(LinkReply::Mark::Clear);
    afterItem(next);
}

BulkJob::Next BulkJob::sendNext()
{
    // Every item done wins over a cancel that came while the last one was on the line.
    const bool more = m_item < PointTable::kLastItem || (!m_reading && m_verify);
    if (!more)
        return Next::Completed;
    if (m_cancelRequested)
        return Next::Cancelled;
    if (m_item < PointTable::kLastItem) {
        ++m_item;
        sendItem();
        return Next::Sent;
    }
    // The writes are out; a verified download now reads them back on the same link.
    if (!m_reading && m_verify) {
        m_reading = true;
        m_item = PointTable::kFirstItem;
        sendItem();
        return Next::VerifySent;
    }
    return Next::Completed;
}

void BulkJob::afterItem(Next next)
{
    switch (next) {
    case Next::Sent:
        break;
    case Next::VerifySent:
        Q_EMIT verifyStarted();
        Q_EMIT progress(0);
        break;
    case Next::Cancelled:
        finish(JobReport::End::Cancelled);
        break;
    case Next::Completed:
        finish(JobReport::End::Completed);
        break;
    }
}

void BulkJob::finish(JobReport::End end)
{
    m_shortWait.stop();
    m_link.forgetReply();
    m_running = false;
    m_report.end = end;
    m_report.duration = std::chrono::milliseconds(m_clock.elapsed());
    m_link.noteDevice();
    // Key operation leaves the link held, so the next command goes on without a new bring-up.
    if (end != JobReport::End::KeysAtProbe && end != JobReport::End::KeysDuringWrite)
        m_link.releaseHold();
    Q_EMIT finished(m_report);
}

void BulkJob::cancel()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    // In the short wait nothing is on the line: the job ends now. A request still waiting for
    // a late reply to pass is given up; one on the line is let finish.
    if (m_shortWait.isActive())
        finish(JobReport::End::Cancelled);
    else
        m_link.abort();
}

void BulkJob::stop()
{
    m_shortWait.stop();
    if (!m_running)
        return;
    // A write on the line was sent and its reply never heard; a read on the line stays not done.
    if (m_onLine && !m_reading)
        m_report.items.at(std::size_t(m_item)) = JobReport::Item::Unconfirmed;
    m_onLine = false;
    m_running = false;
    m_report.end = JobReport::End::Ended;
    m_report.duration = std::chrono::milliseconds(m_clock.elapsed());
    Q_EMIT finished(m_report);
}

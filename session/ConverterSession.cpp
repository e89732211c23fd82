#include "session/ConverterSession.h"

#include "session/CommObject.h"
#include "wire/LinkFrame.h"

#include <utility>

namespace {
const QString kOk = QStringLiteral("OK");
const QString kNg = QStringLiteral("NG");
}  // namespace

ConverterSession::ConverterSession(CommFactory factory, QObject *parent)
    : QObject(parent),
      m_factory(std::move(factory)),
      m_commNoTable(makeCommNoTable())
{
    qRegisterMetaType<LinkReply>();
    qRegisterMetaType<JobReport>();
    m_shortWait.setSingleShot(true);
    m_shortWait.setTimerType(Qt::PreciseTimer);  // a designed 100 ms
    m_shortWait.setInterval(kShortWait);
    connect(&m_shortWait, &QTimer::timeout, this, &ConverterSession::afterShortWait);
    // The communication object exists from the window's load on, as it always has.
    if (m_factory) {
        m_com = m_factory();
        if (m_com) {
            m_com->setParent(this);
            connect(m_com, &CommObject::replied, this, &ConverterSession::onReplied);
        }
    }
}

ConverterSession::~ConverterSession()
{
    m_ending = true;
    if (m_com)
        m_com->ClosePort();
}

std::array<QString, ConverterSession::kCommNoCount> ConverterSession::makeCommNoTable()
{
    std::array<QString, kCommNoCount> table;
    table[0] = LinkFrame::hexValue(qint16(kCheckCommNo));
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        table[std::size_t(k)] = LinkFrame::hexValue(qint16(commNoOf(k)));
    table[51] = LinkFrame::hexValue(qint16(kProbeCommNo));
    table[52] = QStringLiteral("0082");
    return table;
}

quint16 ConverterSession::commNoOf(int item)
{
    return item <= PointTable::kPointsPerAxis ? quint16(0x1000 + item)
                                              : quint16(0x1100 + item - PointTable::kPointsPerAxis);
}

QString ConverterSession::lastDevice() const { return m_lastDevice; }

QString ConverterSession::lastPortError() const { return m_lastPortError; }

void ConverterSession::setActivity(Activity activity)
{
    if (m_activity == activity)
        return;
    m_activity = activity;
    Q_EMIT activityChanged(activity);
}

void ConverterSession::releaseComm()
{
    if (!m_com)
        return;
    disconnect(m_com, nullptr, this, nullptr);
    m_com->ClosePort();
    // It may be the sender of the reply being handled now.
    m_com->deleteLater();
    m_com = nullptr;
}

void ConverterSession::bringUp(std::chrono::milliseconds timing)
{
    releaseComm();  // the old object releases its port first
    m_com = m_factory ? m_factory() : nullptr;
    if (!m_com)
        return;
    m_com->setParent(this);
    connect(m_com, &CommObject::replied, this, &ConverterSession::onReplied);
    m_com->setPortName(m_portText);
    m_com->setTimingValue(timing);
    m_com->setOpenOption(true);
    m_com->ClosePort();
    m_com->OpenPort();
}

void ConverterSession::Sendcomm(const LinkCommand &command)
{
    if (!m_com) {
        QTimer::singleShot(0, this,
                           [this] { onReplied(LinkReply::failed(LinkReply::Failure::NotOpen)); });
        return;
    }
    m_com->PrepareFirst();
    m_com->PrepareSecond();
    m_com->Transact(command);
}

void ConverterSession::send(const LinkCommand &command, Step next)
{
    m_next = next;
    Sendcomm(command);
}

void ConverterSession::onReplied(const LinkReply &reply)
{
    if (m_ending || !m_next)
        return;
    if (!reply.station.isNull())
        m_stationSeen = reply.station;
    const Step step = std::exchange(m_next, nullptr);
    (this->*step)(reply);
}

// ---- connection check -------------------------------------------------------------------

void ConverterSession::communicate()
{
    if (busy() || m_ending)
        return;
    m_cancelRequested = false;
    setActivity(Activity::ConnectionCheck);
    bringUp(kCheckTiming);
    const bool open = m_com && m_com->OpenPort();
    if (!open) {
        m_onlineFlag = false;
        endCheck(true, false);
        return;
    }
    send(LinkCommand::read(kCheckCommNo), &ConverterSession::onCheckReply);
}

void ConverterSession::onCheckReply(const LinkReply &reply)
{
    // Only the verdict counts; the data is not examined.
    if (reply.accepted()) {
        m_linkActive = true;
        m_onlineFlag = true;
        endCheck(false, true);
        return;
    }
    m_onlineFlag = false;
    endCheck(true, true);
}

void ConverterSession::endCheck(bool portClosed, bool open)
{
    if (m_com) {
        m_lastDevice = m_com->deviceName();
        m_lastPortError = m_com->portError();
    }
    if (portClosed && m_com)
        m_com->ClosePort();
    Q_EMIT statusPanel(QString());
    if (open)
        m_seqState = NoJob;
    setActivity(Activity::Idle);
    Q_EMIT connectionChecked(m_onlineFlag);
}

// ---- identification check -----------------------------------------------------------------

void ConverterSession::startBulk(JobReport::Job job, const PointTable &toWrite,
                                 bool verifyAfterWrite)
{
    if (busy() || m_ending)
        return;
    m_job = job;
    m_writeValues = toWrite;
    m_verify = verifyAfterWrite && job == JobReport::Job::Download;
    m_identifyOnly = false;
    communicate1();
}

void ConverterSession::checkIdentity()
{
    if (busy() || m_ending)
        return;
    m_identifyOnly = true;
    communicate1();
}

void ConverterSession::communicate1()
{
    m_cancelRequested = false;
    setActivity(Activity::Identification);
    bringUp(kJobTiming);
    const bool open = m_com && m_com->OpenPort();
    if (!open) {
        if (m_com)
            m_com->ClosePort();
        m_onlineFlag = false;
        m_modelMismatch = false;
        Q_EMIT statusPanel(QString());
        endIdentification();
        return;
    }
    send(LinkCommand::write(kEnablingCommNo, kEnablingCode), &ConverterSession::onEnablingReply);
}

void ConverterSession::onEnablingReply(const LinkReply &reply)
{
    // The check goes on whatever the verdict.
    const QString panel = reply.panelText();
    if (!panel.isEmpty())
        Q_EMIT statusPanel(panel);
    Q_EMIT statusPanel(QString());
    send(LinkCommand::modelQuery(kModelCommNo), &ConverterSession::onModelReply);
}

void ConverterSession::onModelReply(const LinkReply &reply)
{
    if (reply.accepted()) {
        m_linkActive = true;
        Q_EMIT statusPanel(kOk);
        // Only four hex digits are a model code; anything else counts as another model.
        m_modelCode = reply.value.value_or(0);
        m_onlineFlag = reply.value == kSupportedModel;
        m_modelMismatch = !m_onlineFlag;
    } else if (reply.verdict == LinkReply::Verdict::NotServed) {
        Q_EMIT statusPanel(kNg);
    } else if (reply.none() && reply.text.isEmpty()) {
        m_onlineFlag = false;
        m_modelMismatch = false;
    } else {
        Q_EMIT statusPanel(kNg);
        if (m_com)
            m_com->ClosePort();
        m_onlineFlag = false;
        Q_EMIT statusPanel(QString());
        m_seqState = NoJob;
        endIdentification();
        return;
    }
    Q_EMIT statusPanel(QString());
    endIdentification();
}

void ConverterSession::endIdentification()
{
    if (m_com) {
        m_lastDevice = m_com->deviceName();
        m_lastPortError = m_com->portError();
    }
    if (m_identifyOnly) {
        if (!m_timer1Running && m_com)
            m_com->ClosePort();
        setActivity(Activity::Idle);
        Q_EMIT identityChecked(m_onlineFlag);
        return;
    }
    if (m_cancelRequested) {
        m_report = JobReport();
        m_report.job = m_job;
        m_report.end = JobReport::End::Cancelled;
        if (!m_timer1Running && m_com)
            m_com->ClosePort();
        setActivity(Activity::Idle);
        Q_EMIT jobFinished(m_report);
        return;
    }
    if (m_onlineFlag) {
        if (!m_timer1Running) {
            m_timer1Running = true;
            if (m_com) {
                m_com->ClosePort();
                m_com->OpenPort();
            }
            m_linkActive = true;
        }
        m_seqState = m_job == JobReport::Job::Download ? WriteJob : ReadJob;
        startJob();
        return;
    }
    setActivity(Activity::Idle);
    if (m_modelMismatch) {
        m_modelMismatch = false;
        Q_EMIT bulkRefused(Refusal::WrongModel);
    } else {
        Q_EMIT bulkRefused(Refusal::NoConnection);
    }
}

// ---- jobs ------------------------------------------------------------------------------------

void ConverterSession::startJob()
{
    setActivity(Activity::Job);
    m_report = JobReport();
    m_report.job = m_job;
    m_report.verified = m_verify;
    m_reading = m_job != JobReport::Job::Download;
    if (m_job == JobReport::Job::Download)
        m_report.written = m_writeValues;
    m_jobClock.start();
    if (m_reading) {
        startItems();
        return;
    }
    send(LinkCommand::write(kProbeCommNo, kProbeData), &ConverterSession::onProbeReply);
}

void ConverterSession::onProbeReply(const LinkReply &reply)
{
    if (reply.accepted()) {
        Q_EMIT statusPanel(kOk);
    } else if (reply.refused()) {
        Q_EMIT statusPanel(kNg);
        if (reply.keysOperated()) {
            Q_EMIT keysInOperation();
            Q_EMIT statusPanel(QString());
            finishJob(JobReport::End::KeysAtProbe);
            return;
        }
    } else if (reply.text.isEmpty()) {
        if (reply.failure != LinkReply::Failure::Aborted)
            Q_EMIT commError();
    } else {
        Q_EMIT statusPanel(kNg);
    }
    if (m_cancelRequested) {
        finishJob(JobReport::End::Cancelled);
        return;
    }
    startItems();
}

void ConverterSession::startItems()
{
    Q_EMIT transferStarted(m_seqState);
    Q_EMIT statusPanel(QString());
    m_shortWait.start();
}

void ConverterSession::afterShortWait()
{
    if (m_cancelRequested) {
        finishJob(JobReport::End::Cancelled);
        return;
    }
    Q_EMIT progressStarted();
    m_item = PointTable::kFirstItem;
    sendItem();
}

void ConverterSession::sendItem()
{
    const quint16 commNo = commNoOf(m_item);
    if (m_reading)
        send(LinkCommand::read(commNo), &ConverterSession::onReadReply);
    else
        send(LinkCommand::write(commNo, m_writeValues.value(m_item)),
             &ConverterSession::onWriteReply);
}

JobReport::Item ConverterSession::itemOutcome(const LinkReply &reply)
{
    if (reply.accepted())
        return JobReport::Item::Done;
    if (reply.failure == LinkReply::Failure::Aborted)
        return JobReport::Item::NotAttempted;
    if (reply.refused())
        return JobReport::Item::Refused;
    if (reply.failure == LinkReply::Failure::PortLost ||
        reply.failure == LinkReply::Failure::NotOpen)
        return JobReport::Item::PortLost;
    return JobReport::Item::NoReply;
}

JobReport::Item ConverterSession::writeOutcome(const LinkReply &reply)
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

// ReadDataSet: an accepted reply with four hex digits gives the item its value.
void ConverterSession::onReadReply(const LinkReply &reply)
{
    const int k = m_item;
    JobReport::Item outcome = itemOutcome(reply);
    if (reply.accepted() && !reply.value)
        outcome = JobReport::Item::BadData;  // a read must carry a value
    auto &items = m_job == JobReport::Job::Download ? m_report.readItems : m_report.items;
    auto &codes = m_job == JobReport::Job::Download ? m_report.readCodes : m_report.codes;
    items.at(std::size_t(k)) = outcome;
    codes.at(std::size_t(k)) = reply.code;
    if (outcome == JobReport::Item::Done)
        m_report.values.at(std::size_t(k)) = *reply.value;

    // The next request goes out first; the window's part follows while it is on the line.
    const Next next = sendNext();
    if (outcome == JobReport::Item::Done) {
        Q_EMIT itemRead(k, *reply.value);
        Q_EMIT statusPanel(kOk);
    } else if (reply.text.isEmpty()) {
        if (reply.failure != LinkReply::Failure::Aborted)
            Q_EMIT commError();
    } else {
        Q_EMIT statusPanel(kNg);
    }
    Q_EMIT statusPanel(QString());
    if (outcome != JobReport::Item::NotAttempted)
        Q_EMIT progress(k);
    afterItem(next);
}

void ConverterSession::onWriteReply(const LinkReply &reply)
{
    const int k = m_item;
    m_report.items.at(std::size_t(k)) = writeOutcome(reply);
    m_report.codes.at(std::size_t(k)) = reply.code;
    if (reply.keysOperated()) {
        Q_EMIT progress(k);
        Q_EMIT statusPanel(kNg);
        finishJob(JobReport::End::KeysDuringWrite);
        return;
    }
    const Next next = sendNext();
    if (reply.failure != LinkReply::Failure::Aborted)
        Q_EMIT progress(k);
    if (reply.accepted()) {
        Q_EMIT itemWritten(k);
        Q_EMIT statusPanel(kOk);
    } else if (reply.refused()) {
        Q_EMIT statusPanel(kNg);
    } else if (reply.text.isEmpty()) {
        if (reply.failure != LinkReply::Failure::Aborted)
            Q_EMIT commError();
    } else {
        Q_EMIT statusPanel(kNg);
    }
    Q_EMIT statusPanel(QString());
    afterItem(next);
}

ConverterSession::Next ConverterSession::sendNext()
{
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

void ConverterSession::afterItem(Next next)
{
    switch (next) {
    case Next::Sent:
        break;
    case Next::VerifySent:
        Q_EMIT verifyStarted();
        Q_EMIT progress(0);
        break;
    case Next::Cancelled:
        finishJob(JobReport::End::Cancelled);
        break;
    case Next::Completed:
        finishJob(JobReport::End::Completed);
        break;
    }
}

void ConverterSession::finishJob(JobReport::End end)
{
    m_shortWait.stop();
    m_next = nullptr;
    m_report.end = end;
    m_report.duration = std::chrono::milliseconds(m_jobClock.elapsed());
    if (m_com) {
        m_lastDevice = m_com->deviceName();
        m_lastPortError = m_com->portError();
    }
    m_seqState = NoJob;
    // Key operation leaves the link held, so the next command goes on without a new bring-up.
    if (end != JobReport::End::KeysAtProbe && end != JobReport::End::KeysDuringWrite &&
        m_timer1Running) {
        m_timer1Running = false;
        m_linkActive = false;
        if (m_com)
            m_com->ClosePort();
    }
    setActivity(Activity::Idle);
    Q_EMIT jobFinished(m_report);
}

// ---- operator --------------------------------------------------------------------------------

void ConverterSession::cancel()
{
    if (!busy() || m_ending)
        return;
    m_cancelRequested = true;
    // In the short wait nothing is on the line: the job ends now. A request still waiting for
    // a late reply to pass is given up; one on the line is let finish.
    if (m_shortWait.isActive())
        finishJob(JobReport::End::Cancelled);
    else if (m_com)
        m_com->Abort();
}

void ConverterSession::shutdown()
{
    m_ending = true;
    m_onlineFlag = false;
    m_timer1Running = false;
    m_shortWait.stop();
    m_next = nullptr;
    m_seqState = NoJob;
    if (m_com)
        m_com->ClosePort();
    m_activity = Activity::Idle;
}

void ConverterSession::closeRefused()
{
    if (!m_onlineFlag && m_linkActive) {
        m_timer1Running = true;
        if (m_com)
            m_com->OpenPort();
    }
}

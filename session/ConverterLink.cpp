/*
 * Drives the converter link synchronously for the console window: each exchange goes through
 * CommandTransaction and returns its reply string, and the reply's first character is the verdict.
 * communicate checks the connection and communicate1 identifies the converter. bulkCommand runs
 * identification after the operator confirms, then arms Timer1 and sets m_seqState, and the next
 * Timer1 tick runs the write or read job. Jobs pause in ShortWait, a nested event loop driven by
 * Timer4, so ticks and the close request are processed mid-job. m_jobRunning keeps ticks from
 * re-entering, and m_ending, set by shutdown, makes a running job return after its current
 * exchange.
 */
#include "session/ConverterLink.h"

#include "session/CommObject.h"
#include "session/CommandTransaction.h"
#include "session/ConsoleView.h"
#include "wire/LinkFrame.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"

#include <QEventLoop>

namespace {
const QString kOk = QStringLiteral("OK");
const QString kNg = QStringLiteral("NG");
const QString kEnablingCommNo = QStringLiteral("0000");
const QString kEnablingCode = QStringLiteral("4827");
const QString kModelCommNo = QStringLiteral("0030");
const QString kProbeData = QStringLiteral("0001");
constexpr int kProbeIndex = 51;
constexpr qint16 kRetnCheck = 2;
constexpr qint16 kRetnJob = 3;

// An empty reply, which is what a failed or impossible exchange yields, gives a null QChar that
// matches no verdict character.
QChar verdict(const QString &reply) { return reply.isEmpty() ? QChar() : reply.at(0); }

bool keysOperated(const QString &reply)
{
    // A refusal counts as key operation only when its third character is '5'; a reply shorter than
    // three characters never does.
    return reply.size() >= 3 && reply.at(2) == QLatin1Char('5');
}

}  // namespace

ConverterLink::ConverterLink(Services &services, ConsoleView &view, PointTable &table,
                             QString &portText, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_view(view),
      m_table(table),
      m_portText(portText),
      m_commNoTable(makeCommNoTable())
{
    // Without a factory m_com stays null, and Sendcomm then answers every exchange with an empty
    // reply.
    if (m_services.makeComm)
        m_com = m_services.makeComm();

    m_timer1.setInterval(kTimer1Interval);
    m_timer3.setInterval(kTimer3Interval);
    m_timer3.setSingleShot(false);
    // 2000 ms is only the initial setting; ShortWait sets kShortWait before each start.
    m_timer4.setInterval(std::chrono::milliseconds(2000));
    m_timer4.setTimerType(Qt::PreciseTimer);  // the short wait is a designed 100 ms
    connect(&m_timer1, &QTimer::timeout, this, &ConverterLink::Timer1_Timer);
    // Timer3 repeats but stops itself on its first timeout, so each start shows the key-operation
    // notice for one 3000 ms interval.
    connect(&m_timer3, &QTimer::timeout, this, [this] {
        m_view.setKeyNoticeVisible(false);
        m_timer3.stop();
    });
    // This connection is made before ShortWait connects its loop's quit, so Qt calls it first and
    // m_waitDone is already true when the loop returns.
    connect(&m_timer4, &QTimer::timeout, this, [this] {
        m_timer4.stop();
        m_waitDone = true;
    });
}

ConverterLink::~ConverterLink() = default;

std::array<QString, ConverterLink::kCommNoCount> ConverterLink::makeCommNoTable()
{
    std::array<QString, kCommNoCount> table;
    table[0] = QStringLiteral("0050");
    // For k from 1 to kPointsPerAxis, index k gets 0x1000 + k and index k + kPointsPerAxis gets
    // 0x1100 + k; for k = 1 those values are 0x1001 and 0x1101.
    for (int k = 1; k <= PointTable::kPointsPerAxis; ++k) {
        table[static_cast<std::size_t>(k)] = LinkFrame::hexValue(qint16(0x1000 + k));
        table[static_cast<std::size_t>(k + PointTable::kPointsPerAxis)] =
            LinkFrame::hexValue(qint16(0x1100 + k));
    }
    table[51] = QStringLiteral("0070");
    table[52] = QStringLiteral("0082");
    return table;
}

QString ConverterLink::Sendcomm(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                                QString &Commdata, qint16 &retn)
{
    return CommandTransaction::Sendcomm(m_com.get(), stAdr, Subadr, Commod, CommNo, Commdata, retn);
}

QString ConverterLink::exchange(const QString &commod, const QString &commNo, const QString &data,
                                qint16 retn)
{
    // Fresh temporaries: Sendcomm rewrites the sub address and the command kind.
    QString subadr;
    QString kind = commod;
    QString number = commNo;
    QString payload = data;
    // m_stationAddress itself is passed, so every exchange rewrites it to a space; retn is a copy
    // and the caller's constant stays as given.
    return Sendcomm(m_stationAddress, subadr, kind, number, payload, retn);
}

void ConverterLink::bringUp(int timing)
{
    m_com.reset();  // the old object releases its port first
    if (m_services.makeComm)
        m_com = m_services.makeComm();
    if (!m_com)
        return;
    m_com->setPortName(m_portText);
    // The timing is the reply time in milliseconds: kCheckTiming for the connection check,
    // kJobTiming for identification and jobs.
    m_com->setTimingValue(timing);
    m_com->setOpenOption(true);
    m_com->ClosePort();
    m_com->OpenPort();
}

void ConverterLink::communicate()
{
    bringUp(kCheckTiming);
    m_view.setCommandSetEnabled(false);
    // OpenPort answers true again on the port bringUp already opened, so this only tests that the
    // port is usable.
    const bool open = m_com && m_com->OpenPort();

    // The port stays open only when the check gets ACK; every other outcome closes it and
    // re-enables the file menu.
    bool portClosed = true;
    if (open) {
        const QString reply =
            exchange(QStringLiteral("03"), m_commNoTable[0], QString(), kRetnCheck);
        if (verdict(reply) == QLatin1Char(LinkFrame::ACK)) {
            m_linkActive = true;
            m_onlineFlag = true;
            portClosed = false;
        } else {
            m_onlineFlag = false;
        }
    } else {
        m_onlineFlag = false;
    }
    if (portClosed) {
        if (m_com)
            m_com->ClosePort();
        m_view.enableMnuFile();
    }
    // Whatever the outcome, the point table is zeroed and the graph redrawn; the sequencer is
    // reset only when the port opened.
    m_view.Read_data2();
    m_view.setStatusPanel(QString());
    if (open)
        m_seqState = NoJob;
    m_view.Lineart();
    m_view.setCommandSetEnabled(true);
}

void ConverterLink::communicate1()
{
    bringUp(kJobTiming);
    const bool open = m_com && m_com->OpenPort();
    if (!open) {
        if (m_com)
            m_com->ClosePort();
        m_onlineFlag = false;
        m_modelMismatch = false;
        m_view.enableMnuFile();
        m_view.setStatusPanel(QString());
        return;
    }

    // The enabling write's verdict only flashes on the status panel, and an empty reply sets no
    // mark; nothing below depends on it.
    const QString enabling =
        exchange(QStringLiteral("06"), kEnablingCommNo, kEnablingCode, kRetnJob);
    if (verdict(enabling) == QLatin1Char(LinkFrame::ACK))
        m_view.setStatusPanel(kOk);
    else if (!enabling.isEmpty())
        m_view.setStatusPanel(kNg);
    m_view.setStatusPanel(QString());
    if (m_ending)
        return;

    QString model = exchange(QStringLiteral("a"), kModelCommNo, QString(), kRetnJob);
    const QChar v = verdict(model);
    if (v == QLatin1Char(LinkFrame::ACK)) {
        m_linkActive = true;
        m_view.setStatusPanel(kOk);
        // Only four hex digits are a model code; anything else counts as another model.
        const std::optional<qint16> code = LinkFrame::valueFromHex(m_com->ReplyField(model, 1));
        m_modelCode = code.value_or(0);
        // Only kSupportedModel puts the link online; an ACK with another code or without four hex
        // digits sets m_modelMismatch, with m_modelCode 0 in the latter case.
        if (code == kSupportedModel) {
            m_onlineFlag = true;
            m_modelMismatch = false;
        } else {
            m_onlineFlag = false;
            m_modelMismatch = true;
        }
    } else if (v == QLatin1Char(LinkFrame::ESC)) {
        m_view.setStatusPanel(kNg);
    } else if (model.isEmpty()) {
        m_onlineFlag = false;
        m_modelMismatch = false;
    } else {
        // Any other reply closes the port and resets the sequencer.
        m_view.setStatusPanel(kNg);
        m_com->ClosePort();
        m_onlineFlag = false;
        m_view.enableMnuFile();
        m_view.setStatusPanel(QString());
        m_seqState = NoJob;
        return;
    }
    m_view.setStatusPanel(QString());
}

void ConverterLink::mnuUpload_Click() { bulkCommand(true); }

void ConverterLink::mnuDownload_Click() { bulkCommand(false); }

void ConverterLink::bulkCommand(bool upload)
{
    const QString title = MessageCatalogue::text(1);
    // Declining beeps and changes nothing else.
    if (!m_services.prompter->askYesNo(title, MessageCatalogue::text(upload ? 511 : 512),
                                       Prompter::Icon::Question)) {
        m_services.beeper->beep();
        m_view.focusMainTab();
        return;
    }
    m_view.setCommandSetEnabled(false);
    if (upload)
        m_services.beeper->beep();
    // The notice tells about the last transfer; a new one starts with a clean slate.
    m_view.setCommErrorVisible(false);

    communicate1();
    if (m_ending)
        return;

    if (m_onlineFlag) {
        // The job is not run here: Timer1, ticking every 10 ms, picks up m_seqState on its next
        // tick. The port is reopened only when Timer1 was not already running.
        if (!m_timer1.isActive()) {
            m_timer1.start();
            m_com->ClosePort();
            m_com->OpenPort();
            m_linkActive = true;
        }
        // The commands stay disabled on this path, and the job re-enables them when it ends.
        m_seqState = upload ? ReadJob : WriteJob;
        m_view.focusMainTab();
        return;
    }
    // The mismatch flag is consumed by this notice, so a later refusal without a mismatch shows
    // the no-connection text.
    if (m_modelMismatch) {
        m_modelMismatch = false;
        m_services.prompter->notify(title, MessageCatalogue::text(279), Prompter::Icon::None);
    } else {
        m_services.prompter->notify(
            title,
            MessageCatalogue::text(451) + QStringLiteral("\r\n") + MessageCatalogue::text(270),
            Prompter::Icon::None);
    }
    m_view.focusMainTab();
    m_view.setCommandSetEnabled(true);
}

void ConverterLink::Timer1_Timer()
{
    // Waits inside a job let further ticks through; they must not start the job again.
    if (m_jobRunning)
        return;
    m_jobRunning = true;
    // Each job resets m_seqState to NoJob afterwards, so one confirmed command runs once; NoJob
    // ticks do nothing while Timer1 keeps running.
    switch (m_seqState) {
    case NoJob:
        break;
    case WriteJob:
        runWriteJob();
        if (!m_ending)
            m_view.Lineart();
        m_seqState = NoJob;
        break;
    case ReadJob:
        ReadPara_setflg();
        if (!m_ending)
            m_view.Lineart();
        m_seqState = NoJob;
        break;
    default:
        m_seqState = NoJob;
        break;
    }
    m_jobRunning = false;
}

void ConverterLink::ShortWait()
{
    // Cleared before the start, so a flag left by an earlier wait cannot end this one at once.
    m_waitDone = false;
    m_timer4.setInterval(kShortWait);
    QEventLoop loop;
    connect(&m_timer4, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_waitLoop = &loop;
    m_timer4.start();
    // exec returns on any quit, so the loop is re-entered until the timeout sets m_waitDone or
    // shutdown sets m_ending.
    while (!m_waitDone && !m_ending)
        loop.exec();
    m_waitLoop = nullptr;
}

void ConverterLink::runWriteJob()
{
    // The probe goes out before any item. Only a NAK showing key operation stops the job; an empty
    // or other reply is marked and the items are still written.
    const QString probe =
        exchange(QStringLiteral("06"), m_commNoTable[kProbeIndex], kProbeData, kRetnJob);
    if (m_ending)
        return;
    const QChar v = verdict(probe);
    if (v == QLatin1Char(LinkFrame::ACK)) {
        m_view.setStatusPanel(kOk);
    } else if (v == QLatin1Char(LinkFrame::NAK)) {
        m_view.setStatusPanel(kNg);
        if (keysOperated(probe)) {
            // Timer3 hides the notice again after one interval; this return leaves Timer1 ticking
            // and the port open.
            m_timer3.start();
            m_view.setKeyNoticeVisible(true);
            m_services.beeper->beep();
            m_view.setStatusPanel(QString());
            m_view.setCommandSetEnabled(true);
            return;
        }
    } else if (probe.isEmpty()) {
        m_view.setCommErrorVisible(true);
    } else {
        m_view.setStatusPanel(kNg);
    }

    m_view.showTransferFrame(MessageCatalogue::text(501));
    m_view.setStatusPanel(QString());
    ShortWait();
    if (m_ending)
        return;
    m_view.showProgress1(0);

    // Each item k writes its point-table value as hex to command number k; progress is set to k
    // before the verdict is handled.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const QString reply = exchange(QStringLiteral("06"), m_commNoTable[std::size_t(k)],
                                       LinkFrame::hexValue(m_table.value(k)), kRetnJob);
        if (m_ending)
            return;
        m_view.setProgress1(k);
        const QChar r = verdict(reply);
        if (r == QLatin1Char(LinkFrame::ACK)) {
            m_view.setStatusPanel(kOk);
        } else if (r == QLatin1Char(LinkFrame::NAK)) {
            m_view.setStatusPanel(kNg);
            // A key-operation refusal mid-transfer shows message 292, and the later items are not
            // written.
            if (keysOperated(reply)) {
                m_services.prompter->notify(MessageCatalogue::text(1), MessageCatalogue::text(292),
                                            Prompter::Icon::None);
                m_view.hideTransferFrame();
                m_view.setCommandSetEnabled(true);
                return;
            }
        } else if (reply.isEmpty()) {
            // A missing reply shows the communication-error notice, and the loop still moves on to
            // the next item.
            m_view.setCommErrorVisible(true);
        } else {
            m_view.setStatusPanel(kNg);
        }
        m_view.setStatusPanel(QString());
    }

    m_view.hideProgress1();
    m_view.hideTransferFrame();
    // Stopping Timer1 ends the ticking bulkCommand started, and the port is then released.
    if (m_timer1.isActive()) {
        m_timer1.stop();
        m_linkActive = false;
        m_com->ClosePort();
    }
    m_view.setCommandSetEnabled(true);
}

void ConverterLink::ReadPara_setflg()
{
    m_view.showTransferFrame(MessageCatalogue::text(502));
    m_view.setStatusPanel(QString());
    ShortWait();
    if (m_ending)
        return;
    m_view.showProgress1(0);

    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const QString reply =
            exchange(QStringLiteral("03"), m_commNoTable[std::size_t(k)], QString(), kRetnJob);
        if (m_ending)
            return;
        const QChar v = verdict(reply);
        // Only an ACK changes the item, through ReadDataSet; every other verdict keeps the item's
        // current value.
        if (v == QLatin1Char(LinkFrame::ACK)) {
            ReadDataSet(reply, k);
        } else if (v == QLatin1Char(LinkFrame::NAK)) {
            m_view.setStatusPanel(kNg);
        } else if (reply.isEmpty()) {
            m_view.setCommErrorVisible(true);
        } else {
            m_view.setStatusPanel(kNg);
        }
        m_view.setStatusPanel(QString());
        m_view.setProgress1(k);
    }

    // The cells are refreshed once, after all items have been read.
    m_view.SelectDispItem();
    m_view.hideTransferFrame();
    m_view.hideProgress1();
    m_view.setStatusPanel(QString());
    if (m_timer1.isActive()) {
        m_timer1.stop();
        m_linkActive = false;
        m_com->ClosePort();
    }
    m_view.setCommandSetEnabled(true);
}

void ConverterLink::ReadDataSet(const QString &tt, int com)
{
    QString reply = tt;
    // An accepted reply without four hex digits of data keeps the item's value, like a refusal.
    const std::optional<qint16> value =
        m_com ? LinkFrame::valueFromHex(m_com->ReplyField(reply, 1)) : std::nullopt;
    // With no communication object the value is absent, so the item keeps its value and NG is
    // shown.
    if (value) {
        m_table.setValue(com, *value);
        m_view.setStatusPanel(kOk);
    } else {
        m_view.setStatusPanel(kNg);
    }
}

void ConverterLink::shutdown()
{
    // m_ending makes a running job return after its current exchange; stopping Timer1 keeps a
    // pending m_seqState from starting a job.
    m_ending = true;
    m_onlineFlag = false;
    m_timer1.stop();
    m_timer3.stop();
    m_timer4.stop();
    // Quitting the nested loop lets ShortWait see m_ending and return.
    if (m_waitLoop)
        m_waitLoop->quit();
    if (m_com)
        m_com->ClosePort();
}

void ConverterLink::closeRefused()
{
    // A link that was ticking but is offline gets Timer1 restarted and its port reopened.
    if (!m_onlineFlag && m_linkActive) {
        m_timer1.start();
        if (m_com)
            m_com->OpenPort();
    }
    if (!m_onlineFlag)
        m_view.enableMnuFile();
}

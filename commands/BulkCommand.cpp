#include "commands/BulkCommand.h"

#include "texts/DifferenceText.h"
#include "texts/PortText.h"
#include "texts/ReportText.h"

#include "commands/WindowForJobs.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"

#include <QStringList>

namespace {
const QString kVerifyKey = QStringLiteral("VerifyAfterDownload");
}

BulkCommand::BulkCommand(ConverterSession &session, PointTableModel &points, WindowForJobs &window,
                         Services &services)
    : m_session(session),
      m_points(points),
      m_window(window),
      m_services(services)
{
}

void BulkCommand::start(JobReport::Job job)
{
    // The command set is disabled while the session works; this only guards a stray call.
    if (m_session.busy())
        return;
    const bool upload = job == JobReport::Job::Upload;
    const QString title = MessageCatalogue::text(MessageId::Title);
    if (!m_services.prompter->askYesNo(
            title, MessageCatalogue::text(upload ? MessageId::AskUpload : MessageId::AskDownload),
            Prompter::Icon::Question)) {
        m_services.beeper->beep();
        m_window.focusMainTab();
        return;
    }
    if (!upload && !m_window.beforeDownload()) {
        m_window.focusMainTab();
        return;
    }
    m_window.setCommandSetEnabled(false);
    if (upload)
        m_services.beeper->beep();
    // The notice tells about the last transfer; a new one starts with a clean slate.
    m_window.setCommErrorVisible(false);
    JobPlan plan;
    plan.kind = upload ? JobPlan::Kind::Read : JobPlan::Kind::Write;
    plan.table = m_points.table();
    plan.readBack = !upload && verifyAfterDownload();
    m_window.runJob(plan);
}

bool BulkCommand::verifyAfterDownload() const
{
    return m_services.settings->value(kVerifyKey) != QLatin1String("0");
}

void BulkCommand::setVerifyAfterDownload(bool verify)
{
    m_services.settings->setValue(kVerifyKey, verify ? QStringLiteral("1") : QStringLiteral("0"));
}

void BulkCommand::applyUpload(const JobReport &report)
{
    if (report.job == JobReport::Job::Upload && report.reachedItems())
        m_points.applyUpload(report.values);
}

void BulkCommand::showReport(const JobReport &report)
{
    // A partial or failed job must not look like a good one; a verified download also says
    // which values came back different, in the same message.
    QStringList parts;
    if (report.end == JobReport::End::KeysDuringWrite) {
        // One event, one box: the keys stopped the download, so many values are now in, and
        // which were not written.
        parts << MessageCatalogue::text(MessageId::KeysDuringDownload)
              << ReportText::windowText(ReportText::parts(report));
        m_services.prompter->notify(MessageCatalogue::text(MessageId::Title),
                                    parts.join(QStringLiteral("\n\n")), Prompter::Icon::None);
        return;
    }
    // The job core's judgement: items that failed are told item by item; values that differ
    // are told against what was sent.
    const bool download = report.job == JobReport::Job::Download;
    const JobVerdict verdict =
        report.verdict(download ? std::optional<PointTable>(report.written) : std::nullopt);
    if (verdict.outcome() != JobOutcome::Ok && verdict.outcome() != JobOutcome::Differences)
        parts << ReportText::windowText(ReportText::parts(report));
    if (report.verified && report.end == JobReport::End::Completed) {
        // Every value read back that is not the one sent, a refused write's too.
        const QList<int> differences = report.differences(report.written);
        if (!differences.isEmpty()) {
            parts << DifferenceText::readBack(report, report.written);
            m_points.markDifferences(differences);
        }
    }
    if (!parts.isEmpty())
        m_services.prompter->notify(MessageCatalogue::text(MessageId::Title),
                                    parts.join(QStringLiteral("\n\n")),
                                    Prompter::Icon::Exclamation);
}

void BulkCommand::showAsFoundNotRead(const JobReport &asFoundRead)
{
    QString text = MessageCatalogue::text(MessageId::AsFoundNotRead);
    if (!asFoundRead.fullySucceeded())
        text += QStringLiteral("\n\n") + ReportText::windowText(ReportText::parts(asFoundRead));
    m_services.prompter->notify(MessageCatalogue::text(MessageId::Title), text,
                                Prompter::Icon::Exclamation);
}

void BulkCommand::showRefusal(ConverterSession::Refusal why)
{
    const QString title = MessageCatalogue::text(MessageId::Title);
    if (why == ConverterSession::Refusal::WrongModel) {
        m_services.prompter->notify(title, MessageCatalogue::text(MessageId::WrongModel),
                                    Prompter::Icon::None);
    } else {
        QString text = MessageCatalogue::text(MessageId::CommError) + QStringLiteral("\r\n") +
                       MessageCatalogue::text(MessageId::CheckPortSetting);
        const QString detail = portDetail(m_session);
        if (!detail.isEmpty())
            text += QStringLiteral("\r\n\r\n") + detail;
        m_services.prompter->notify(title, text, Prompter::Icon::None);
    }
    m_window.focusMainTab();
    m_window.setCommandSetEnabled(true);
}

QString BulkCommand::portDetail(const ConverterSession &session)
{
    return PortText::detail(session.lastDevice(), session.lastPortError());
}

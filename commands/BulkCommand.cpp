#include "commands/BulkCommand.h"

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
    const QString title = MessageCatalogue::text(1);
    if (!m_services.prompter->askYesNo(title, MessageCatalogue::text(upload ? 511 : 512),
                                       Prompter::Icon::Question)) {
        m_services.beeper->beep();
        m_window.focusMainTab();
        return;
    }
    m_window.setCommandSetEnabled(false);
    if (upload)
        m_services.beeper->beep();
    // The notice tells about the last transfer; a new one starts with a clean slate.
    m_window.setCommErrorVisible(false);
    m_session.setPortName(m_window.PortText());
    m_session.startBulk(job, m_points.table(), verifyAfterDownload());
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
    if (!report.fullySucceeded())
        parts << reportText(report);
    if (report.verified && report.end == JobReport::End::Completed) {
        // Against what was sent: a value read back that is not the value written.
        const QList<int> differences = report.differences(report.written);
        if (!differences.isEmpty()) {
            parts << verifyText(report, report.written);
            m_points.markDifferences(differences);
        }
    }
    if (!parts.isEmpty())
        m_services.prompter->notify(MessageCatalogue::text(1), parts.join(QStringLiteral("\n\n")),
                                    Prompter::Icon::Exclamation);
}

void BulkCommand::showRefusal(ConverterSession::Refusal why)
{
    const QString title = MessageCatalogue::text(1);
    if (why == ConverterSession::Refusal::WrongModel) {
        m_services.prompter->notify(title, MessageCatalogue::text(279), Prompter::Icon::None);
    } else {
        QString text =
            MessageCatalogue::text(451) + QStringLiteral("\r\n") + MessageCatalogue::text(270);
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
    const QString device = session.lastDevice();
    const QString why = session.lastPortError();
    if (device.isEmpty() || why.isEmpty())
        return {};
    QString detail = MessageCatalogue::text(982).arg(device, why);
    if (why.contains(QLatin1String("ermission")))
        detail += QStringLiteral("\r\n") + MessageCatalogue::text(983);
    return detail;
}

QString BulkCommand::verifyText(const JobReport &report, const PointTable &expected)
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    QStringList lines{t(923)};
    for (int item : report.differences(expected)) {
        const QString name = PointTable::itemName(item);
        // Only values read back differ; one not read is told with the items not read back.
        const qint16 read = report.values.at(std::size_t(item)).value_or(0);
        lines << QStringLiteral("  ") + name + QStringLiteral(": ") +
                     t(924).arg(expected.FormatPointValue(item), PointTable::formatValue(read));
    }
    return lines.join(QLatin1Char('\n'));
}

QString BulkCommand::reportText(const JobReport &report)
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    const bool upload = report.job != JobReport::Job::Download;
    QStringList lines;
    if (report.end == JobReport::End::Cancelled)
        lines << t(917);
    // Written counts only what the converter acknowledged or the read-back showed it holds.
    lines << t(upload ? 901 : 902).arg(report.doneCount());
    // Each group under its heading, neighbouring items with the same reason on one line:
    // "Not confirmed:" / "  X9: no valid reply".
    for (const JobReport::Part &part : report.parts()) {
        if (!part.heading.isEmpty())
            lines << part.heading;
        for (const QString &span : part.spans)
            lines << QStringLiteral("  ") + span;
        if (part.group == JobReport::Group::NotRead && upload)
            lines << t(918);
    }
    // A read-back that did not run to its end says how far it got.
    if (report.verified && report.end != JobReport::End::Completed &&
        report.readBackCount() < PointTable::kLastItem)
        lines << t(984).arg(report.readBackCount());
    return lines.join(QLatin1Char('\n'));
}

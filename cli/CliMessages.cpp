/*
 * Turns a job's outcome into the command line's one-line messages, built from the shared message
 * catalogue and the texts used by the window. jobLines gives what went wrong: the keys warning,
 * the report's failing parts (without the cancelled and not-read-kept parts), the port detail, and
 * a difference line once the values were read back. successLines gives the done count, the parts
 * confirmed only by read-back, and the all-match message that fits the job.
 */
#include "cli/CliMessages.h"

#include "platform/MessageCatalogue.h"
#include "texts/DifferenceText.h"
#include "texts/PortText.h"
#include "texts/ReportText.h"

#include <algorithm>

namespace {
// Short name for a catalogue lookup, used by every message here.
QString t(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

QString CliMessages::noConnection(const QString &device, const QString &portError)
{
    // An empty port error falls back to the catalogue's no-reply text, so the line always gives a
    // reason.
    const QString why = portError.isEmpty() ? t(MessageId::NoReply) : portError;
    return QStringLiteral("%1 - %2 %3")
        .arg(t(MessageId::CommError), t(MessageId::CheckPortSetting),
             PortText::oneLine(device, why));
}

QString CliMessages::wrongModel(qint16 modelCode)
{
    // The model code is appended in parentheses after the catalogue text.
    return QStringLiteral("%1 (%2)").arg(t(MessageId::WrongModel)).arg(modelCode);
}

QString CliMessages::keysAtProbe()
{
    // The catalogue text can hold CRLF breaks; they are removed so the message fits on one line.
    return t(MessageId::KeysInOperation).remove(QStringLiteral("\r\n"));
}

QString CliMessages::keysDuringWrite() { return t(MessageId::KeysDuringDownload); }

QString CliMessages::asFoundNotRead() { return t(MessageId::AsFoundNotRead); }

QStringList CliMessages::jobLines(const JobReport &report,
                                  const std::optional<PointTable> &expected, bool countDifferences,
                                  const QString &portDetail)
{
    QStringList lines;
    if (report.end == JobReport::End::KeysDuringWrite)
        lines << keysDuringWrite();
    const QList<JobReport::Part> groups = report.parts();
    const bool failures = std::any_of(groups.cbegin(), groups.cend(), [](const JobReport::Part &p) {
        return p.group != JobReport::Group::ConfirmedByReadBack;
    });
    // A read-back that did not run to its end says how far it got, as in the window.
    const bool readBackCut = report.verified && report.end != JobReport::End::Completed &&
                             report.readBackCount() < PointTable::kLastItem;
    if (failures || readBackCut) {
        // The outcome word already says cancelled, and there is no table to mark.
        for (const ReportText::Part &part : ReportText::parts(report)) {
            if (part.kind != ReportText::Kind::Cancelled &&
                part.kind != ReportText::Kind::NotReadKept)
                lines << ReportText::line(part);
        }
        // A lost port names the device and the system's reason, as a port that did not open does.
        if (!portDetail.isEmpty())
            lines << portDetail;
    }
    // After keys were pressed during the write, nothing is compared; only the keys line and any
    // failure lines are returned.
    if (report.end == JobReport::End::KeysDuringWrite)
        return lines;
    // The values written are compared only once read back.
    const bool compares = expected && (report.job != JobReport::Job::Download || report.verified);
    if (compares) {
        const QString diff = countDifferences ? DifferenceText::count(report, *expected)
                                              : DifferenceText::oneLine(report, *expected);
        if (!diff.isEmpty())
            lines << diff;
    }
    return lines;
}

QStringList CliMessages::successLines(const JobReport &report, bool comparedToFile)
{
    // The done count always comes first; further lines follow only for the parts and job kinds
    // checked below.
    QStringList lines{ReportText::doneCount(report)};
    for (const ReportText::Part &part : ReportText::parts(report))
        if (part.kind == ReportText::Kind::Group &&
            part.group == JobReport::Group::ConfirmedByReadBack)
            lines << ReportText::line(part);
    const bool download = report.job == JobReport::Job::Download;
    // A verified download reports a read-back match. Any other job reports a match with the file
    // only when comparedToFile is set.
    if (download && report.verified)
        lines << t(MessageId::ReadBackAllMatch);
    else if (!download && comparedToFile)
        lines << t(MessageId::AllMatchFile);
    return lines;
}

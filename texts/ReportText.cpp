/*
 * Turns a JobReport into an ordered list of parts that both the window and the command line
 * render. parts decides which parts appear and in what order; windowText lays out all of them on
 * indented lines, while line, through capped, turns one part into a single command-line line
 * listing at most kMaxListed entries. Callers build the list once and then pick the form.
 */
#include "texts/ReportText.h"

#include "platform/MessageCatalogue.h"

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

// A part holding only its kind and a text, without entries.
ReportText::Part textPart(ReportText::Kind kind, const QString &text)
{
    ReportText::Part part;
    part.kind = kind;
    part.heading = text;
    return part;
}
}  // namespace

QString ReportText::doneCount(const JobReport &report)
{
    // Written counts only what the converter acknowledged or the read-back showed it holds.
    const bool download = report.job == JobReport::Job::Download;
    // Any job that is not a download reports its count as values read.
    return t(download ? MessageId::ValuesWritten : MessageId::ValuesRead).arg(report.doneCount());
}

QList<ReportText::Part> ReportText::parts(const JobReport &report)
{
    QList<Part> list;
    // The cancelled notice comes first, so it heads both forms.
    if (report.end == JobReport::End::Cancelled)
        list << textPart(Kind::Cancelled, t(MessageId::TransferCancelled));
    list << textPart(Kind::Count, doneCount(report));
    const bool upload = report.job != JobReport::Job::Download;
    for (const JobReport::Part &group : report.parts()) {
        Part part;
        part.kind = Kind::Group;
        part.group = group.group;
        part.heading = group.heading;
        part.entries = group.spans;
        part.entrySizes = group.spanSizes;
        list << part;
        // The kept-values hint follows the NotRead group only for jobs that are not downloads.
        if (group.group == JobReport::Group::NotRead && upload)
            list << textPart(Kind::NotReadKept, t(MessageId::NotReadKeptHint));
    }
    // A read-back that did not run to its end says how far it got.
    if (report.verified && report.end != JobReport::End::Completed &&
        report.readBackCount() < PointTable::kLastItem)
        list << textPart(Kind::ReadBackCount,
                         t(MessageId::ReadBackCount).arg(report.readBackCount()));
    return list;
}

QString ReportText::windowText(const QList<Part> &parts)
{
    // "Not confirmed:" / "  X9: no valid reply".
    QStringList lines;
    for (const Part &part : parts) {
        // A group with an empty heading adds only its indented entries.
        if (!part.heading.isEmpty())
            lines << part.heading;
        for (const QString &entry : part.entries)
            lines << QStringLiteral("  ") + entry;
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReportText::line(const Part &part)
{
    const QString list = capped(part.entries, part.entrySizes, QStringLiteral("; "));
    // Joining with a space only when both sides have text avoids a stray leading or trailing
    // space.
    if (part.heading.isEmpty() || list.isEmpty())
        return part.heading + list;
    return part.heading + QLatin1Char(' ') + list;
}

QString ReportText::capped(const QStringList &entries, const QList<int> &sizes,
                           const QString &separator)
{
    // Up to kMaxListed entries are listed in full.
    if (entries.size() <= kMaxListed)
        return entries.join(separator);
    int more = 0;
    for (qsizetype i = kMaxListed; i < entries.size(); ++i)
        more += i < sizes.size() ? sizes.at(i) : 1;
    return (entries.mid(0, kMaxListed) << t(MessageId::MoreItems).arg(more)).join(separator);
}

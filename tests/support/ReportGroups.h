#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Reads back which items a job report names, in the window's layout (the heading on a line,
// then one "  X3 to X5: reason" line a span) or the command line's (one line a group:
// "  Heading X3 to X5: reason; Y1: reason"). English texts.
namespace ReportGroups {

// "X3" is 3, "Y1" is 26; 0 for anything else.
inline int itemNumber(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^([XY])(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(2).toInt();
    if (n < 1 || n > 25)
        return 0;
    return m.captured(1) == QLatin1String("X") ? n : 25 + n;
}

// The items of one span, "X3 to X5: no reply" or "Y2: refused ..."; empty when it is none.
inline QList<int> spanItems(const QString &span, QString *reason = nullptr)
{
    static const QRegularExpression form(
        QStringLiteral("^([XY]\\d{1,2})(?: to ([XY]\\d{1,2}))?: (.+)$"));
    const QRegularExpressionMatch m = form.match(span.trimmed());
    if (!m.hasMatch())
        return {};
    const int first = itemNumber(m.captured(1));
    const int last = m.captured(2).isEmpty() ? first : itemNumber(m.captured(2));
    QList<int> items;
    for (int k = first; k >= 1 && k <= last; ++k)
        items << k;
    if (reason)
        *reason = m.captured(3);
    return items;
}

// The spans listed under a heading such as "Not written:", in either layout; *capped is set when
// the list was cut short ("and N more items").
inline QStringList spansUnder(const QString &text, const QString &heading, bool *capped = nullptr)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList spans;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line == heading) {  // the window: indented lines follow
            for (qsizetype j = i + 1;
                 j < lines.size() && lines.at(j).startsWith(QLatin1String("  ")); ++j)
                spans << lines.at(j).trimmed();
        } else if (line.startsWith(heading + QLatin1Char(' '))) {  // the command line
            spans << line.mid(heading.size() + 1).split(QStringLiteral("; "));
        }
    }
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        if (spans.at(i).contains(QLatin1String(" more items"))) {
            if (capped)
                *capped = true;
            spans.removeAt(i);
        }
    }
    return spans;
}

inline QList<int> itemsUnder(const QString &text, const QString &heading)
{
    QList<int> items;
    for (const QString &span : spansUnder(text, heading))
        items << spanItems(span);
    return items;
}

// Every item named anywhere with this reason ("confirmed by the read-back").
inline QList<int> itemsWithReason(const QString &text, const QString &reason)
{
    QList<int> items;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const QString &part : line.split(QStringLiteral("; "))) {
            // The command line puts a heading, or the port and its outcome, before the first.
            static const QRegularExpression spanStart(
                QStringLiteral("[XY]\\d{1,2}(?: to [XY]\\d{1,2})?: "));
            const qsizetype at = part.indexOf(spanStart);
            if (at < 0)
                continue;
            QString why;
            const QList<int> these = spanItems(part.mid(at), &why);
            if (why == reason)
                items << these;
        }
    }
    return items;
}

}  // namespace ReportGroups

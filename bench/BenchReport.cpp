/*
 * Collects benchmark rows, notes and a JSON object, then renders them: table() pads each column to
 * its widest cell and adds a dashed rule and the notes, and jsonLine() prints the object compactly
 * on one line. Rows and notes keep the order they were added. A JSON key set twice keeps its last
 * value, so a figure can be set to null first and overwritten once it is measured.
 */
#include "bench/BenchReport.h"

#include <QJsonDocument>

#include <algorithm>

namespace {
QString verdictText(BenchReport::Verdict verdict)
{
    // Missed and Failed are upper case so they stand out in the verdict column; the return after
    // the switch covers a value outside the enum.
    switch (verdict) {
    case BenchReport::Verdict::Met:
        return QStringLiteral("met");
    case BenchReport::Verdict::Missed:
        return QStringLiteral("MISSED");
    case BenchReport::Verdict::NoGoal:
        return QStringLiteral("-");
    case BenchReport::Verdict::NotMeasured:
        return QStringLiteral("skipped");
    case BenchReport::Verdict::Failed:
        return QStringLiteral("FAILED");
    }
    return {};
}
}  // namespace

void BenchReport::addRow(const QString &figure, const QString &measured, const QString &limit,
                         std::optional<double> ratio, const QString &goal, Verdict verdict)
{
    m_rows.append({figure, measured, limit, ratio, goal, verdict});
}

void BenchReport::addNote(const QString &text) { m_notes << text; }

void BenchReport::set(const QString &key, const QJsonValue &value) { m_json.insert(key, value); }

QString BenchReport::ms(double value, int decimals)
{
    // Fixed-point with the given decimals, so ms(12.345) gives "12.3 ms".
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

QString BenchReport::table() const
{
    const QStringList head{QStringLiteral("figure"), QStringLiteral("measured"),
                           QStringLiteral("limit"),  QStringLiteral("ratio"),
                           QStringLiteral("goal"),   QStringLiteral("verdict")};
    QList<QStringList> cells;
    // Each row becomes six cells in the header's order. An absent ratio is an empty cell, and a
    // present one has three decimals, so 0.5 shows as 0.500.
    for (const Row &row : m_rows)
        cells.append({row.figure, row.measured, row.limit,
                      row.ratio ? QString::number(*row.ratio, 'f', 3) : QString(), row.goal,
                      verdictText(row.verdict)});
    QList<int> width;
    // A column is as wide as its widest cell, header included.
    for (int c = 0; c < head.size(); ++c) {
        int w = int(head.at(c).size());
        for (const QStringList &line : cells)
            w = std::max(w, int(line.at(c).size()));
        width << w;
    }
    const auto line = [&width](const QStringList &fields) {
        QString text;
        for (int c = 0; c < fields.size(); ++c) {
            // Figures left, numbers right.
            text += c == 0 ? fields.at(c).leftJustified(width.at(c))
                           : fields.at(c).rightJustified(width.at(c));
            if (c + 1 < fields.size())
                text += QStringLiteral("  ");
        }
        return text + QLatin1Char('\n');
    };
    QString out = line(head);
    // The rule spans the columns and the two-space gaps between them: widths 6 and 8 give 6+2+8+2
    // less the last gap, so 16 dashes.
    int total = 0;
    for (int w : width)
        total += w + 2;
    out += QString(total - 2, QLatin1Char('-')) + QLatin1Char('\n');
    for (const QStringList &fields : cells)
        out += line(fields);
    for (const QString &note : m_notes)
        out += QStringLiteral("  * ") + note + QLatin1Char('\n');
    return out;
}

QString BenchReport::jsonLine() const
{
    return QString::fromUtf8(QJsonDocument(m_json).toJson(QJsonDocument::Compact));
}

int BenchReport::missedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const Row &row) { return row.verdict == Verdict::Missed; }));
}

int BenchReport::failedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const Row &row) { return row.verdict == Verdict::Failed; }));
}

/*
 * Turns one JobRecord into the CSV row and the JSON object that the history exports write.
 * csvColumns holds the column order: the fixed fields, then one read_ column per point-table item,
 * then the two stored_ columns. csvHeader and csvLine both build on that list, so a header and its
 * rows start from the same columns. csvLine gathers every cell as plain text and quotes each one
 * through csvField. json passes a readable record to JobRecord::toJson and adds its signatures,
 * while an unreadable one keeps only its id and uuid.
 */
#include "records/RecordExport.h"

#include "model/PointTable.h"

#include <QJsonArray>

// A field is quoted when it holds a comma, a quote, CR or LF, or when it starts with =, +, - or @
// and does not parse as a number. For example, -3.5 stays bare, -x becomes "-x", and a"b becomes
// "a""b" once the inner quote is doubled.
QString RecordExport::csvField(const QString &text)
{
    // RFC 4180; text starting with a sign is quoted too, so a spreadsheet takes no field for a
    // formula.
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : text)
        quote = quote || special.contains(c);
    bool isNumber = false;
    // The parsed value is thrown away; only the ok flag matters, so a signed number keeps its
    // leading sign without quotes.
    text.toDouble(&isNumber);
    if (!isNumber && !text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        quote = true;
    if (!quote)
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList RecordExport::csvColumns()
{
    QStringList header{QStringLiteral("id"),          QStringLiteral("uuid"),
                       QStringLiteral("time_utc"),    QStringLiteral("computer"),
                       QStringLiteral("user"),        QStringLiteral("program"),
                       QStringLiteral("version"),     QStringLiteral("origin"),
                       QStringLiteral("operation"),   QStringLiteral("port"),
                       QStringLiteral("device"),      QStringLiteral("connected"),
                       QStringLiteral("model"),       QStringLiteral("station"),
                       QStringLiteral("tag"),         QStringLiteral("note"),
                       QStringLiteral("outcome"),     QStringLiteral("verified"),
                       QStringLiteral("differences"), QStringLiteral("file"),
                       QStringLiteral("file_sha256"), QStringLiteral("fit_worst_deviation"),
                       QStringLiteral("corrects"),    QStringLiteral("sha256")};
    // There is one read column for each item from kFirstItem to kLastItem, filled by csvLine in
    // the order of r.items.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        header << QStringLiteral("read_") + PointTable::itemName(k);
    // What the database said when it stored the record, after the columns older readers know.
    header << QStringLiteral("stored_by") << QStringLiteral("stored_at_utc");
    return header;
}

QString RecordExport::csvHeader()
{
    return csvColumns().join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString RecordExport::csvLine(const JobRecord &r)
{
    if (r.unreadable) {
        // Every cell starts empty, so the row still has as many fields as the header; index 16 is
        // the outcome column in csvColumns' order.
        QStringList cells(csvColumns().size());
        cells[0] = QString::number(r.id);
        cells[1] = csvField(r.uuid);
        cells[16] = QStringLiteral("unreadable");  // the outcome column
        return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QStringList differing;
    for (int k : r.differences())
        differing << PointTable::itemName(k);
    QStringList cells{
        QString::number(r.id),
        r.uuid,
        JobRecord::timeText(r.time),
        r.computer,
        r.osUser,
        r.program,
        r.programVersion,
        JobRecord::word(r.origin),
        JobRecord::word(r.operation),
        r.port,
        r.device,
        r.connected ? QStringLiteral("yes") : QStringLiteral("no"),
        r.modelCode ? QString::number(*r.modelCode) : QString(),
        r.station ? QString(*r.station) : QString(),
        r.tag,
        r.note,
        JobRecord::word(r.outcome),
        r.verified ? QStringLiteral("yes") : QStringLiteral("no"),
        differing.join(QLatin1Char(' ')),
        r.fileName,
        r.fileSha256,
        r.fitWorstDeviation ? QString::number(*r.fitWorstDeviation, 'f', 2) : QString(),
        r.corrects,
        r.sha256};
    for (const JobRecord::Item &item : r.items)
        cells << valueText(item.read);
    cells << r.serverUser
          << (r.insertedAt.isValid() ? JobRecord::timeText(r.insertedAt) : QString());
    // Quoting is done once, after all cells are gathered, so the item values and the stored_ cells
    // pass through csvField too.
    for (QString &cell : cells)
        cell = csvField(cell);
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QJsonObject RecordExport::json(const JobRecord &r)
{
    if (!r.unreadable) {
        QJsonObject o = r.toJson();
        // Outside the record's content: each signature carries its own hashes and its record's.
        if (!r.signatures.isEmpty()) {
            QJsonArray signatures;
            for (const RecordSignature &s : r.signatures)
                signatures.append(s.toJson());
            o.insert(QStringLiteral("signatures"), signatures);
        }
        return o;
    }
    // An unreadable record never reaches toJson; only these three keys describe it.
    QJsonObject o;
    o.insert(QStringLiteral("id"), r.id);
    o.insert(QStringLiteral("uuid"), r.uuid);
    o.insert(QStringLiteral("unreadable"), true);
    return o;
}

QString RecordExport::valueText(const std::optional<qint16> &v)
{
    return v ? PointTable::formatValue(*v) : QString();
}

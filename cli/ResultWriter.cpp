#include "cli/ResultWriter.h"

#include "cli/CliMessages.h"
#include "platform/MessageCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString cell(const QString &text, int width) { return text.leftJustified(width); }

QString rightCell(const QString &text, int width) { return text.rightJustified(width); }

constexpr MessageId kMsgNoDifference = MessageId::NoDifference;

// The job's record: where it went, its number there and its hash; "pending" when the store did
// not answer in time (the record is still stored before the program ends). A spooled record's
// number and hash are the spool's own: they name no record of the shared database, where it
// gets its number when it is pushed, so they go under names of their own.
QJsonObject recordJson(const std::optional<StoreResult> &result, const QString &uuid)
{
    QJsonObject json;
    if (!result) {
        json.insert(QStringLiteral("stored"), QStringLiteral("pending"));
        json.insert(QStringLiteral("uuid"), uuid);
        return json;
    }
    QString place;
    switch (result->place) {
    case StoreResult::Place::Local:
        place = QStringLiteral("local");
        break;
    case StoreResult::Place::Shared:
        place = QStringLiteral("shared");
        break;
    case StoreResult::Place::Spooled:
        place = QStringLiteral("spool");
        break;
    case StoreResult::Place::Nowhere:
        place = QStringLiteral("none");
        break;
    }
    json.insert(QStringLiteral("stored"), place);
    json.insert(QStringLiteral("uuid"), result->uuid);
    if (result->place == StoreResult::Place::Spooled) {
        json.insert(QStringLiteral("spool_id"), result->id);
        json.insert(QStringLiteral("spool_hash"), result->sha256);
    } else if (result->stored()) {
        json.insert(QStringLiteral("id"), result->id);
        json.insert(QStringLiteral("hash"), result->sha256);
    }
    return json;
}

}  // namespace

QByteArray ResultWriter::jsonLine(const PortOutcome &o)
{
    QJsonObject json;
    json.insert(QStringLiteral("port"), o.port);
    json.insert(QStringLiteral("device"), o.device);
    json.insert(QStringLiteral("command"), CliOptions::commandName(o.command));
    json.insert(QStringLiteral("outcome"), o.outcome);
    json.insert(QStringLiteral("exit"), int(o.code));
    json.insert(QStringLiteral("message"), o.message);
    json.insert(QStringLiteral("connection"), o.connected);
    json.insert(QStringLiteral("model"),
                o.modelCode != 0 ? QJsonValue(int(o.modelCode)) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("station"),
                o.station ? QJsonValue(QString(*o.station)) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("port_error"), o.portError);
    if (!o.file.isEmpty())
        json.insert(QStringLiteral("file"), o.file);
    if (!o.fileError.isEmpty())
        json.insert(QStringLiteral("file_error"), o.fileError);
    json.insert(QStringLiteral("duration_ms"), qint64(o.elapsed.count()));
    if (o.recorded)
        json.insert(QStringLiteral("record"), recordJson(o.record, o.recordUuid));
    if (o.report && o.jobRecord) {
        // The items as the job's record holds them: history show --json gives the same.
        const JobRecord &record = *o.jobRecord;
        json.insert(QStringLiteral("job_ms"), qint64(o.report->duration.count()));
        json.insert(QStringLiteral("verified"), record.verified);
        json.insert(QStringLiteral("value_unit"), QStringLiteral("0.1 %"));
        QJsonArray items;
        QJsonArray differing;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            items.append(record.itemJson(k));
        for (int k : record.differences())
            differing.append(k);
        // The pass rule of the job core: a write without read-back never passes.
        json.insert(QStringLiteral("pass"), record.verdict().passes());
        json.insert(QStringLiteral("differences"), differing);
        json.insert(QStringLiteral("items"), items);
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QString ResultWriter::readTable(const QList<PortOutcome> &outcomes)
{
    const bool several = outcomes.size() > 1;
    QStringList lines;
    const QString head = QStringLiteral("item  name  value");
    lines << (several ? cell(QStringLiteral("port"), 12) + head : head);
    for (const PortOutcome &o : outcomes) {
        // A port that never reached its items has nothing to show; its failure says why.
        if (!o.report || !o.report->reachedItems())
            continue;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            const std::optional<qint16> v =
                o.report ? o.report->values.at(std::size_t(k)) : std::nullopt;
            const QString row = rightCell(QString::number(k), 4) + QStringLiteral("  ") +
                                cell(PointTable::itemName(k), 4) +
                                rightCell(v ? PointTable::formatValue(*v) : QStringLiteral("-"), 7);
            lines << (several ? cell(o.port, 12) + row : row);
        }
    }
    if (lines.size() == 1)
        return {};
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ResultWriter::compareTable(const QList<PortOutcome> &outcomes)
{
    const bool several = outcomes.size() > 1;
    QStringList lines;
    const QString head = QStringLiteral("item  name     file  converter  difference");
    bool anyDiffers = false;
    for (const PortOutcome &o : outcomes) {
        if (!o.report || !o.expected || !o.report->reachedItems())
            continue;
        // Only values read can differ; the ones not read are told on standard error.
        const QList<int> differing = o.report->differences(*o.expected);
        if (differing.isEmpty()) {
            const QString none = MessageCatalogue::text(kMsgNoDifference);
            lines << (several ? cell(o.port, 12) + none : none);
            continue;
        }
        anyDiffers = true;
        for (int k : differing) {
            const qint16 read = o.report->values.at(std::size_t(k)).value_or(0);
            const qint16 want = o.expected->value(k);
            const QString row = rightCell(QString::number(k), 4) + QStringLiteral("  ") +
                                cell(PointTable::itemName(k), 4) +
                                rightCell(PointTable::formatValue(want), 7) +
                                rightCell(PointTable::formatValue(read), 11) +
                                rightCell(PointTable::formatValue(read - want), 12);
            lines << (several ? cell(o.port, 12) + row : row);
        }
    }
    // The columns are named only when a row fills them; "No value differs." stands alone.
    if (anyDiffers)
        lines.prepend(several ? cell(QStringLiteral("port"), 12) + head : head);
    if (lines.isEmpty())
        return {};
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ResultWriter::infoText(const QList<PortOutcome> &outcomes)
{
    QStringList blocks;
    for (const PortOutcome &o : outcomes) {
        QStringList lines;
        lines << QStringLiteral("port:        %1").arg(o.port)
              << QStringLiteral("device:      %1").arg(o.device)
              << QStringLiteral("connection:  %1")
                     .arg(o.code == ExitCode::Success ? QStringLiteral("online") : o.outcome)
              << QStringLiteral("station:     %1")
                     .arg(o.station ? QStringLiteral("\"%1\"").arg(*o.station)
                                    : QStringLiteral("-"))
              << QStringLiteral("model:       %1")
                     .arg(o.modelCode != 0 ? QStringLiteral("%1 (hex %2)")
                                                 .arg(o.modelCode)
                                                 .arg(QString::number(quint16(o.modelCode), 16)
                                                          .toUpper()
                                                          .rightJustified(4, QLatin1Char('0')))
                                           : QStringLiteral("-"));
        blocks << lines.join(QLatin1Char('\n'));
    }
    return blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QString ResultWriter::summaryLine(const PortOutcome &o)
{
    QString line = o.device == o.port ? o.port : QStringLiteral("%1 (%2)").arg(o.port, o.device);
    line += QStringLiteral(": ") + o.outcome;
    // The first part on the port's line, each further part on its own line under it.
    QStringList parts =
        o.messageLines.isEmpty() && !o.message.isEmpty() ? QStringList{o.message} : o.messageLines;
    if (parts.isEmpty() && o.report && o.code == ExitCode::Success) {
        // The count first; a read names the file it went to.
        parts = CliMessages::successLines(*o.report, o.expected.has_value());
        if (!o.file.isEmpty() && o.command == CliOptions::Command::Read)
            parts.first() += QStringLiteral(" -> ") + o.file;
    }
    if (!parts.isEmpty())
        line += QStringLiteral(" - ") + parts.takeFirst();
    for (const QString &part : std::as_const(parts))
        line += QStringLiteral("\n  ") + part;
    return line;
}

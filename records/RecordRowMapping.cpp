#include "records/RecordRowMapping.h"

#include "records/RecordColumns.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A null QString binds as SQL NULL; the text columns hold "" for nothing.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QVariant textOrNull(bool has, const QString &text)
{
    return has ? QVariant(text) : QVariant(QMetaType(QMetaType::QString));
}

}  // namespace

QVariantHash RecordRowMapping::values(const JobRecord &r)
{
    QVariantHash v;
    v.insert(QStringLiteral("uuid"), text(r.uuid));
    v.insert(QStringLiteral("recorded_at"), text(JobRecord::timeText(r.time)));
    v.insert(QStringLiteral("computer"), text(r.computer));
    v.insert(QStringLiteral("os_user"), text(r.osUser));
    v.insert(QStringLiteral("program"), text(r.program));
    v.insert(QStringLiteral("program_version"), text(r.programVersion));
    v.insert(QStringLiteral("origin"), text(JobRecord::word(r.origin)));
    v.insert(QStringLiteral("operation"), text(JobRecord::word(r.operation)));
    v.insert(QStringLiteral("port"), text(r.port));
    v.insert(QStringLiteral("device"), text(r.device));
    v.insert(QStringLiteral("connected"), r.connected);
    v.insert(QStringLiteral("port_error"), text(r.portError));
    v.insert(QStringLiteral("model_code"),
             r.modelCode ? QVariant(*r.modelCode) : QVariant(QMetaType(QMetaType::Int)));
    v.insert(QStringLiteral("station"),
             textOrNull(r.station.has_value(), QString(r.station.value_or(QChar()))));
    v.insert(QStringLiteral("tag"), text(r.tag));
    v.insert(QStringLiteral("note"), text(r.note));
    v.insert(QStringLiteral("outcome"), text(JobRecord::word(r.outcome)));
    v.insert(QStringLiteral("verified"), r.verified);
    v.insert(QStringLiteral("duration_ms"), r.durationMs);
    v.insert(QStringLiteral("file_name"), text(r.fileName));
    v.insert(QStringLiteral("file_sha256"), text(r.fileSha256));
    v.insert(QStringLiteral("fit_worst_deviation"), r.fitWorstDeviation
                                                        ? QVariant(*r.fitWorstDeviation)
                                                        : QVariant(QMetaType(QMetaType::Double)));
    v.insert(QStringLiteral("corrects"), text(r.corrects));
    v.insert(QStringLiteral("item_expected"), text(r.expectedColumn()));
    v.insert(QStringLiteral("item_read"), text(r.readColumn()));
    v.insert(QStringLiteral("item_write_verdicts"), text(r.writeVerdictColumn()));
    v.insert(QStringLiteral("item_read_verdicts"), text(r.readVerdictColumn()));
    v.insert(QStringLiteral("item_codes"), text(r.codeColumn()));
    v.insert(QStringLiteral("as_found"), text(r.asFoundColumn()));
    v.insert(QStringLiteral("content_sha256"), r.contentSha256);
    v.insert(QStringLiteral("prev_sha256"), r.prevSha256);
    v.insert(QStringLiteral("sha256"), r.sha256);
    return v;
}

void RecordRowMapping::bind(QSqlQuery &query, const JobRecord &record)
{
    const QVariantHash v = values(record);
    for (const QString &name : RecordColumns::written())
        query.bindValue(QLatin1Char(':') + name, v.value(name));
}

RecordRowMapping::RecordRowMapping(const QSqlRecord &columns)
{
    for (int i = 0; i < columns.count(); ++i)
        m_index.insert(columns.fieldName(i), i);
}

QVariant RecordRowMapping::value(const QSqlQuery &query, const QString &name) const
{
    const int at = m_index.value(name, -1);
    return at < 0 ? QVariant() : query.value(at);
}

bool RecordRowMapping::read(const QSqlQuery &q, JobRecord &r) const
{
    const auto column = [this, &q](const char *name) {
        return value(q, QString::fromLatin1(name));
    };
    bool ok = true;
    r.id = column("id").toLongLong();
    r.uuid = column("uuid").toString();
    r.time = QDateTime::fromString(column("recorded_at").toString(), Qt::ISODateWithMs);
    ok = ok && r.time.isValid();
    r.computer = column("computer").toString();
    r.osUser = column("os_user").toString();
    r.program = column("program").toString();
    r.programVersion = column("program_version").toString();
    const auto origin = JobRecord::originFrom(column("origin").toString());
    const auto operation = JobRecord::operationFrom(column("operation").toString());
    ok = ok && origin && operation;
    r.origin = origin.value_or(JobRecord::Origin::CommandLine);
    r.operation = operation.value_or(JobRecord::Operation::Read);
    r.port = column("port").toString();
    r.device = column("device").toString();
    r.connected = column("connected").toBool();
    r.portError = column("port_error").toString();
    const QVariant model = column("model_code");
    r.modelCode = model.isNull() ? std::nullopt : std::optional<int>(model.toInt());
    const QVariant station = column("station");
    r.station.reset();
    if (!station.isNull()) {
        const QString s = station.toString();
        ok = ok && s.size() == 1;
        if (!s.isEmpty())
            r.station = s.at(0);
    }
    r.tag = column("tag").toString();
    r.note = column("note").toString();
    const auto outcome = JobRecord::outcomeFrom(column("outcome").toString());
    ok = ok && outcome;
    r.outcome = outcome.value_or(JobRecord::Outcome::Ok);
    r.verified = column("verified").toBool();
    r.durationMs = column("duration_ms").toLongLong();
    r.fileName = column("file_name").toString();
    r.fileSha256 = column("file_sha256").toString();
    const QVariant fit = column("fit_worst_deviation");
    r.fitWorstDeviation = fit.isNull() ? std::nullopt : std::optional<double>(fit.toDouble());
    r.corrects = column("corrects").toString();
    ok = r.setItemColumns(column("item_expected").toString(), column("item_read").toString(),
                          column("item_write_verdicts").toString(),
                          column("item_read_verdicts").toString(), column("item_codes").toString(),
                          column("as_found").toString()) &&
         ok;
    r.contentSha256 = column("content_sha256").toString();
    r.prevSha256 = column("prev_sha256").toString();
    r.sha256 = column("sha256").toString();
    return ok;
}

JobRecord RecordRowMapping::record(const QSqlQuery &query) const
{
    JobRecord r;
    if (read(query, r))
        return r;
    // Never the defaults a failed column left behind (outcome ok, operation read).
    JobRecord bare;
    bare.id = r.id;
    bare.uuid = r.uuid;
    bare.unreadable = true;
    return bare;
}

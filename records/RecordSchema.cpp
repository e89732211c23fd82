#include "records/RecordSchema.h"

#include "records/RecordColumns.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString ifNot(bool ifNotExists)
{
    return ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
}

}  // namespace

QString RecordSchema::table(Dialect dialect, bool ifNotExists)
{
    QStringList columns;
    for (const RecordColumns::Column &c : RecordColumns::all())
        columns << RecordColumns::definition(c, dialect);
    return QStringLiteral("CREATE TABLE %1records (%2)")
        .arg(ifNot(ifNotExists), columns.join(QStringLiteral(", ")));
}

QStringList RecordSchema::indexes(Dialect, bool ifNotExists)
{
    const QString i = ifNot(ifNotExists);
    // The history's filters, each newest first.
    return {
        QStringLiteral("CREATE INDEX %1records_tag ON records (tag, id)").arg(i),
        QStringLiteral("CREATE INDEX %1records_port ON records (port, id)").arg(i),
        QStringLiteral("CREATE INDEX %1records_outcome ON records (outcome, id)").arg(i),
        QStringLiteral("CREATE INDEX %1records_time ON records (recorded_at)").arg(i),
    };
}

QStringList RecordSchema::create(Dialect dialect)
{
    return QStringList{
               QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)"),
               QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(kVersion),
               table(dialect),
           } +
           indexes(dialect);
}

RecordSchema::RecordSchema(QSqlDatabase db, Dialect dialect)
    : m_db(std::move(db)),
      m_dialect(dialect)
{
}

int RecordSchema::version() const
{
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next())
        return q.value(0).toInt();
    return 0;
}

bool RecordSchema::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        QSqlQuery q(m_db);
        if (!q.exec(step)) {
            m_error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool RecordSchema::build(int from)
{
    if (from == 0)
        return run(create(m_dialect));
    // Version 1 is the first; later versions add their steps here.
    return run({QStringLiteral("UPDATE schema_version SET version = %1").arg(kVersion)});
}

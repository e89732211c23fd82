/*
 * Turns request parameters into a RecordFilter and back. read() checks each filter through
 * ParamReader and sets only those given. queryString() writes a filter as the query that read()
 * takes again, so links keep their filters.
 */
#include "web/ListQuery.h"

#include "records/JobRecord.h"

#include <QUrl>

// The filter names only. read() adds `before` and any caller extras to these.
QStringList ListQuery::filterKeys()
{
    return {QStringLiteral("tag"),     QStringLiteral("port"),   QStringLiteral("since"),
            QStringLiteral("outcome"), QStringLiteral("origin"), QStringLiteral("job")};
}

ListQuery ListQuery::read(const ParamReader::Params &params, WebText::Language language,
                          const QStringList &extra)
{
    ListQuery q;
    // Any key outside the filters, `before` and the extras makes the reader fail.
    ParamReader p(params, filterKeys() + QStringList{QStringLiteral("before")} + extra, language);
    if (const auto tag = p.text(QStringLiteral("tag"), kMaxTagLength))
        q.filter.tag = *tag;
    if (const auto port = p.portName(QStringLiteral("port")))
        q.filter.port = *port;
    if (const auto since = p.date(QStringLiteral("since")))
        q.filter.since = *since;
    if (const auto outcome = p.word(QStringLiteral("outcome"), JobRecord::outcomeWords()))
        q.filter.outcome = JobRecord::outcomeFrom(*outcome);
    const QStringList origins{JobRecord::word(JobRecord::Origin::Window),
                              JobRecord::word(JobRecord::Origin::CommandLine),
                              JobRecord::word(JobRecord::Origin::LineStation)};
    if (const auto origin = p.word(QStringLiteral("origin"), origins))
        q.filter.origin = JobRecord::originFrom(*origin);
    // A line job is 64 hex digits, lower-cased by hash().
    if (const auto job = p.hash(QStringLiteral("job")))
        q.filter.lineJob = *job;
    // Ids are positive and below 2^53, what a JSON reader keeps exactly.
    constexpr qint64 kMaxId = (qint64(1) << 53);
    // The bounds are inclusive, so 2^53 itself is accepted. Zero, negative or larger ids fail.
    if (const auto before = p.integer(QStringLiteral("before"), 1, kMaxId))
        q.filter.beforeId = *before;
    // A limit is read only when the caller allows it. Otherwise the limit is the page size, 50.
    if (extra.contains(QStringLiteral("limit"))) {
        if (const auto limit = p.integer(QStringLiteral("limit"), 1, 100000000))
            q.filter.limit = int(*limit);
    } else {
        q.filter.limit = kPageSize;
    }
    // The first failure's sentence, or empty. Reads after a failure give nothing.
    q.error = p.error();
    return q;
}

QString ListQuery::queryString(const RecordFilter &f)
{
    QStringList parts;
    // Empty values are skipped, as read() takes them as absent. Percent-encoding keeps '&' or '='
    // inside a tag from splitting the query.
    const auto add = [&parts](const char *key, const QString &value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    add("tag", f.tag);
    add("port", f.port);
    // Written in UTC with seconds, a form date() accepts.
    if (f.since.isValid())
        add("since", f.since.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (f.outcome)
        add("outcome", JobRecord::word(*f.outcome));
    if (f.origin)
        add("origin", JobRecord::word(*f.origin));
    add("job", f.lineJob);
    return parts.join(QLatin1Char('&'));
}

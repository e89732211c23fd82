/*
 * Streams the filtered records as a CSV or JSON-lines download. answer checks the query and that
 * the store opens, sets the content type and file name, and leaves the rows to a stream callback
 * that writes one line per record to the sink.
 */
#include "web/Downloads.h"

#include "records/RecordExport.h"
#include "web/ListQuery.h"
#include "web/PageFrame.h"

#include <QJsonDocument>

WebResponse Downloads::answer(const WebRequest &request, Format format, RecordSource &source,
                              WebText::Language language)
{
    const ListQuery q = ListQuery::read(request.params, language, {QStringLiteral("limit")});
    if (!q.error.isEmpty())
        return PageFrame::error(400, q.error, language);
    QString error;
    // Opening the store here turns a database failure into a 503 before any headers go out; once
    // streaming, the callback can only stop.
    if (!source.store(&error))
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    WebResponse r;
    const bool csv = format == Format::Csv;
    r.contentType = csv ? "text/csv; charset=utf-8" : "application/x-ndjson; charset=utf-8";
    r.attach(csv ? "records.csv" : "records.jsonl");
    const RecordFilter filter = q.filter;
    // Runs on the server's thread for this request, after the headers: the store is that
    // thread's.
    r.stream = [&source, filter, csv](const WebResponse::Sink &sink) {
        QString error;
        RecordStore *store = source.store(&error);
        if (!store)
            return false;
        // The CSV header goes first; a sink returning false stops the stream before any record is
        // read.
        if (csv && !sink(RecordExport::csvHeader().toUtf8()))
            return false;
        bool open = true;
        const bool read = store->listEach(filter, [&](const JobRecord &rec) {
            const QByteArray line =
                csv ? RecordExport::csvLine(rec).toUtf8()
                    : QJsonDocument(RecordExport::json(rec)).toJson(QJsonDocument::Compact) + '\n';
            open = sink(line);
            // Returning the sink's answer lets listEach stop as soon as the sink refuses a line.
            return open;
        });
        // When listEach returns false the store is dropped.
        if (!read)
            source.dropStore();
        // The stream counts as complete only when the listing finished and the sink took every
        // line.
        return read && open;
    };
    return r;
}

/*
 * Builds the records list page. answer() reads the URL's filters through ListQuery, asks the
 * RecordSource's store for one page of records, and hands body()'s markup to PageFrame for the
 * shared frame. body() writes the filter form back with the current values, download links that
 * carry the same query string, the table of records, and pager links that carry the filters plus a
 * `before` id. Text from records, filters and messages passes through Html::escape before it
 * enters the markup. A failing store is dropped and answered with a 503 page.
 */
#include "web/ListPage.h"

#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"
#include "records/JobRecord.h"
#include "web/Html.h"
#include "web/ListQuery.h"
#include "web/PageFrame.h"
#include "web/WebLanguage.h"

namespace {

// The catalogue's text for id, escaped, so it can go straight into markup.
QString cat(MessageId id) { return Html::escape(MessageCatalogue::text(id)); }

// One select option. Value and label are escaped here, and `selected` marks the current filter so
// the form shows it again after submission.
QString option(const QString &value, const QString &label, bool selected)
{
    return QStringLiteral("<option value=\"%1\"%2>%3</option>")
        .arg(Html::escape(value), selected ? QStringLiteral(" selected") : QString(),
             Html::escape(label));
}

}  // namespace

QString ListPage::body(const RecordFilter &f, const QList<JobRecord> &records,
                       WebText::Language language)
{
    // The page language's text for id, escaped, used for every label built from WebText.
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QString h;
    // The filters: a plain GET form, so the result is a URL to mail.
    h += QStringLiteral(
             "<form class=\"filters\" method=\"get\" action=\"/\"><fieldset><legend>%1"
             "</legend>\n")
             .arg(say(WebText::Filter));
    // The maxlength comes from ListQuery::kMaxTagLength, the same bound read() applies to the tag.
    h += QStringLiteral("<label>%1 <input name=\"tag\" maxlength=\"%2\" value=\"%3\"></label>\n")
             .arg(cat(MessageId::TagColumn))
             .arg(ListQuery::kMaxTagLength)
             .arg(Html::escape(f.tag));
    h += QStringLiteral("<label>%1 <input name=\"port\" maxlength=\"100\" value=\"%2\"></label>\n")
             .arg(say(WebText::Port), Html::escape(f.port));
    // The since value is shown in UTC to the minute, in the yyyy-MM-ddTHH:mm form that
    // ParamReader::date() accepts back.
    h += QStringLiteral(
             "<label>%1 <input name=\"since\" placeholder=\"2026-12-01\" value=\"%2\">"
             "</label>\n")
             .arg(say(WebText::Since),
                  f.since.isValid()
                      ? Html::escape(f.since.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm")))
                      : QString());
    h += QStringLiteral("<label>%1 <select name=\"outcome\">").arg(say(WebText::Outcome));
    // The empty value means no filter, because read() takes an empty value as absent. It is
    // selected when no outcome is set.
    h += option(QString(), WebText::text(WebText::Any, language), !f.outcome);
    for (const QString &w : JobRecord::outcomeWords())
        h += option(w, w, f.outcome && JobRecord::word(*f.outcome) == w);
    h += QStringLiteral("</select></label>\n<label>%1 <select name=\"origin\">")
             .arg(say(WebText::Origin));
    h += option(QString(), WebText::text(WebText::Any, language), !f.origin);
    // These are the same three origins that ListQuery::read() accepts.
    for (const auto o : {JobRecord::Origin::Window, JobRecord::Origin::CommandLine,
                         JobRecord::Origin::LineStation})
        h += option(JobRecord::word(o), JobRecord::word(o), f.origin && *f.origin == o);
    h += QStringLiteral(
             "</select></label>\n<label>%1 <input name=\"job\" size=\"20\" "
             "maxlength=\"64\" value=\"%2\"></label>\n")
             .arg(say(WebText::LineJob), Html::escape(f.lineJob));
    h += QStringLiteral(
             "<button type=\"submit\">%1</button> <a href=\"/\">%2</a>\n"
             "</fieldset></form>\n")
             .arg(say(WebText::Show), say(WebText::Clear));

    // The filters without `before`, shared by the download links, the Newest link and the Older
    // link. It is escaped where used, so its '&' becomes an entity inside the attribute.
    const QString query = ListQuery::queryString(f);
    h += QStringLiteral(
             "<p class=\"downloads\"><a href=\"/records.csv%1\">%2</a> "
             "<a href=\"/records.jsonl%1\">%3</a></p>\n")
             .arg(query.isEmpty() ? QString() : QLatin1Char('?') + Html::escape(query),
                  say(WebText::DownloadCsv), say(WebText::DownloadJson));
    // A page reached through `before` says from which id on it shows records.
    if (f.beforeId > 0)
        h += QStringLiteral("<p>%1</p>\n")
                 .arg(Html::escape(
                     WebText::text(WebText::RecordsShownFrom, language).arg(f.beforeId)));
    if (records.isEmpty()) {
        h += QStringLiteral("<p>%1</p>\n").arg(say(WebText::NoRecords));
    } else {
        // The stored-by column appears only when some record on this page has a server user. Every
        // row then adds a matching cell.
        const bool logins = std::any_of(records.cbegin(), records.cend(),
                                        [](const JobRecord &r) { return !r.serverUser.isEmpty(); });
        h += QStringLiteral(
                 "<table class=\"records\">\n<thead><tr><th class=\"num\">%1</th>"
                 "<th>%2</th><th>%3</th><th>%4</th><th>%5</th><th>%6</th>"
                 "<th class=\"num\">%7</th><th>%8</th>%9</tr></thead>\n<tbody>\n")
                 .arg(cat(MessageId::RecordColumn), cat(MessageId::TimeColumn),
                      cat(MessageId::OperationColumn), say(WebText::Origin), say(WebText::Port),
                      cat(MessageId::TagColumn), cat(MessageId::ModelColumn),
                      cat(MessageId::OutcomeColumn),
                      logins ? QStringLiteral("<th>%1</th>").arg(cat(JobMessageId::StoredByColumn))
                             : QString());
        for (const JobRecord &r : records) {
            const QString id = QStringLiteral("<a href=\"/record/%1\">%1</a>").arg(r.id);
            // An unreadable record shows only its id and the unreadable word. The six empty cells
            // spanning time through model keep the eight columns aligned, plus the optional login
            // cell.
            if (r.unreadable) {
                h += QStringLiteral(
                         "<tr class=\"bad\"><td class=\"num\">%1</td>"
                         "<td colspan=\"6\"></td><td>%2</td>%3</tr>\n")
                         .arg(id, cat(MessageId::UnreadableWord),
                              logins ? QStringLiteral("<td></td>") : QString());
                continue;
            }
            // Rows whose outcome is not Ok get the `bad` class, which the style sheet shades. The
            // tag cell links to the unit page with the tag percent-encoded in the URL and escaped
            // as text.
            const bool ok = r.outcome == JobRecord::Outcome::Ok;
            h += QStringLiteral(
                     "<tr%1><td class=\"num\">%2</td><td>%3</td><td>%4</td><td>%5</td>"
                     "<td>%6</td><td>%7</td><td class=\"num\">%8</td><td>%9</td>")
                     .arg(ok ? QString() : QStringLiteral(" class=\"bad\""), id,
                          Html::escape(JobRecord::timeText(r.time)),
                          Html::escape(JobRecord::word(r.operation)),
                          Html::escape(JobRecord::word(r.origin)), Html::escape(r.port),
                          r.tag.isEmpty() ? QString()
                                          : QStringLiteral("<a href=\"/unit?tag=%1\">%2</a>")
                                                .arg(Html::queryValue(r.tag), Html::escape(r.tag)),
                          r.modelCode ? QString::number(*r.modelCode) : QString(),
                          Html::escape(JobRecord::word(r.outcome)));
            // This cell matches the header column added when `logins` is true.
            if (logins)
                h += QStringLiteral("<td>%1</td>").arg(Html::escape(r.serverUser));
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</tbody></table>\n");
    }
    QStringList pager;
    // Newest leads to the first page with the same filters and no `before`.
    if (f.beforeId > 0)
        pager << QStringLiteral("<a href=\"/%1\">%2</a>")
                     .arg(query.isEmpty() ? QString() : QLatin1Char('?') + Html::escape(query),
                          say(WebText::Newest));
    // A full page of kPageSize (50) rows may have older records behind it, so the link asks for
    // records before the last row shown. For example, a last row with id 71 gives
    // "/?tag=SN-1&amp;before=71". A shorter page gets no such link.
    if (records.size() >= ListQuery::kPageSize)
        pager << QStringLiteral("<a rel=\"next\" href=\"/?%1before=%2\">%3</a>")
                     .arg(query.isEmpty() ? QString()
                                          : Html::escape(query) + QStringLiteral("&amp;"))
                     .arg(records.constLast().id)
                     .arg(say(WebText::OlderRecords));
    if (!pager.isEmpty())
        h += QStringLiteral("<p class=\"pager\">%1</p>\n").arg(pager.join(QLatin1Char(' ')));
    return h;
}

// The parameters are checked first. A bad one gives a 400 with ParamReader's sentence before the
// store is touched.
WebResponse ListPage::answer(const WebRequest &request, RecordSource &source,
                             WebText::Language language)
{
    const ListQuery q = ListQuery::read(request.params, language);
    if (!q.error.isEmpty())
        return PageFrame::error(400, q.error, language);
    QString error;
    // A null store leaves the reason in `error`.
    RecordStore *store = source.store(&error);
    QList<JobRecord> records;
    if (store) {
        records = store->list(q.filter);
        // list() reports failure through lastError(). On failure the store is dropped from the
        // source.
        error = store->lastError();
        if (!error.isEmpty())
            source.dropStore();
    }
    // A store that could not be had and a failed list both end here as a 503 naming the database
    // error.
    if (!error.isEmpty())
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    // The scope stays alive across the call to body() below, whose cat() texts take no language
    // argument.
    WebLanguage::Scope scope(language);
    return PageFrame::page(WebText::text(WebText::NavRecords, language),
                           body(q.filter, records, language), language);
}

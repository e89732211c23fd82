/*
 * Serves a unit's history page for one tag. answer() checks the tag, lists up to kMaxJobs of its
 * records newest first from this thread's store, and passes them to body(). body() reverses them
 * to oldest first for UnitDrift::of, so that records and steps share indexes. It then draws the
 * plot of drifts through driftPlot and writes the table newest first again. Catalogue texts are
 * read while a WebLanguage::Scope is held.
 */
#include "web/UnitPage.h"

#include "platform/MessageCatalogue.h"
#include "web/Html.h"
#include "web/ListQuery.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/UnitDrift.h"
#include "web/WebLanguage.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Reads the process-wide catalogue, so its callers run under a WebLanguage::Scope.
QString cat(MessageId id) { return Html::escape(MessageCatalogue::text(id)); }

}  // namespace

QString UnitPage::driftPlot(const QList<int> &drifts)
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 160;
    constexpr int kMid = kHeight / 2;
    int top = 10;  // 1.0 % at least, so a quiet unit is not drawn as a wild one
    // The scale is symmetric about the midline and fitted to the largest absolute drift: for
    // drifts {4, -25}, top is 25, so the -25 bar is the full 74 pixels below the middle (kMid - 6,
    // which leaves a 6-pixel margin).
    for (const int d : drifts)
        top = std::max(top, std::abs(d));
    QString svg = QStringLiteral(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"drift\" "
                      "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" role=\"img\">"
                      "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#fff\" "
                      "stroke=\"#999\"/><line x1=\"0\" y1=\"%3\" x2=\"%1\" y2=\"%3\" "
                      "stroke=\"#999\"/>")
                      .arg(kWidth)
                      .arg(kHeight)
                      .arg(kMid);
    const int n = int(drifts.size());
    // The 480-pixel width is split evenly; with 3 drifts, step is 160, and each bar starts 32 in
    // and is 96 wide.
    const double step = n > 0 ? double(kWidth) / n : kWidth;
    for (int i = 0; i < n; ++i) {
        const double h = double(std::abs(drifts.at(i))) / top * (kMid - 6);
        // Positive bars rise from the midline and negative bars hang below it; the 0.5 minimum
        // keeps a zero drift visible as a hairline.
        const double y = drifts.at(i) >= 0 ? kMid - h : kMid;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#36c\"/>")
                   .arg(i * step + step * 0.2, 0, 'f', 1)
                   .arg(y, 0, 'f', 1)
                   .arg(std::max(1.0, step * 0.6), 0, 'f', 1)
                   .arg(std::max(0.5, h), 0, 'f', 1);
    }
    // The labels show top in the same tenths-of-a-percent units as the drifts, formatted by
    // PointTable.
    svg += QStringLiteral(
               "<text x=\"4\" y=\"12\" font-size=\"11\">+%1 %</text>"
               "<text x=\"4\" y=\"%2\" font-size=\"11\">-%1 %</text></svg>")
               .arg(PointTable::formatValue(qint16(top)))
               .arg(kHeight - 4);
    return svg;
}

QString UnitPage::body(const QString &tag, const QList<JobRecord> &newestFirst,
                       WebText::Language language)
{
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QList<JobRecord> records = newestFirst;
    // UnitDrift::of needs the records oldest first; after the reversal, steps.at(i) belongs to
    // records.at(i).
    std::reverse(records.begin(), records.end());
    const QList<UnitDrift::Step> steps = UnitDrift::of(records);
    QString h;
    // The link leads to the records list filtered by this tag, with the tag encoded for a query
    // string.
    h += QStringLiteral("<p class=\"downloads\"><a href=\"/?tag=%1\">%2</a></p>\n")
             .arg(Html::queryValue(tag), say(WebText::NavRecords));
    // With no records, the page holds only that link and the "no records" line, with no heading,
    // plot or table.
    if (records.isEmpty())
        return h + QStringLiteral("<p>%1</p>\n").arg(say(WebText::NoRecords));
    QList<int> drifts;
    // Only steps with a computed drift become bars, so the plot can have fewer bars than the table
    // has rows, and it is left out when there are none.
    for (const UnitDrift::Step &s : steps) {
        if (s.largest)
            drifts << *s.largest;
    }
    h += QStringLiteral("<h2>%1</h2>\n").arg(say(WebText::Drift));
    if (!drifts.isEmpty())
        h += QStringLiteral("<p>%1</p>\n").arg(driftPlot(drifts));
    h += QStringLiteral(
             "<table class=\"unit\">\n<thead><tr><th class=\"num\">%1</th><th>%2</th>"
             "<th>%3</th><th>%4</th><th class=\"num\">%5</th></tr></thead>\n<tbody>\n")
             .arg(cat(MessageId::RecordColumn), cat(MessageId::TimeColumn),
                  cat(MessageId::OperationColumn), cat(MessageId::OutcomeColumn),
                  say(WebText::LargestDrift));
    // Newest first on the page, as the list.
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        const JobRecord &r = records.at(i);
        const UnitDrift::Step &s = steps.at(i);
        QString drift;
        // The cases are checked in this order: unreadable, first job, no as-found values, then a
        // drift. The dash remains for a job that has earlier jobs and its own as-found values, but
        // where no earlier job left a full as-left table.
        if (r.unreadable)
            drift = cat(MessageId::UnreadableWord);
        else if (!s.hasPrevious)
            drift = say(WebText::NoPrevious);
        else if (!s.hasAsFound)
            drift = say(WebText::NoAsFound);
        else if (s.largest)
            drift = Html::escape(QStringLiteral("%1%2 % (%3)")
                                     .arg(*s.largest > 0 ? QStringLiteral("+") : QString(),
                                          PointTable::formatValue(qint16(*s.largest)),
                                          PointTable::itemName(s.item)));
        else
            drift = QStringLiteral("&ndash;");
        // A row is marked bad unless the record is readable and its outcome is Ok; unreadable rows
        // leave time and operation blank.
        h += QStringLiteral(
                 "<tr%1><td class=\"num\"><a href=\"/record/%2\">%2</a></td><td>%3</td>"
                 "<td>%4</td><td>%5</td><td class=\"num\">%6</td></tr>\n")
                 .arg(!r.unreadable && r.outcome == JobRecord::Outcome::Ok
                          ? QString()
                          : QStringLiteral(" class=\"bad\""))
                 .arg(r.id)
                 .arg(r.unreadable ? QString() : Html::escape(JobRecord::timeText(r.time)),
                      r.unreadable ? QString() : Html::escape(JobRecord::word(r.operation)),
                      r.unreadable ? cat(MessageId::UnreadableWord)
                                   : Html::escape(JobRecord::word(r.outcome)),
                      drift);
    }
    h += QStringLiteral("</tbody></table>\n");
    return h;
}

WebResponse UnitPage::answer(const WebRequest &request, RecordSource &source,
                             WebText::Language language)
{
    ParamReader p(request.params, {QStringLiteral("tag")}, language);
    const std::optional<QString> tag = p.text(QStringLiteral("tag"), ListQuery::kMaxTagLength);
    // A tag that is present but fails its checks has already failed the reader; this adds the
    // failure only for a tag that is absent.
    if (p.ok() && !tag)
        p.fail(WebText::text(WebText::MissingParameter, language).arg(QStringLiteral("tag")));
    if (!p.ok())
        return PageFrame::error(400, p.error(), language);
    RecordFilter filter;
    filter.tag = *tag;
    filter.limit = kMaxJobs;
    QString error;
    QList<JobRecord> records;
    // A failed open leaves store()'s reason in error. A failed query drops this thread's store, so
    // that the next request on the thread opens it again.
    if (RecordStore *store = source.store(&error)) {
        records = store->list(filter);
        error = store->lastError();
        if (!error.isEmpty())
            source.dropStore();
    }
    if (!error.isEmpty())
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    // body() and the title read the catalogue, so the Scope must be held before either is built.
    WebLanguage::Scope scope(language);
    return PageFrame::page(WebText::text(WebText::UnitTitle, language).arg(*tag),
                           body(*tag, records, language), language);
}

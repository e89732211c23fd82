/*
 * Serves /yield: answer reads the days parameter, runs YieldQuery over a window ending today in
 * UTC, and hands the result to body. body renders a small form and three tables (per day, failures
 * by reason and per line job) inside the site's page frame. body only formats what the query
 * returned and touches no database. If no store can be had, or a query fails, the page answers 503
 * with the database's message; a store whose query failed is also given up through dropStore.
 */
#include "web/YieldPage.h"

#include "texts/VerdictText.h"
#include "web/Html.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/WebLanguage.h"

#include <QDateTime>

namespace {

// The result has one decimal place and a trailing percent sign: 37 of 40 passed gives 92.5 %. No
// jobs gives an empty cell instead of a division by zero.
QString percent(qint64 passed, qint64 jobs)
{
    return jobs > 0 ? QString::number(100.0 * double(passed) / double(jobs), 'f', 1) +
                          QStringLiteral(" %")
                    : QString();
}

}  // namespace

QString YieldPage::body(int days, const YieldQuery &y, WebText::Language language)
{
    // Every WebText string is escaped before it enters the HTML, even the fixed ones.
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QString h;
    h += QStringLiteral(
             "<form class=\"filters\" method=\"get\" action=\"/yield\"><label>%1 "
             "<input name=\"days\" size=\"4\" value=\"%2\"></label> "
             "<button type=\"submit\">%3</button></form>\n")
             .arg(say(WebText::Days))
             .arg(days)
             .arg(say(WebText::Show));
    // The four count headers are shared by the day table and the line-job table, so both lay out
    // jobs, passed, failed and yield in the same columns.
    const QString head = QStringLiteral(
                             "<th class=\"num\">%1</th><th class=\"num\">%2</th>"
                             "<th class=\"num\">%3</th><th class=\"num\">%4</th>")
                             .arg(say(WebText::Jobs), say(WebText::Passed), say(WebText::Failed),
                                  say(WebText::YieldPercent));
    // Failed is derived as jobs minus passed, and passed means ok and verified, so an ok job
    // without read-back counts as failed: 10 jobs with 7 passed show 3 failed and 70.0 %.
    const auto counts = [](qint64 jobs, qint64 passed) {
        return QStringLiteral(
                   "<td class=\"num\">%1</td><td class=\"num\">%2</td>"
                   "<td class=\"num\">%3</td><td class=\"num\">%4</td>")
            .arg(jobs)
            .arg(passed)
            .arg(jobs - passed)
            .arg(percent(passed, jobs));
    };
    // With no day at all, the failures and jobs tables are left out too, since the query finds
    // them over the same rows.
    if (y.days.isEmpty())
        return h + QStringLiteral("<p>%1</p>\n").arg(say(WebText::NoRecords));
    h += QStringLiteral("<table class=\"yield\">\n<thead><tr><th>%1</th>%2</tr></thead>\n<tbody>\n")
             .arg(say(WebText::Day), head);
    // Days arrive newest first, in the order the query sorted them.
    for (const YieldQuery::Day &d : y.days)
        h += QStringLiteral("<tr><td>%1</td>%2</tr>\n")
                 .arg(Html::escape(d.day), counts(d.jobs, d.passed));
    h += QStringLiteral("</tbody></table>\n<h2>%1</h2>\n").arg(say(WebText::FailuresByReason));
    h += QStringLiteral(
             "<table class=\"failures\">\n<thead><tr><th>%1</th><th class=\"num\">%2"
             "</th></tr></thead>\n<tbody>\n")
             .arg(say(WebText::Reason), say(WebText::Count));
    for (const YieldQuery::Failure &f : y.failures) {
        // An ok outcome among the failures can only be one written without read-back, so it gets
        // its own text; every other reason shows VerdictText's text with JobRecord's word in
        // parentheses.
        const QString reason = f.outcome == JobRecord::Outcome::Ok
                                   ? WebText::text(WebText::NotVerified, language)
                                   : QStringLiteral("%1 (%2)").arg(VerdictText::outcome(f.outcome),
                                                                   JobRecord::word(f.outcome));
        h += QStringLiteral("<tr><td>%1</td><td class=\"num\">%2</td></tr>\n")
                 .arg(Html::escape(reason))
                 .arg(f.count);
    }
    h += QStringLiteral("</tbody></table>\n<h2>%1</h2>\n").arg(say(WebText::PerLineJob));
    h += QStringLiteral("<table class=\"jobs\">\n<thead><tr><th>%1</th>%2</tr></thead>\n<tbody>\n")
             .arg(say(WebText::LineJob), head);
    // Each line job links to the record list filtered by its file's hash, passed through
    // Html::queryValue; only the first 16 characters of the hash are shown.
    for (const YieldQuery::Job &j : y.jobs)
        h += QStringLiteral(
                 "<tr><td><a href=\"/?job=%1\">%2</a> <span class=\"hash\">%3</span>"
                 "</td>%4</tr>\n")
                 .arg(Html::queryValue(j.fileSha256), Html::escape(j.fileName),
                      Html::escape(j.fileSha256.left(16)), counts(j.jobs, j.passed));
    h += QStringLiteral("</tbody></table>\n");
    return h;
}

WebResponse YieldPage::answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language)
{
    // days is the only parameter named. A missing one falls back to kDefaultDays, and the reader
    // is asked for days before ok() is checked, so a value integer() refuses turns into a 400.
    ParamReader p(request.params, {QStringLiteral("days")}, language);
    const int days =
        int(p.integer(QStringLiteral("days"), 1, YieldQuery::kMaxDays).value_or(kDefaultDays));
    if (!p.ok())
        return PageFrame::error(400, p.error(), language);
    // The window counts today as its first day: a days value of 1 starts at today's UTC midnight,
    // and 30 starts at midnight 29 days earlier.
    const QDateTime since =
        QDateTime::currentDateTimeUtc().date().addDays(1 - days).startOfDay(Qt::UTC);
    QString error;
    std::optional<YieldQuery> yield;
    // When store() gives nothing, it sets error and yield stays empty, which leads to the same
    // 503.
    if (RecordStore *store = source.store(&error)) {
        yield = YieldQuery::run(*store, since, &error);
        if (!yield)
            source.dropStore();
    }
    if (!yield)
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    // The scope lasts until the return, covering both body and PageFrame::page.
    WebLanguage::Scope scope(language);
    return PageFrame::page(WebText::text(WebText::YieldTitle, language),
                           body(days, *yield, language), language);
}

/*
 * Answers a record's page, its SVG graph and its PDF certificate. answer() parses the id, reads
 * the record from the RecordSource's store, refuses unreadable records, then builds the part asked
 * for. body() lays out the verdict, SignPage's signatures, the fields, the hashes, an image
 * linking to graph.svg, and the item table with each item's values and verdict. graphSvg() draws
 * through GraphView, and certificatePdf() gets its bytes from Certificate::writePdf. A failing
 * store is dropped and answered with a 503.
 */
#include "web/RecordPage.h"

#include "display/GraphView.h"
#include "history/Certificate.h"
#include "history/RecordValues.h"
#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"
#include "texts/StoredText.h"
#include "texts/VerdictText.h"
#include "web/Html.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/SignPage.h"
#include "web/WebLanguage.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>

namespace {

QString cat(MessageId id) { return Html::escape(MessageCatalogue::text(id)); }

// An absent value gives an empty cell.
QString value(const std::optional<qint16> &v)
{
    return v ? PointTable::formatValue(*v) : QString();
}

// The graph's side in pixels, used for the SVG's size and view box and for the img tag's width and
// height.
constexpr int kGraphSide = 480;

}  // namespace

// Only ASCII digits are accepted, 1 to 16 bytes long, so signs and spaces fail. The value must lie
// in 1..2^53, the same range ListQuery takes for `before`. For example, "0" and "12a" both give
// nothing.
std::optional<qint64> RecordPage::parseId(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 1 || id > (qint64(1) << 53))
        return std::nullopt;
    return id;
}

QString RecordPage::body(const JobRecord &r, WebText::Language language, bool signing)
{
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QString h;
    // The verdict is computed once. It sets the page's pass or fail class and each item row's
    // verdict.
    const JobVerdict verdict = r.verdict();
    const bool pass = verdict.passes();
    h += QStringLiteral("<p class=\"%1\">%2: %3</p>\n")
             .arg(pass ? QStringLiteral("pass") : QStringLiteral("fail"), say(WebText::Verdict),
                  Html::escape(VerdictText::verdictWithReason(verdict, r.modelCode.value_or(0))));
    h += SignPage::signatures(r, signing);
    h += QStringLiteral("<p class=\"downloads\"><a href=\"/record/%1/certificate.pdf\">%2</a>")
             .arg(r.id)
             .arg(say(WebText::Certificate));
    // The unit link appears only with a tag. The tag is percent-encoded in the URL, and the title
    // is escaped after the tag is put into it.
    if (!r.tag.isEmpty())
        h += QStringLiteral(" <a href=\"/unit?tag=%1\">%2</a>")
                 .arg(Html::queryValue(r.tag),
                      Html::escape(WebText::text(WebText::UnitTitle, language).arg(r.tag)));
    h += QStringLiteral("</p>\n<div class=\"top\"><div>\n<table class=\"fields\">\n");
    // `label` and `text` are markup already escaped. `cls` adds a class to the cell, such as
    // "hash".
    const auto field = [&h](const QString &label, const QString &text, const QString &cls = {}) {
        h += QStringLiteral("<tr><th>%1</th><td%2>%3</td></tr>\n")
                 .arg(label, cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cls),
                      text);
    };
    field(cat(MessageId::RecordColumn),
          QStringLiteral("%1 <span class=\"hash\">%2</span>").arg(r.id).arg(Html::escape(r.uuid)));
    field(cat(MessageId::TimeColumn), Html::escape(JobRecord::timeText(r.time)));
    field(say(WebText::PerformedBy),
          Html::escape(QStringLiteral("%1 @ %2").arg(r.osUser, r.computer)));
    if (const QString stored = StoredText::line(r.serverUser, r.insertedAt); !stored.isEmpty())
        field(cat(JobMessageId::StoredByColumn), Html::escape(stored));
    field(cat(MessageId::ProgramColumn),
          Html::escape(QStringLiteral("%1 %2 (%3)")
                           .arg(r.program, r.programVersion, JobRecord::word(r.origin))));
    field(cat(MessageId::OperationColumn), Html::escape(JobRecord::word(r.operation)));
    field(cat(MessageId::Port), Html::escape(r.port));
    // An interrupted job that never connected shows "unknown" instead of "no" or an empty device.
    // Otherwise the connection reads "yes", or "no" followed by the port error, trimmed so a
    // missing error leaves just "no".
    const bool unknown = r.outcome == JobRecord::Outcome::Interrupted && !r.connected;
    field(cat(MessageId::Device),
          Html::escape(unknown && r.device.isEmpty()
                           ? MessageCatalogue::text(JobMessageId::UnknownWord)
                           : r.device));
    field(cat(MessageId::ConnectionField),
          Html::escape(unknown       ? MessageCatalogue::text(JobMessageId::UnknownWord)
                       : r.connected ? QStringLiteral("yes")
                                     : QStringLiteral("no %1").arg(r.portError).trimmed()));
    // Model and station cells stay empty when the record has none.
    field(cat(MessageId::ModelColumn), r.modelCode ? QString::number(*r.modelCode) : QString());
    field(cat(MessageId::StationColumn), r.station ? Html::escape(QString(*r.station)) : QString());
    field(cat(MessageId::TagColumn), Html::escape(r.tag));
    field(cat(MessageId::NoteColumn), Html::escape(r.note));
    // The outcome's word, and the operator's words for it where they differ.
    const QString outcomeWord = JobRecord::word(r.outcome);
    const QString outcomeText = VerdictText::outcome(r.outcome);
    field(cat(MessageId::OutcomeColumn),
          Html::escape(outcomeText == outcomeWord
                           ? outcomeWord
                           : QStringLiteral("%1 (%2)").arg(outcomeWord, outcomeText)));
    if (!r.fileName.isEmpty())
        field(cat(MessageId::FileField),
              QStringLiteral("%1 <span class=\"hash\">sha256 %2</span>")
                  .arg(Html::escape(r.fileName), Html::escape(r.fileSha256)));
    // The worst deviation is shown to two decimals with a percent sign: 1.234 shows as "1.23 %".
    if (r.fitWorstDeviation)
        field(cat(MessageId::FitDeviationField),
              QString::number(*r.fitWorstDeviation, 'f', 2) + QStringLiteral(" %"));
    if (!r.corrects.isEmpty())
        field(cat(MessageId::CorrectsField), Html::escape(r.corrects));
    h += QStringLiteral("</table>\n<h2>%1</h2>\n<table class=\"fields\">\n")
             .arg(say(WebText::Hashes));
    field(say(WebText::ContentHash), Html::escape(r.contentSha256), QStringLiteral("hash"));
    field(say(WebText::PreviousHash), Html::escape(r.prevSha256), QStringLiteral("hash"));
    field(say(WebText::RecordHash), Html::escape(r.sha256), QStringLiteral("hash"));
    h += QStringLiteral("</table>\n</div>\n");

    // The graph beside the fields, as on the certificate.
    h += QStringLiteral(
             "<div><h2>%1</h2>\n<p><img class=\"graph\" src=\"/record/%2/graph.svg\" "
             "alt=\"%1\" width=\"%3\" height=\"%3\"></p></div></div>\n")
             .arg(say(WebText::Graph))
             .arg(r.id)
             .arg(kGraphSide);

    // The items side by side, each with its verdict as the job core words it.
    const RecordValues values = RecordValues::of(r);
    // A write job titles the middle column as written values, other jobs as file values. Codes
    // follow the same split: a write's write step gets item.code and its read-back gets
    // readBackCode. Otherwise the write step gets no code and the read-back gets item.code.
    const bool write = r.operation == JobRecord::Operation::Write;
    h += QStringLiteral(
             "<table class=\"items\">\n<thead><tr><th>%1</th><th class=\"num\">%2</th>"
             "<th class=\"num\">%3</th><th class=\"num\">%4</th><th>%5</th><th>%6</th>"
             "<th>%7</th></tr></thead>\n<tbody>\n")
             .arg(say(WebText::Item), cat(MessageId::AsFoundColumn),
                  cat(write ? MessageId::WrittenColumn : MessageId::FileValueColumn),
                  cat(MessageId::AsLeftColumn), cat(MessageId::WriteColumn),
                  cat(MessageId::ReadBackColumn), say(WebText::Verdict));
    // Item k is stored at r.items[k - 1].
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const JobRecord::Item &item = r.items.at(std::size_t(k - 1));
        const RecordValues::Row &row = values.row(k);
        // An empty item verdict means the item passed: the row is not marked bad and shows the
        // ItemOk word.
        const QString itemVerdict = VerdictText::item(verdict, k);
        h += QStringLiteral(
                 "<tr%1><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td>"
                 "<td class=\"num\">%5</td><td>%6</td><td>%7</td><td>%8</td></tr>\n")
                 .arg(itemVerdict.isEmpty() ? QString() : QStringLiteral(" class=\"bad\""),
                      Html::escape(PointTable::itemName(k)), value(row.found), value(row.written),
                      value(row.left),
                      Html::escape(JobRecord::stepWord(item.write, write ? item.code : QChar())),
                      Html::escape(JobRecord::stepWord(item.readVerdict,
                                                       write ? item.readBackCode : item.code)),
                      Html::escape(itemVerdict.isEmpty() ? WebText::text(WebText::ItemOk, language)
                                                         : itemVerdict));
    }
    h += QStringLiteral("</tbody></table>\n");
    return h;
}

// The first table present is drawn: as left, then the table to load, then as found. With none, the
// SVG is a blank white square.
QByteArray RecordPage::graphSvg(const JobRecord &r)
{
    const RecordValues values = RecordValues::of(r);
    // As the certificate shows it: as left, else as written, else as found.
    const std::optional<PointTable> shown = values.leftTable()     ? values.leftTable()
                                            : values.tableToLoad() ? values.tableToLoad()
                                                                   : values.foundTable();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    const QSize size(kGraphSide, kGraphSide);
    generator.setSize(size);
    // The view box equals the size, so drawing coordinates are pixels.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("KURVIX-7 %1").arg(r.id));
    QPainter painter(&generator);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (shown)
        GraphView::drawWithScale(painter, size, *shown);
    // Ending the painter finishes the SVG document in `bytes` before they are returned.
    painter.end();
    return bytes;
}

// The temporary directory and its file are removed when `dir` goes out of scope. `file` is
// declared after it, so it closes first, and the bytes are read before either goes.
std::optional<QByteArray> RecordPage::certificatePdf(const JobRecord &r, QString *error)
{
    // The window's own certificate, written by its own function into a file of this request.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error)
            *error = dir.errorString();
        return std::nullopt;
    }
    const QString path = dir.filePath(QStringLiteral("certificate.pdf"));
    // A failure here returns with whatever `error` writePdf left.
    if (!Certificate::writePdf(path, r, error))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

WebResponse RecordPage::answer(const WebRequest &request, const QByteArray &idText, Part part,
                               RecordSource &source, WebText::Language language, bool signing)
{
    // A record page takes no parameters, so any query parameter gives a 400.
    ParamReader params(request.params, {}, language);
    if (!params.ok())
        return PageFrame::error(400, params.error(), language);
    // A malformed id gives a 404 naming at most its first 40 bytes, which the error page escapes.
    const std::optional<qint64> id = parseId(idText);
    if (!id)
        return PageFrame::error(404,
                                WebText::text(WebText::NoSuchRecordText, language)
                                    .arg(QString::fromUtf8(idText.left(40))),
                                language);
    QString error;
    std::optional<JobRecord> record;
    // The same store pattern as the list page: read, check lastError(), and drop the store on
    // failure.
    if (RecordStore *store = source.store(&error)) {
        record = store->find(*id);
        error = store->lastError();
        if (!error.isEmpty())
            source.dropStore();
    }
    if (!error.isEmpty())
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    // No error and no record means the id is simply not stored.
    if (!record)
        return PageFrame::error(404, WebText::text(WebText::NoSuchRecordText, language).arg(*id),
                                language);
    if (record->unreadable)
        // None of its fields is ever shown with a default, nor certified.
        return PageFrame::error(500, WebText::text(WebText::UnreadableRecord, language).arg(*id),
                                language);
    // The scope covers every part built below, including the body's catalogue texts.
    WebLanguage::Scope scope(language);
    switch (part) {
    case Part::Graph: {
        WebResponse r;
        // The graph and the certificate bypass PageFrame and set their own content type.
        r.contentType = "image/svg+xml";
        r.body = graphSvg(*record);
        return r;
    }
    case Part::Certificate: {
        const std::optional<QByteArray> pdf = certificatePdf(*record, &error);
        if (!pdf)
            return PageFrame::error(500, error, language);
        WebResponse r;
        r.contentType = "application/pdf";
        r.body = *pdf;
        // The file is offered as a download named, for example, certificate-42.pdf.
        r.attach(QStringLiteral("certificate-%1.pdf").arg(*id).toLatin1());
        return r;
    }
    // Only the HTML page goes on past the switch.
    case Part::Page:
        break;
    }
    // Signing controls appear only when signing was asked for and the source is on the server. The
    // form, given the request's remote user, follows the body.
    const bool signable = signing && source.onServer();
    return PageFrame::page(
        WebText::text(WebText::RecordTitle, language).arg(*id),
        body(*record, language, signable) +
            (signable ? SignPage::form(*record, request.remoteUser, language) : QString()),
        language);
}

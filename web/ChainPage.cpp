/*
 * Serves the chain page. answer refuses with 400 whatever ParamReader rejects when given an empty
 * set of names, runs the store's check while holding a mutex, and turns a failure to open or walk
 * the store into a 503, dropping the store when the walk itself failed. Otherwise body renders the
 * result inside PageFrame's page: the count checked, or the first record that does not match with
 * a link to it.
 */
#include "web/ChainPage.h"

#include "platform/MessageCatalogue.h"
#include "web/Html.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/WebLanguage.h"

#include <QMutex>

namespace {

// None and DatabaseError give empty text: None has nothing to name, and a database error is shown
// by answer as a 503 instead.
QString faultText(ChainCheck::Fault fault)
{
    switch (fault) {
    case ChainCheck::Fault::ContentChanged:
        return MessageCatalogue::text(MessageId::FaultContentChanged);
    case ChainCheck::Fault::LinkBroken:
        return MessageCatalogue::text(MessageId::FaultChainBroken);
    case ChainCheck::Fault::HashChanged:
        return MessageCatalogue::text(MessageId::FaultHashChanged);
    case ChainCheck::Fault::Unreadable:
        return MessageCatalogue::text(MessageId::FaultBadField);
    case ChainCheck::Fault::None:
    case ChainCheck::Fault::DatabaseError:
        break;
    }
    return {};
}

// Shared by every request to this page, so one walk at a time reads the records.
QMutex g_walk;

}  // namespace

QString ChainPage::body(const ChainCheck &c, WebText::Language)
{
    // On success the page states how many records were checked.
    if (c.ok())
        return QStringLiteral("<p class=\"pass\">%1</p>\n")
            .arg(Html::escape(MessageCatalogue::text(MessageId::ChainIntact).arg(c.checked)));
    // The escaped message fills %1; the record id fills both %2, the link's target and its text.
    return QStringLiteral("<p class=\"fail\">%1</p>\n<p><a href=\"/record/%2\">%2</a></p>\n")
        .arg(Html::escape(MessageCatalogue::text(MessageId::RecordMismatch)
                              .arg(c.recordId)
                              .arg(c.uuid, faultText(c.fault))))
        .arg(c.recordId);
}

WebResponse ChainPage::answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language)
{
    ParamReader p(request.params, {}, language);
    if (!p.ok())
        return PageFrame::error(400, p.error(), language);
    QString error;
    ChainCheck check;
    {
        // The lock covers only getting the store and the walk; the error handling below runs after
        // it is released.
        QMutexLocker lock(&g_walk);
        RecordStore *store = source.store(&error);
        if (store)
            check = store->check();
    }
    // A store that opened but failed during the walk reports DatabaseError; its error is taken
    // over and the store dropped, so it is shown like a failed open.
    if (error.isEmpty() && check.fault == ChainCheck::Fault::DatabaseError) {
        error = check.error;
        source.dropStore();
    }
    if (!error.isEmpty())
        return PageFrame::error(503, WebText::text(WebText::DatabaseError, language).arg(error),
                                language);
    WebLanguage::Scope scope(language);
    WebResponse r = PageFrame::page(WebText::text(WebText::ChainTitle, language),
                                    body(check, language), language);
    return r;
}

/*
 * Turns a decoded request into one page's answer: route picks the page from the method and path,
 * and answer puts the security headers in front of whatever headers that page set. Record paths
 * are split after /record/ into an id and an optional part: /record/42 is the page,
 * /record/42/graph.svg and /record/42/certificate.pdf are its pieces, and POST /record/42/sign
 * signs it. The record source is held by reference and the settings by value for every request,
 * while the language is taken from Accept-Language on each call.
 */
#include "web/WebSite.h"

#include "web/ChainPage.h"
#include "web/Downloads.h"
#include "web/ListPage.h"
#include "web/PageFrame.h"
#include "web/ParamReader.h"
#include "web/RecordPage.h"
#include "web/SignPage.h"
#include "web/UnitPage.h"
#include "web/WebLanguage.h"
#include "web/YieldPage.h"

WebSite::WebSite(RecordSource &source, Settings settings)
    : m_source(source),
      m_settings(settings)
{
}

WebResponse WebSite::answer(const WebRequest &request)
{
    WebResponse r = route(request);
    // A page's own headers are appended after the security ones, not merged with them.
    r.headers = WebResponse::securityHeaders() + r.headers;
    return r;
}

WebResponse WebSite::route(const WebRequest &request)
{
    const WebText::Language language = WebLanguage::fromAcceptLanguage(request.acceptLanguage);
    const QByteArray &path = request.path;
    // HEAD is routed like GET, so every page that reads also answers HEAD; any method other than
    // GET, HEAD and POST gets 405 before the path is looked at.
    const bool get = request.method == "GET" || request.method == "HEAD";
    const auto notFound = [&]() {
        return PageFrame::error(404, WebText::text(WebText::NotFound, language), language);
    };
    if (!get && request.method != "POST")
        return PageFrame::error(405, WebText::text(WebText::MethodNotAllowed, language), language);

    static const QByteArray kRecord = "/record/";
    if (path.startsWith(kRecord)) {
        // Everything after the prefix is split on slashes: /record/42 gives one part and
        // /record/42/sign gives two, while /record/ gives one empty part that reaches
        // RecordPage::answer as an empty id.
        const QList<QByteArray> parts = path.mid(kRecord.size()).split('/');
        // This is checked before the GET-only test below, since that test would turn away the POST
        // this path needs; with signing off, even a POST gets 403.
        if (parts.size() == 2 && parts.at(1) == "sign") {
            if (request.method != "POST")
                return PageFrame::error(405, WebText::text(WebText::MethodNotAllowed, language),
                                        language);
            if (!m_settings.signing)
                return PageFrame::error(403, WebText::text(WebText::SigningOff, language),
                                        language);
            return SignPage::answer(request, parts.at(0), m_source, language);
        }
        if (!get)
            return PageFrame::error(405, WebText::text(WebText::MethodNotAllowed, language),
                                    language);
        // Only the page call passes the signing setting; the graph and certificate calls omit that
        // argument.
        if (parts.size() == 1)
            return RecordPage::answer(request, parts.at(0), RecordPage::Part::Page, m_source,
                                      language, m_settings.signing);
        if (parts.size() == 2 && parts.at(1) == "graph.svg")
            return RecordPage::answer(request, parts.at(0), RecordPage::Part::Graph, m_source,
                                      language);
        if (parts.size() == 2 && parts.at(1) == "certificate.pdf")
            return RecordPage::answer(request, parts.at(0), RecordPage::Part::Certificate, m_source,
                                      language);
        return notFound();
    }
    // From here on only GET and HEAD pass, so a POST to any path other than /record/ID/sign is a
    // 405, not a 404.
    if (!get)
        return PageFrame::error(405, WebText::text(WebText::MethodNotAllowed, language), language);
    if (path == "/")
        return ListPage::answer(request, m_source, language);
    if (path == "/unit")
        return UnitPage::answer(request, m_source, language);
    if (path == "/yield")
        return YieldPage::answer(request, m_source, language);
    if (path == "/chain")
        return ChainPage::answer(request, m_source, language);
    if (path == "/records.csv")
        return Downloads::answer(request, Downloads::Format::Csv, m_source, language);
    if (path == "/records.jsonl")
        return Downloads::answer(request, Downloads::Format::JsonLines, m_source, language);
    if (path == "/style.css") {
        // ParamReader is given no parameter names, and a request whose parameters it does not
        // accept gets 400 with its reason.
        ParamReader p(request.params, {}, language);
        if (!p.ok())
            return PageFrame::error(400, p.error(), language);
        WebResponse r;
        r.contentType = "text/css; charset=utf-8";
        r.body = PageFrame::styleSheet();
        return r;
    }
    return notFound();
}

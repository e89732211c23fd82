/*
 * Wraps page bodies in the shared HTML document and builds error pages from it. page() writes the
 * head, navigation and heading around markup the caller has already escaped, and returns it as
 * UTF-8. error() builds such a page from one escaped sentence and a link back, then sets the
 * status. styleSheet() is the CSS that the head links at /style.css.
 */
#include "web/PageFrame.h"

#include "web/Html.h"

WebResponse PageFrame::page(const QString &title, const QString &body, Language language)
{
    const auto say = [language](WebText::Id id) {
        return Html::escape(WebText::text(id, language));
    };
    QString html;
    // A kilobyte is reserved beyond the body for the fixed frame, so the appends below need not
    // regrow the string.
    html.reserve(body.size() + 1024);
    // %2, the escaped title, fills both the <title> and the <h1>. The lang attribute is "ja" for
    // Japanese and "en" otherwise.
    html += QStringLiteral(
                "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<title>%2</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"
                "</head>\n<body>\n<header><nav><span class=\"site\">%3</span> "
                "<a href=\"/\">%4</a> <a href=\"/yield\">%5</a> "
                "<a href=\"/chain\">%6</a></nav></header>\n<main>\n<h1>%2</h1>\n")
                .arg(language == Language::Japanese ? QStringLiteral("ja") : QStringLiteral("en"),
                     Html::escape(title), say(WebText::SiteTitle), say(WebText::NavRecords),
                     say(WebText::NavYield), say(WebText::NavChain));
    // The body goes in unescaped, as the caller's finished markup.
    html += body;
    html += QStringLiteral("</main>\n</body>\n</html>\n");
    WebResponse r;
    // The status is not set here, so a plain page keeps WebResponse's default.
    r.body = html.toUtf8();
    return r;
}

QString PageFrame::statusTitle(int status, Language language)
{
    // Statuses without their own word, such as 500, get the server-error title.
    switch (status) {
    case 400:
        return WebText::text(WebText::BadRequest, language);
    case 404:
        return WebText::text(WebText::NotFound, language);
    case 405:
        return WebText::text(WebText::MethodNotAllowed, language);
    case 403:
        return WebText::text(WebText::Forbidden, language);
    case 409:
        return WebText::text(WebText::Conflict, language);
    case 413:
        return WebText::text(WebText::TooLarge, language);
    case 503:
        return WebText::text(WebText::Unavailable, language);
    default:
        return WebText::text(WebText::ServerError, language);
    }
}

WebResponse PageFrame::error(int status, const QString &sentence, Language language,
                             const QString &back)
{
    // Both the sentence and the link target are escaped. The link reads Back when it leads to "/"
    // and BackToRecord otherwise.
    WebResponse r = page(
        statusTitle(status, language),
        QStringLiteral("<p class=\"error\">%1</p>\n<p><a href=\"%2\">%3</a></p>\n")
            .arg(
                Html::escape(sentence), Html::escape(back),
                Html::escape(WebText::text(
                    back == QLatin1String("/") ? WebText::Back : WebText::BackToRecord, language))),
        language);
    // The status is set after page() builds the document, so error pages share the same frame.
    r.status = status;
    return r;
}

// The classes styled here are the ones the pages use: bad rows, pass and fail verdicts, hashes,
// the 480-pixel graph, the pager and the downloads.
QByteArray PageFrame::styleSheet()
{
    // Plain, and printable: the navigation and forms stay off paper, tables keep their rows.
    return QByteArrayLiteral(
        "body{font-family:\"Noto Sans\",\"Noto Sans CJK JP\",sans-serif;margin:1em 2em;"
        "color:#111;background:#fff}\n"
        "header nav{border-bottom:1px solid #999;padding:.3em 0;margin-bottom:1em}\n"
        "header nav a{margin-left:1em}\n.site{font-weight:bold}\n"
        "h1{font-size:1.4em}\nh2{font-size:1.15em;margin-top:1.4em}\n"
        "table{border-collapse:collapse;margin:.5em 0}\n"
        "th,td{border:1px solid #bbb;padding:.15em .5em;text-align:left;vertical-align:top}\n"
        "td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}\n"
        "tr.bad td{background:#fde8e8}\n.pass{color:#060;font-weight:bold}\n"
        ".fail{color:#a00;font-weight:bold}\n.error{color:#a00;font-weight:bold}\n"
        ".hash{font-family:monospace;font-size:.85em;word-break:break-all}\n"
        "form.filters label{display:inline-block;margin:0 1em .4em 0}\n"
        "form.sign label{display:block;margin:.3em 0}\n"
        "img.graph{width:480px;max-width:100%;border:1px solid #ccc}\n"
        ".top{display:flex;flex-wrap:wrap;gap:0 2em;align-items:flex-start}\n"
        ".pager a{margin-right:1.5em}\n.downloads a{margin-right:1.5em}\n"
        "@media print{header,form,.pager,.downloads{display:none}"
        "body{margin:0}tr{page-break-inside:avoid}a{color:#000;text-decoration:none}}\n");
}

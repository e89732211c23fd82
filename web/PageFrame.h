#pragma once

#include "web/WebResponse.h"
#include "web/WebText.h"

#include <QByteArray>
#include <QString>

// The frame every page shares: the document, its language, the style sheet, the navigation;
// and the error pages, which say what was wrong in one sentence and nothing else.
class PageFrame {
public:
    using Language = WebText::Language;

    // `body` is markup already escaped; `title` is text.
    static WebResponse page(const QString &title, const QString &body, Language language);
    // 4xx or 5xx with one sentence (text, escaped here).
    // back: where its one link leads (the records, or the record a form was about).
    static WebResponse error(int status, const QString &sentence, Language language,
                             const QString &back = QStringLiteral("/"));
    static QByteArray styleSheet();
    // The language's word for a status: "Bad request", "Not found".
    static QString statusTitle(int status, Language language);
};

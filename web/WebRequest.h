#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One request as the server received it, already percent-decoded, as bytes: nothing in it is
// trusted until a page's ParamReader has read it.
struct WebRequest {
    QByteArray method = "GET";
    QByteArray path = "/";
    QList<QPair<QByteArray, QByteArray>> params;  // the query's, then a form's, in order
    QByteArray acceptLanguage;
    // The address the request came from, as the front (nginx) or the socket says; for the log.
    QByteArray peer;
    // The login the front (nginx) checked, offered in the signing form; never trusted for more.
    QByteArray remoteUser;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <functional>

// What a page answers: a status, a type and a body, or a body written piece by piece as it is
// read (a download of every record never waits for, nor holds, the whole list).
struct WebResponse {
    // Hands one piece to the client; false when the client has gone.
    using Sink = std::function<bool(const QByteArray &)>;
    // Writes the body through the sink; false when it stopped early.
    using Producer = std::function<bool(const Sink &)>;

    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    Producer stream;  // set instead of body for a streamed answer
    QList<QPair<QByteArray, QByteArray>> headers;

    // The headers every answer carries: a strict content policy (no script, no frame, no form
    // to elsewhere), no sniffing, no referrer, no cache of records.
    static QList<QPair<QByteArray, QByteArray>> securityHeaders();
    static constexpr char kContentSecurityPolicy[] =
        "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
        "frame-ancestors 'none'; base-uri 'none'";

    // A download that the browser saves under `fileName`.
    void attach(const QByteArray &fileName);
};

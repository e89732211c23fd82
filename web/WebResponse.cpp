/*
 * Supplies the fixed security headers that answers start with, and a Content-Disposition header
 * that makes the browser save the body under a given file name.
 */
#include "web/WebResponse.h"

QList<QPair<QByteArray, QByteArray>> WebResponse::securityHeaders()
{
    return {
        {"Content-Security-Policy", kContentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cache-Control", "no-store"},
    };
}

void WebResponse::attach(const QByteArray &fileName)
{
    headers.append({"Content-Disposition", "attachment; filename=\"" + fileName + '"'});
}

#include "web/WebServer.h"

#include "web/PageFrame.h"
#include "web/WebLanguage.h"

#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

WebRequest requestOf(const httplib::Request &req)
{
    WebRequest w;
    w.method = QByteArray::fromStdString(req.method);
    w.path = QByteArray::fromStdString(req.path);
    // The query's parameters, then a form's: cpp-httplib puts both in params, decoded.
    for (const auto &p : req.params)
        w.params.append({QByteArray::fromStdString(p.first), QByteArray::fromStdString(p.second)});
    w.acceptLanguage = QByteArray::fromStdString(req.get_header_value("Accept-Language"));
    w.peer = QByteArray::fromStdString(req.remote_addr);
    w.remoteUser = QByteArray::fromStdString(req.get_header_value("X-Remote-User"));
    return w;
}

void put(const WebResponse &answer, httplib::Response &res)
{
    res.status = answer.status;
    for (const auto &h : answer.headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    if (answer.stream) {
        const WebResponse::Producer producer = answer.stream;
        res.set_chunked_content_provider(
            answer.contentType.toStdString(), [producer](size_t, httplib::DataSink &sink) {
                const bool whole = producer([&sink](const QByteArray &piece) {
                    return sink.is_writable() &&
                           sink.write(piece.constData(), std::size_t(piece.size()));
                });
                // A stream that stopped early ends without its last chunk: the browser
                // reports the download failed instead of keeping half a file.
                if (whole)
                    sink.done();
                return whole;
            });
        return;
    }
    res.set_content(answer.body.constData(), std::size_t(answer.body.size()),
                    answer.contentType.toStdString());
}

}  // namespace

WebServer::WebServer(WebSite &site, const WebOptions &options)
    : m_site(site),
      m_options(options),
      m_server(std::make_unique<httplib::Server>())
{
    httplib::Server &s = *m_server;
    const int threads = options.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    s.set_payload_max_length(kMaxBodyBytes);
    s.set_read_timeout(kReadTimeoutSeconds, 0);
    s.set_write_timeout(kWriteTimeoutSeconds, 0);
    s.set_keep_alive_max_count(kKeepAliveRequests);
    // A kept-alive connection holds its thread: an idle one lets go soon.
    s.set_keep_alive_timeout(kKeepAliveSeconds);
    const auto serve = [this](const httplib::Request &req, httplib::Response &res) {
        put(m_site.answer(requestOf(req)), res);
    };
    s.Get(".*", serve);
    s.Post(".*", serve);
    s.Put(".*", serve);
    s.Patch(".*", serve);
    s.Delete(".*", serve);
    s.Options(".*", serve);
    // What cpp-httplib refuses itself (a body over the limit, a request it cannot parse): the
    // site's error page and headers, not an empty answer.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &req,
                                                                httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const WebText::Language language = WebLanguage::fromAcceptLanguage(
            QByteArray::fromStdString(req.get_header_value("Accept-Language")));
        WebResponse page =
            PageFrame::error(res.status, PageFrame::statusTitle(res.status, language), language);
        page.status = res.status;
        page.headers = WebResponse::securityHeaders();
        put(page, res);
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            res.status = 500;
            res.set_content("Server error\n", "text/plain; charset=utf-8");
        });
    // One line a request on standard error (the journal): never a parameter, so never a
    // password or a tag.
    s.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
}

WebServer::~WebServer() = default;

bool WebServer::bind(QString *error)
{
    httplib::Server &s = *m_server;
    if (!m_options.socketPath.isEmpty()) {
        const QByteArray path = m_options.socketPath.toLocal8Bit();
        // A socket a stopped server left is taken over; any other file is never removed.
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                if (error)
                    *error =
                        QStringLiteral("%1 exists and is not a socket").arg(m_options.socketPath);
                return false;
            }
            ::unlink(path.constData());
        }
        s.set_address_family(AF_UNIX);
        if (!s.bind_to_port(path.toStdString(), 80)) {
            if (error)
                *error = QStringLiteral("cannot listen on %1").arg(m_options.socketPath);
            return false;
        }
        // The owner and its group (nginx's, in the shipped unit) only.
        ::chmod(path.constData(), 0660);
        return true;
    }
    if (m_options.host.contains(QLatin1Char(':')))
        s.set_address_family(AF_INET6);
    if (m_options.port == 0) {
        m_port = s.bind_to_any_port(m_options.host.toStdString());
        if (m_port <= 0) {
            if (error)
                *error = QStringLiteral("cannot listen on %1").arg(m_options.host);
            return false;
        }
        return true;
    }
    if (!s.bind_to_port(m_options.host.toStdString(), m_options.port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1 port %2")
                         .arg(m_options.host)
                         .arg(m_options.port);
        return false;
    }
    m_port = m_options.port;
    return true;
}

bool WebServer::run() { return m_server->listen_after_bind(); }

void WebServer::stop() { m_server->stop(); }

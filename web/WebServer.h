#pragma once

#include "web/WebOptions.h"
#include "web/WebSite.h"

#include <QString>
#include <memory>

namespace httplib {
class Server;
}

// The site on a socket, by cpp-httplib: a fixed pool of threads (the requests served at once;
// others wait in line), limits on a request's size and on the time to read it and to write the
// answer, and nothing served but the site's pages (no files, so no directory to list).
class WebServer {
public:
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024;  // a signature's form is far less
    static constexpr int kReadTimeoutSeconds = 10;
    static constexpr int kWriteTimeoutSeconds = 30;
    static constexpr int kKeepAliveRequests = 100;
    static constexpr int kKeepAliveSeconds = 2;

    WebServer(WebSite &site, const WebOptions &options);
    ~WebServer();

    // Binds the address; false with the reason.
    bool bind(QString *error);
    // Serves until stop(); from the thread that bound.
    bool run();
    // From any thread.
    void stop();
    int boundPort() const { return m_port; }

private:
    WebSite &m_site;
    WebOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
};

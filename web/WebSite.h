#pragma once

#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"

// The site: which page a request's method and path reach. Every answer carries the security
// headers; a path no page has, or a method no page takes, is a 404 or 405, never a file.
class WebSite {
public:
    struct Settings {
        bool signing = false;  // POST /record/ID/sign is taken
    };

    WebSite(RecordSource &source, Settings settings);

    WebResponse answer(const WebRequest &request);

private:
    WebResponse route(const WebRequest &request);

    RecordSource &m_source;
    Settings m_settings;
};

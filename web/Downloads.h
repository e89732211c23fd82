#pragma once

#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

// The records as `history --csv` and `history --json` give them, with the list's filters:
// streamed a page of the keyset query at a time, never the whole table held.
class Downloads {
public:
    enum class Format { Csv, JsonLines };
    static WebResponse answer(const WebRequest &request, Format format, RecordSource &source,
                              WebText::Language language);
};

#pragma once

#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"
#include "web/YieldQuery.h"

// The line station's yield: per day and per line job over the last days, and the failures by
// reason.
class YieldPage {
public:
    static constexpr int kDefaultDays = 30;

    static WebResponse answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language);
    static QString body(int days, const YieldQuery &yield, WebText::Language language);
};

#pragma once

#include "records/ChainCheck.h"
#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

// The chain: the result of the same walk as `history check`, naming the first record that does
// not match. One walk at a time: it reads every record.
class ChainPage {
public:
    static WebResponse answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language);
    static QString body(const ChainCheck &check, WebText::Language language);
};

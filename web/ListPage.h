#pragma once

#include "records/JobRecord.h"
#include "records/RecordFilter.h"
#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

#include <QList>

// The first page: the records newest first, a page at a time by the history's keyset query,
// with the history's filters in the URL.
class ListPage {
public:
    static WebResponse answer(const WebRequest &request, RecordSource &source,
                              WebText::Language language);
    // The page's markup for records already read (also for the tests).
    static QString body(const RecordFilter &filter, const QList<JobRecord> &records,
                        WebText::Language language);
};

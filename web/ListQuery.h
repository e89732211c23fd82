#pragma once

#include "records/RecordFilter.h"
#include "web/ParamReader.h"

#include <QString>
#include <QStringList>

// The records list's parameters, as `history` takes its filters: tag, port, since, outcome,
// origin and line job in the URL, so a link can be mailed; `before` pages back by id.
struct ListQuery {
    static constexpr int kPageSize = 50;
    static constexpr int kMaxTagLength = 100;

    RecordFilter filter;
    QString error;  // empty when the parameters were good

    // extra: further parameters the page takes (a download's `limit`).
    static ListQuery read(const ParamReader::Params &params, WebText::Language language,
                          const QStringList &extra = {});
    static QStringList filterKeys();
    // The filters again as a query string ("tag=SN-1&outcome=failed"), without `before`.
    static QString queryString(const RecordFilter &filter);
};

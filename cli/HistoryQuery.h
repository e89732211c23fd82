#pragma once

#include "records/RecordFilter.h"

#include <QString>

// What `kurvix7-cli history` was asked: list (with filters), show one record, check the chain,
// or push the spool.
struct HistoryQuery {
    enum class Action { List, Show, Check, Push };
    enum class Format { Text, Json, Csv };

    Action action = Action::List;
    QString id;  // show: the record's number or uuid
    RecordFilter filter;
    Format format = Format::Text;
    bool quiet = false;  // -q: no summary line when all went well (check, push)
};

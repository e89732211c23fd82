#pragma once

#include "records/RecordFilter.h"
#include "records/RecordSignature.h"

#include <QString>

// What `kurvix7-cli history` was asked: list (with filters), show one record, check the chain,
// push the spool, or sign a record.
struct HistoryQuery {
    enum class Action { List, Show, Check, Push, Sign };
    enum class Format { Text, Json, Csv };

    Action action = Action::List;
    QString id;  // show: the record's number or uuid; sign: its number
    RecordFilter filter;
    Format format = Format::Text;
    bool quiet = false;  // -q: no summary line when all went well (check, push)
    // sign: what the signature says, and why (required for rejected).
    RecordSignature::Meaning meaning = RecordSignature::Meaning::Reviewed;
    QString comment;
};

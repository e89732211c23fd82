#pragma once

#include "records/ChainCheck.h"
#include "records/JobRecord.h"

// The check of a chain of records, fed one record at a time, oldest first: each record's content
// against its content hash, its link against the record before, its own hash against the two.
class ChainWalk {
public:
    // False when this record is the first that does not match: the walk stops there.
    bool step(const JobRecord &record, bool readable);
    // What the walk found; `error` when the records could not all be read.
    ChainCheck result() const { return m_result; }
    void failed(const QString &error);

private:
    ChainCheck m_result;
    QString m_previous = JobRecord::genesisSha256();
};

#pragma once

#include "records/JobRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// Whether a record certifies conformity, and the summary that says which items were not
// confirmed, judged item by item with the record's own verdict function.
struct CertificateVerdict {
    // Outcome ok and every item confirmed: a write read back as written (a write without
    // read-back confirms nothing), a read with all 50 read, a verify or compare with all 50 read
    // and equal to the file.
    bool pass = false;
    QString headline;     // "PASS", or "FAIL" and why
    QString reason;       // empty for a pass
    QString label;        // what the summary is about: read-back, values read, verify
    QStringList summary;  // one sentence a line, each naming its items

    static CertificateVerdict of(const JobRecord &record);
    // "X3, X8–X12, Y5": neighbouring items as one span.
    static QString itemList(const QList<int> &items);
};

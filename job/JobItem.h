#pragma once

#include "job/JobStep.h"

#include <QChar>
#include <QtGlobal>
#include <optional>

// What happened to one item of a job on the line: its values and its two steps.
struct JobItem {
    std::optional<qint16> expected;  // the file's value: written by a download
    std::optional<qint16> read;      // read by an upload, a verify, or a download's read-back
    JobStep write = JobStep::NotAttempted;
    JobStep readVerdict = JobStep::NotAttempted;
    QChar code;          // the refusal code of the write, or of the read of a read job
    QChar readBackCode;  // the refusal code of a write's read-back
};

#pragma once

// What a job does, named once for the plan, the journal and the record.
enum class JobKind {
    Read,     // the 50 values from the converter
    Write,    // the table to the converter (as-found first and read-back after, if asked)
    Verify,   // the converter read and compared with the table
    Compare,  // the same read, shown beside the file
};

#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"

#include <QString>

// kurvix7-cli fit: measured pairs from a CSV in, the fitted 50 values out as a data file, the
// worst deviation and its input printed. No port, no event loop.
class FitRun {
public:
    struct Output {
        ExitCode::Code code = ExitCode::Success;
        QString out;  // for standard output
        QString err;  // for standard error
    };

    static Output run(const CliOptions &options);
};

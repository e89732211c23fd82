#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"

#include <QString>

class SettingsStore;

// kurvix7-cli line-job: a data file and the slots' ports in, a line job (.kxjob) out, each port
// kept by its physical identity when the system gives one. Nothing is sent to any port.
class LineJobRun {
public:
    struct Output {
        ExitCode::Code code = ExitCode::Success;
        QString out;
        QString err;
    };

    // serialFolder: where by-id and by-path are (/dev/serial unless a test gives another).
    static Output run(const CliOptions &options, const SettingsStore &settings,
                      const QString &serialFolder);
};

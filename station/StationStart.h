#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct Services;

// kurvix7 --station JOB.kxjob: the line job opened and checked, its records' observer, the
// station model and its window, until the window closes. Nothing is sent for a job refused.
class StationStart {
public:
    // Exit codes of --station.
    enum Exit { kClosed = 0, kNoJob = 2 };

    // The job file --station names; an empty text for --station without one (the station asks
    // for it), nothing when the option is not given.
    static std::optional<QString> jobPathFor(const QStringList &arguments);
    // Runs the station in the application's event loop; the exit code.
    static int exec(QString jobPath, Services &services);
};

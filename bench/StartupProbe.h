#pragma once

#include "bench/BenchConfig.h"

#include <QString>
#include <QStringList>

// Start-up of the console in a fresh process of this program: launch to the main window shown
// and painted for the first time, on the platform the process inherits.
class StartupProbe {
public:
    static inline const QString kChildOption = QStringLiteral("--startup-child");

    struct Result {
        bool ok = false;
        QString failure;
        BenchConfig::Millis launchToPaint{};  // parent, just before starting the child, to painted
        BenchConfig::Millis appToPaint{};     // child, just before QApplication, to painted
        BenchConfig::Millis launchToApp{};    // loading and static set-up before main's first line
    };

    // Starts this program as a child and reads its marks.
    static Result measure(const QString &programPath, const QString &linkPath);

    // The child: builds the window as start-up does after the opening screen (window shown, then
    // the connection check on the link), waits for its first paint, prints its marks.
    static int runChild(int argc, char **argv, const QString &linkPath);
};

#pragma once

#include "bench/BenchConfig.h"

#include <QString>
#include <QStringList>

// Start-up of the console in a fresh process of this program: launch to the main window shown
// and painted, before and after its connection check, on the platform the process inherits.
class StartupProbe {
public:
    static inline const QString kChildOption = QStringLiteral("--startup-child");

    struct Result {
        bool ok = false;
        QString failure;
        // Parent, just before starting the child, to the first paint pass that followed the
        // connection check: the window as the operator can use it.
        BenchConfig::Millis launchToReady{};
        BenchConfig::Millis appToReady{};       // child, just before QApplication, to the same
        BenchConfig::Millis launchToPaint{};    // to the window's first paint pass, check or not
        BenchConfig::Millis launchToChecked{};  // to connectionChecked
        BenchConfig::Millis launchToApp{};  // loading and static set-up before main's first line
    };

    // Starts this program as a child and reads its marks.
    static Result measure(const QString &programPath, const QString &linkPath);

    // The child: builds the window as start-up does after the opening screen (window shown, then
    // the connection check on the link), waits for the paint after the check, prints its marks.
    static int runChild(int argc, char **argv, const QString &linkPath);
};

#pragma once

#include <QString>

// What the operator is told of a port that did not open or was lost, window and command line.
class PortText {
public:
    // "Device tried: /dev/ttyUSB0 (Permission denied)", and on a second line how to get access
    // where the system refused it; empty when nothing is known of the device.
    static QString detail(const QString &device, const QString &why);
    // The command line's form, kept short for a log line: "(/dev/ttyUSB0: Permission denied)",
    // then how to get access where the system refused it.
    static QString oneLine(const QString &device, const QString &why);
    // How to get access to the device when the system refused it; empty otherwise.
    static QString accessHint(const QString &why);
};

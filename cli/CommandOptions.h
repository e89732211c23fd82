#pragma once

#include "cli/CliOptions.h"

#include <QString>

class QCommandLineParser;

// Which options each command takes, in one table: an option given to a command not in its row
// is refused by name. --json, --quiet, --help and --version go with every command.
class CommandOptions {
public:
    // "--pattern is not for write; it goes with line-job." for the first option given that the
    // command does not take; empty when every one given is its.
    static QString refusal(CliOptions::Command command, const QCommandLineParser &parser);
    static bool takes(CliOptions::Command command, const QString &option);
};

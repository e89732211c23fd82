#pragma once

#include "cli/HistoryQuery.h"

#include <QString>
#include <QStringList>

// The command line of kurvix7-cli, checked: the command, the ports, the file and the switches.
class CliOptions {
public:
    enum class Command { Read, Write, Verify, Compare, Info, Fit, History, LineJob, Ports };
    enum class Action { Run, Help, Version, Error };

    // The placeholder a read's output name needs when several ports run.
    static constexpr char kPortPlaceholder[] = "{port}";
    // A line job's slots, one port each.
    static constexpr int kMaxLineSlots = 16;

    Action action = Action::Error;
    QString error;     // why the command line is not usable (Action::Error)
    QString helpText;  // for Action::Help

    Command command = Command::Info;
    // "COM1".."COM8" or device paths, each once: the --port values, then the --ports lists.
    QStringList ports;
    QString file;        // the data file to write or compare with
    QString output;      // read: the file to write, empty for standard output; fit: the data file
    QString keepInputs;  // fit: the data file whose X1..X25 are kept; empty to choose them
    bool verify = true;
    bool asFound = false;  // write: read the values first, for the record
    bool json = false;
    bool quiet = false;
    // Kept in the job's record: read, write, verify and compare.
    QString tag;
    QString note;
    // line-job: the pattern a unit's tag must match; empty for the default.
    QString pattern;
    HistoryQuery history;

    // From the arguments, program name first.
    static CliOptions parse(const QStringList &arguments);
    static QString commandName(Command command);
    // A port as the window names it (COM1..COM8) or a device path.
    static bool isPortText(const QString &text);
    // The output name for one port: the placeholder replaced by a file-safe form of the port.
    QString outputFor(const QString &port) const;
    bool needsFile() const;
    // A command on files only: no port.
    bool needsPort() const
    {
        return command != Command::Fit && command != Command::History &&
               command != Command::LineJob && command != Command::Ports;
    }
    // The job ends in a record of the history.
    bool recordsJob() const
    {
        return command == Command::Read || command == Command::Write || needsFile();
    }
};

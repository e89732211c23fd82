#pragma once

#include "sim/ConverterModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The simulator's command line, checked and turned into settings.
struct SimOptions {
    // Run the simulator, or only print the help or the version on standard output.
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    QString text;  // the help or version text

    QString linkPath;  // --link: stable symlink to the pseudo-terminal
    ConverterModel::Points points = ConverterModel::defaultPoints();  // --load
    qint16 modelCode = ConverterModel::kDefaultModelCode;             // --model
    char station = ' ';                                               // --station
    bool silent = false;                                              // --silent
    bool escForModel = false;                                         // --esc-model
    QHash<QString, char> refused;                                     // --refuse ITEM[:CODE]
    QStringList dropped;                                              // --drop ITEM
    bool badBcc = false;                                              // --bad-bcc
    // --spoil-bcc ITEM[:write|read]: a wrong BCC in the replies to that command number, to its
    // writes, its reads or both. The request itself is served: a write is stored.
    QStringList spoiledWrites;
    QStringList spoiledReads;
    bool junk = false;                        // --junk
    std::chrono::milliseconds delay{0};       // --delay
    std::chrono::milliseconds splitReply{0};  // --split-reply: pause in the middle of each reply
    int baud = 0;                             // --baud, 0: no line time
    bool keys = false;                        // --keys
    int hangupAfter = -1;                     // --hangup-after, -1: never
    // --chaos SEED[:PERCENT]: that share of requests meets a random fault, replayable by seed.
    std::optional<quint32> chaosSeed;
    int chaosPercent = 10;

    static constexpr char kDefaultRefusal = '3';

    // The commands read on standard input while it runs, one per line with what each does: the
    // end of --help and the answer to the command help.
    static QString stdinCommandsHelp();
    // Nothing and a message in *error when the arguments (program name first) are not usable;
    // --help and --version win over everything else.
    static std::optional<SimOptions> parse(const QStringList &arguments, QString *error);
    // A console data file: header field, then 50 whole numbers, fields split at commas and line
    // ends, quotes around a field dropped.
    static std::optional<ConverterModel::Points> loadDataFile(const QString &path, QString *error);
};

#pragma once

#include "sim/ConverterModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The simulator's command line, checked and turned into settings.
struct SimOptions {
    QString linkPath;  // --link: stable symlink to the pseudo-terminal
    ConverterModel::Points points = ConverterModel::defaultPoints();  // --load
    qint16 modelCode = ConverterModel::kDefaultModelCode;             // --model
    char station = ' ';                                               // --station
    bool silent = false;                                              // --silent
    bool escForModel = false;                                         // --esc-model
    QHash<QString, char> refused;                                     // --refuse ITEM[:CODE]
    QStringList dropped;                                              // --drop ITEM
    bool badBcc = false;                                              // --bad-bcc
    bool junk = false;                                                // --junk
    std::chrono::milliseconds delay{0};                               // --delay
    std::chrono::milliseconds splitReply{0};  // --split-reply: pause in the middle of each reply
    int baud = 0;                             // --baud, 0: no line time
    bool keys = false;                        // --keys
    int hangupAfter = -1;                     // --hangup-after, -1: never
    // --chaos SEED[:PERCENT]: that share of requests meets a random fault, replayable by seed.
    std::optional<quint32> chaosSeed;
    int chaosPercent = 10;
    bool version = false;  // --version: print the version and end

    static constexpr char kDefaultRefusal = '3';

    // Nothing and a message in *error when the arguments (program name first) are not usable.
    static std::optional<SimOptions> parse(const QStringList &arguments, QString *error);
    // A console data file: header field, then 50 whole numbers, fields split at commas and line
    // ends, quotes around a field dropped.
    static std::optional<ConverterModel::Points> loadDataFile(const QString &path, QString *error);
};

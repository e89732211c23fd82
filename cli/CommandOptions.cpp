/*
 * Checks each command-line option against a table of the commands it belongs to, so that one
 * command's options are refused on another. takes answers for a single option name. refusal walks
 * the table in its own row order, asks the parser which of those options were given, and builds
 * the message for the first one that the command does not take.
 */
#include "cli/CommandOptions.h"

#include <QCommandLineParser>
#include <QStringList>
#include <initializer_list>

namespace {
using C = CliOptions::Command;

struct Row {
    const char *option;
    std::initializer_list<C> commands;
};

// The commands each option is for; options in no row go with every command.
const Row kRows[] = {
    {"port", {C::Read, C::Write, C::Verify, C::Compare, C::Info, C::History, C::LineJob}},
    {"ports", {C::Read, C::Write, C::Verify, C::Compare, C::Info, C::LineJob}},
    {"output", {C::Read, C::Fit, C::LineJob}},
    {"no-verify", {C::Write, C::LineJob}},
    {"as-found", {C::Write, C::LineJob}},
    {"keep-inputs", {C::Fit}},
    {"tag", {C::Read, C::Write, C::Verify, C::Compare, C::History}},
    {"note", {C::Read, C::Write, C::Verify, C::Compare}},
    {"since", {C::History}},
    {"outcome", {C::History}},
    {"limit", {C::History}},
    {"csv", {C::History}},
    {"meaning", {C::History}},
    {"comment", {C::History}},
    {"pattern", {C::LineJob}},
};
}  // namespace

// An option found in a row is taken only if the command is listed in that row. A name in no row,
// such as json or quiet, is taken by every command, because the loop ends without a match and true
// is returned.
bool CommandOptions::takes(CliOptions::Command command, const QString &option)
{
    for (const Row &row : kRows) {
        if (option != QLatin1String(row.option))
            continue;
        for (C c : row.commands) {
            if (c == command)
                return true;
        }
        return false;
    }
    return true;
}

QString CommandOptions::refusal(CliOptions::Command command, const QCommandLineParser &parser)
{
    for (const Row &row : kRows) {
        const QString option = QString::fromLatin1(row.option);
        if (!parser.isSet(option) || takes(command, option))
            continue;
        QStringList names;
        for (C c : row.commands)
            names << CliOptions::commandName(c);
        return QStringLiteral("--%1 is not for %2; it goes with %3.")
            .arg(option, CliOptions::commandName(command), names.join(QStringLiteral(", ")));
    }
    return {};
}

/*
 * Ranks the tool's exit codes and describes them for help. worse and worst both rank codes by
 * their position in worstFirst. table puts meaning beside each code, then adds that ranking and
 * how signals end a job.
 */
#include "cli/ExitCode.h"

QList<ExitCode::Code> ExitCode::worstFirst()
{
    return {UsageOrFile, KeysInUse, NoConnection, ItemsFailed, Differences, Success};
}

// The code earlier in worstFirst wins, and on a tie a is returned. Example: Differences (index 4)
// against ItemsFailed (index 3) gives ItemsFailed.
ExitCode::Code ExitCode::worse(Code a, Code b)
{
    const QList<Code> order = worstFirst();
    return order.indexOf(a) <= order.indexOf(b) ? a : b;
}

ExitCode::Code ExitCode::worst(const QList<Code> &codes)
{
    // Starting from Success, the least severe code, an empty list yields 0 and any other code
    // replaces it.
    Code result = Success;
    for (Code c : codes)
        result = worse(result, c);
    return result;
}

QString ExitCode::meaning(Code code)
{
    switch (code) {
    case Success:
        return QStringLiteral("all ports succeeded");
    case Differences:
        return QStringLiteral("a verify or compare found differences");
    case UsageOrFile:
        return QStringLiteral(
            "usage or file error (a bad input file: nothing sent; fit: bad CSV or refused)");
    case NoConnection:
        return QStringLiteral("no connection or wrong model");
    case ItemsFailed:
        return QStringLiteral(
            "items refused or not answered, or the job stopped short (a stop signal)");
    case KeysInUse:
        return QStringLiteral("download refused: the converter's keys are in use");
    }
    return {};
}

QString ExitCode::table()
{
    QStringList lines;
    // Codes are listed in numeric order, 0 to 5, one per line. The ranking follows as a single
    // line, such as 2 > 5 > 3 > 4 > 1 > 0.
    for (int code = Success; code <= KeysInUse; ++code)
        lines << QStringLiteral("  %1  %2").arg(code).arg(meaning(Code(code)));
    QStringList order;
    for (Code c : worstFirst())
        order << QString::number(c);
    lines << QStringLiteral("With several ports the worst code wins, in the order %1;")
                 .arg(order.join(QStringLiteral(" > ")))
          << QStringLiteral("--json gives each port's own code.")
          << QStringLiteral(
                 "SIGINT (Ctrl+C), SIGTERM, SIGHUP or a closed standard output: each port "
                 "stops after")
          << QStringLiteral(
                 "the exchange on its line and reports as usual, outcome cancelled and "
                 "code 4. No signal")
          << QStringLiteral(
                 "ends the tool before the job records are stored; a later one only says "
                 "so.");
    return lines.join(QLatin1Char('\n'));
}

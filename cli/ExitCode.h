#pragma once

#include <QList>
#include <QString>

// The command-line tool's exit codes, and which of two is worse when several ports ran.
class ExitCode {
public:
    enum Code : int {
        Success = 0,       // every port did what was asked
        Differences = 1,   // a verify or compare found values that differ
        UsageOrFile = 2,   // bad command line, unreadable or out-of-range file, output not written
        NoConnection = 3,  // no connection or wrong model: nothing was done on that port
        ItemsFailed = 4,   // items refused or not answered
        KeysInUse = 5,     // download refused: the converter's keys are in use
    };

    // Worst first: 2, 5, 3, 4, 1, 0. A usage or file error concerns every port; keys in use
    // need someone at the converter; a missing converter got nothing; failed items got part;
    // differences got everything sent but not everything matching.
    static QList<Code> worstFirst();
    static Code worse(Code a, Code b);
    static Code worst(const QList<Code> &codes);
    // What the code means, one short line, for --help.
    static QString meaning(Code code);
    // The code table for --help, worst first.
    static QString table();
};

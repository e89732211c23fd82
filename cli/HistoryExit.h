#pragma once

#include <QString>

// Exit codes of `kurvix7-cli history`, apart from the jobs' codes.
class HistoryExit {
public:
    enum Code : int {
        Success = 0,  // listed, shown, chain intact, spool empty after the push
        Usage = 2,    // bad command line, or no record with that number
        DatabaseError =
            3,  // the records database cannot be opened or read; records left in the spool
        ChainBroken = 6,   // history check found a record or signature that does not match
        SignRefused = 7,   // sign: the server refused the login, the right or the record
        NoSignatures = 8,  // sign: local records, or a server whose schema predates them
    };
    static QString table();
};

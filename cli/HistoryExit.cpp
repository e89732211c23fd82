/*
 * Gives the help text for the history command's exit codes as one string. It has one
 * two-space-indented line per code, saying what that code means for each action. The numbers match
 * those of the HistoryExit enum.
 */
#include "cli/HistoryExit.h"

QString HistoryExit::table()
{
    return QStringLiteral(
        "  0  done; check: every record matches; push: the spool is empty\n"
        "  2  bad command line, or no record with that number; sign: a rejection without a "
        "comment\n"
        "  3  the records database cannot be opened or read; push: records left in the spool\n"
        "  6  check: a record or a signature does not match (changed, removed or inserted behind "
        "the program)\n"
        "  7  sign: refused: the login or its password, not a member of kurvix_reviewer, or the "
        "record changed behind the program\n"
        "  8  sign: signatures need the shared PostgreSQL records (the records are local, or the "
        "server's schema predates signatures)");
}

#include "cli/HistoryExit.h"

QString HistoryExit::table()
{
    return QStringLiteral(
        "  0  done; check: every record matches; push: the spool is empty\n"
        "  2  bad command line, or no record with that number\n"
        "  3  the records database cannot be opened or read; push: records left in the spool\n"
        "  6  check: a record does not match (changed, removed or inserted behind the program)");
}

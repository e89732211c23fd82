/*
 * Reads a data file and checks each item's value against the table's range; the result is ok only
 * when both pass, otherwise it carries the message.
 */
#include "cli/InputFile.h"

#include "cli/CliMessages.h"
#include "model/DataFile.h"

InputFile::Result InputFile::load(const QString &path)
{
    Result result;
    const DataFile::ReadResult read = DataFile::read(path);
    if (!read.ok()) {
        result.message = CliMessages::fileUnreadable(path, read);
        return result;
    }
    // Every out-of-range item is gathered first, so one message names all of them at once.
    QList<int> outside;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const qint16 v = read.table.value(k);
        if (v < PointTable::kLowestValue || v > PointTable::kHighestValue)
            outside << k;
    }
    if (!outside.isEmpty()) {
        result.message = CliMessages::outOfRange(path, outside, read.table);
        return result;
    }
    result.ok = true;
    result.table = read.table;
    return result;
}

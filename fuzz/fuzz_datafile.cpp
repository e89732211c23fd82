// The data file reader on any bytes.
#include "fuzz/FuzzCheck.h"
#include "model/DataFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const DataFile::ReadResult result = DataFile::parse(bytes);
    if (!result.ok()) {
        // A failed read still names an item inside the table's range, and parsing bytes in memory
        // never reports a file that could not be opened or written.
        FUZZ_CHECK(result.item >= PointTable::kFirstItem && result.item <= PointTable::kLastItem);
        FUZZ_CHECK(result.failure != DataFile::Failure::CannotOpen &&
                   result.failure != DataFile::Failure::CannotWrite);
        return 0;
    }
    // What was read is written back and reads the same.
    const DataFile::ReadResult again = DataFile::parse(DataFile::format(result.table));
    FUZZ_CHECK(again.ok() && again.table == result.table);
    // Every item of a table that was read formats to some text, never to an empty string.
    for (int item = PointTable::kFirstItem; item <= PointTable::kLastItem; ++item)
        FUZZ_CHECK(!result.table.FormatPointValue(item).isEmpty());
    return 0;
}

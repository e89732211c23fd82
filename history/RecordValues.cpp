/*
 * Derives, item by item, the value found, written and left from a JobRecord, and turns a complete
 * column into a PointTable for loading or graphing. Missing knowledge stays an empty optional, and
 * any gap makes a table request return nothing.
 */
#include "history/RecordValues.h"

RecordValues RecordValues::of(const JobRecord &record)
{
    RecordValues v;
    // All rows stay empty and all three has-flags stay false.
    if (record.unreadable)
        return v;  // no value of it is known
    const bool write = record.operation == JobRecord::Operation::Write;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const JobRecord::Item &item = record.items.at(std::size_t(k - 1));
        Row &row = v.rows.at(std::size_t(k - 1));
        // A stored as-found list wins. Without one, only a non-write's read counts as found.
        if (record.asFound)
            row.found = record.asFound->at(std::size_t(k - 1));
        else if (!write)
            row.found = item.read;  // a read changes nothing: found is left
        row.written = item.expected;
        // The value read wins. Otherwise only an acknowledged write's expected value counts as
        // left, and any other item's left stays empty.
        if (item.read) {
            row.left = item.read;
        } else if (write && JobVerdict::acknowledged(item.write)) {
            // Acknowledged but not read back: the converter holds what it acknowledged.
            row.left = item.expected;
        }
        v.hasFound = v.hasFound || row.found.has_value();
        v.hasWritten = v.hasWritten || row.written.has_value();
        v.hasLeft = v.hasLeft || row.left.has_value();
    }
    return v;
}

std::optional<PointTable> RecordValues::tableToLoad() const
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const Row &r = row(k);
        // For example, an item with no read but a written value of 150 loads 150, while an item
        // with neither makes the whole result empty.
        const std::optional<qint16> value = r.left ? r.left : r.written;
        if (!value)
            return std::nullopt;
        t.setValue(k, *value);
    }
    return t;
}

namespace {
// Picks one Row member through a member pointer, so leftTable and foundTable share the same
// all-or-nothing rule.
std::optional<PointTable> column(const RecordValues &v, std::optional<qint16> RecordValues::Row::*m)
{
    PointTable t;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const std::optional<qint16> value = v.row(k).*m;
        if (!value)
            return std::nullopt;
        t.setValue(k, *value);
    }
    return t;
}
}  // namespace

std::optional<PointTable> RecordValues::leftTable() const { return column(*this, &Row::left); }

std::optional<PointTable> RecordValues::foundTable() const { return column(*this, &Row::found); }

// Counts only rows where both the written and left values are known and unequal.
int RecordValues::differenceCount() const
{
    int n = 0;
    for (const Row &r : rows)
        n += r.differs() ? 1 : 0;
    return n;
}

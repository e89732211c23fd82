#pragma once

#include "model/PointTable.h"
#include "records/JobRecord.h"

#include <array>
#include <optional>

// A record's 50 values as found, written and as left, for its detail and its certificate.
struct RecordValues {
    struct Row {
        std::optional<qint16> found;
        std::optional<qint16> written;  // a write's value, or the file's for verify and compare
        std::optional<qint16> left;     // what the converter holds after the job
        // As left is not as found.
        bool changed() const { return found && left && *found != *left; }
        // As left is not what was written (or not the file's value).
        bool differs() const { return written && left && *written != *left; }
    };

    std::array<Row, PointTable::kLastItem> rows{};  // item k at index k - 1
    bool hasFound = false;
    bool hasWritten = false;
    bool hasLeft = false;

    static RecordValues of(const JobRecord &record);
    const Row &row(int item) const { return rows.at(std::size_t(item - 1)); }
    // The table to bring back: as left, item by item the written value where nothing was read;
    // nothing when an item has neither.
    std::optional<PointTable> tableToLoad() const;
    // The 25 points of a column as a table for the graph; nothing when a value is missing.
    std::optional<PointTable> leftTable() const;
    std::optional<PointTable> foundTable() const;
    int differenceCount() const;
};

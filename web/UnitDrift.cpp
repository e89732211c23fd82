/*
 * Measures how a unit drifted from one job to the next: each job's as-found table against the
 * as-left table of the most recent earlier job that has one. asFound prefers the stored as-found
 * values and falls back to the read table for Read jobs; asLeft needs every item read. of() walks
 * the records once, carrying the latest as-left table forward.
 */
#include "web/UnitDrift.h"

#include <cstdlib>

std::optional<std::array<qint16, PointTable::kLastItem>> UnitDrift::asFound(const JobRecord &r)
{
    if (r.unreadable)
        return std::nullopt;
    if (r.asFound)
        return r.asFound;
    if (r.operation == JobRecord::Operation::Read)
        return asLeft(r);
    return std::nullopt;
}

std::optional<std::array<qint16, PointTable::kLastItem>> UnitDrift::asLeft(const JobRecord &r)
{
    if (r.unreadable)
        return std::nullopt;
    std::array<qint16, PointTable::kLastItem> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only a table read whole says what the unit was left holding.
        if (!r.items.at(i).read)
            return std::nullopt;
        values.at(i) = *r.items.at(i).read;
    }
    return values;
}

QList<UnitDrift::Step> UnitDrift::of(const QList<JobRecord> &records)
{
    QList<Step> steps;
    std::optional<std::array<qint16, PointTable::kLastItem>> previous;
    bool any = false;
    for (const JobRecord &r : records) {
        Step s;
        s.recordId = r.id;
        s.hasPrevious = any;
        const auto found = asFound(r);
        s.hasAsFound = found.has_value();
        if (found && previous) {
            for (std::size_t i = 0; i < found->size(); ++i) {
                const int d = int(found->at(i)) - int(previous->at(i));
                // The comparison is strict, so ties keep the lower item: -3 at item 2 and +3 at
                // item 5 give -3 at item 2.
                if (!s.largest || std::abs(d) > std::abs(*s.largest)) {
                    s.largest = d;
                    s.item = int(i) + 1;
                }
            }
        }
        steps << s;
        any = true;
        // A job without a full read does not replace previous, so the next job is compared with
        // the last complete table.
        if (const auto left = asLeft(r))
            previous = left;
    }
    return steps;
}

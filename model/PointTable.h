#pragma once

#include <QString>
#include <array>

// The 50 linearizer values in 0.1 % (items 1-25 X1-X25, 26-50 Y1-Y25; 0, 51, 52 hold no point).
class PointTable {
public:
    static constexpr int kSize = 53;
    static constexpr int kFirstItem = 1;
    static constexpr int kLastItem = 50;
    static constexpr int kPointsPerAxis = 25;
    // The range a point may be set to, -10.0 % to 110.0 %: what the converter accepts.
    static constexpr qint16 kLowestValue = -100;
    static constexpr qint16 kHighestValue = 1100;

    qint16 value(int item) const { return m_values.at(static_cast<std::size_t>(item)); }
    void setValue(int item, qint16 value) { m_values.at(static_cast<std::size_t>(item)) = value; }

    // The display text of an item: value / 10 as "###0.0", always with a period.
    QString FormatPointValue(int item) const { return formatValue(value(item)); }
    // Takes int so entries wider than a table value (up to five typed digits) format alike.
    static QString formatValue(int value);
    // "X1" to "X25" for items 1 to 25, "Y1" to "Y25" for 26 to 50.
    static QString itemName(int item);

    bool operator==(const PointTable &other) const { return m_values == other.m_values; }
    bool operator!=(const PointTable &other) const { return !(*this == other); }

private:
    std::array<qint16, kSize> m_values{};
};

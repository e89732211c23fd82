/*
 * Counts terminal columns one code point at a time and pads text with spaces to a column count. A
 * code point is checked in this order: the four listed format characters, then non-spacing and
 * enclosing marks, which take no columns; then the wide ranges, which take two. Anything else
 * takes one.
 */
#include "cli/TextWidth.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace {

// Ranges of East Asian Wide (W) and Fullwidth (F) characters.
struct Range {
    char32_t first;
    char32_t last;
};
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

}  // namespace

int TextWidth::ofCodePoint(char32_t c)
{
    if (c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF)
        return 0;  // zero-width space, joiners, byte order mark
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return 0;
    default:
        break;
    }
    // A plain linear scan: the first range that holds the code point decides, and 17 ranges keep
    // this cheap.
    for (const Range &r : kWide) {
        if (c >= r.first && c <= r.last)
            return 2;
    }
    return 1;
}

int TextWidth::of(const QString &text)
{
    int width = 0;
    // toUcs4 joins surrogate pairs, so a character in the 0x20000 range adds 2 once, not 1 for
    // each half.
    for (const uint c : text.toUcs4())
        width += ofCodePoint(c);
    return width;
}

QString TextWidth::padRight(const QString &text, int width)
{
    // Nothing is cut: a text already wider than width comes back unchanged, because the pad count
    // is clamped at zero.
    return text + QString(std::max(0, width - of(text)), QLatin1Char(' '));
}

QString TextWidth::padLeft(const QString &text, int width)
{
    return QString(std::max(0, width - of(text)), QLatin1Char(' ')) + text;
}

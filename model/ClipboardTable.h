#pragma once

#include "model/CsvTable.h"
#include "model/PointTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// The point table as tab text for spreadsheets, and text pasted from them: where each pasted
// value goes, all or nothing, with the CSV import's checks on every cell.
class ClipboardTable {
public:
    // Columns of the value cells: input (X) and output (Y).
    static constexpr int kColumns = 2;
    static constexpr int kRows = PointTable::kPointsPerAxis;
    // With item numbers in front, as the whole table is copied.
    static constexpr int kColumnsWithItem = kColumns + 1;

    // Rows 0 to 24 and columns 0 (input) to 1 (output), both ends included.
    struct Range {
        int top = 0;
        int left = 0;
        int bottom = kRows - 1;
        int right = kColumns - 1;
        bool operator==(const Range &o) const
        {
            return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
        }
    };

    enum class Refusal {
        None,
        Empty,           // no values at all
        TooManyColumns,  // a line with more than item, input and output
        DoesNotFit,      // the block runs past the table from where it starts
        Cell,            // a cell fails a check of the CSV import (failure says which)
    };

    struct Change {
        int item = 0;
        qint16 value = 0;
    };

    struct PasteResult {
        Refusal refusal = Refusal::None;
        CsvTable::Failure failure = CsvTable::Failure::None;
        int line = 0;  // the text's line at fault, counted from 1
        int item = 0;  // RepeatedItem: the item
        QString field;
        int rows = 0;     // the block's size, also when it does not fit
        int columns = 0;  // value columns, item numbers not counted
        QList<Change> changes;
        bool ok() const { return refusal == Refusal::None; }
    };

    // Item number of a cell: row 0 column 0 is X1 (item 1), row 0 column 1 is Y1 (item 26).
    static int itemAt(int row, int column);
    static int rowOf(int item);
    static int columnOf(int item);

    // The header line, then "item<TAB>input<TAB>output" for the 25 points with one decimal.
    static QString formatTable(const PointTable &table, const QStringList &header);
    // Only the values of the range, a line per row, a tab between input and output.
    static QString formatRange(const PointTable &table, const Range &range);

    // Tab, semicolon or comma separated text, CRLF, LF or CR; decimal commas where the comma
    // does not separate. Three columns are item, input, output (rows by item number); one or two
    // columns are a block of values: 25 rows fill the column(s) from the top, fewer start at
    // anchorRow; one column goes to anchorColumn, two fill input and output.
    static PasteResult parse(const QString &text, int anchorRow, int anchorColumn);
};

#pragma once

#include <QString>

class PointTable;
class PointTableModel;

// What the save and load commands need from the main window.
class WindowForFiles {
public:
    virtual ~WindowForFiles() = default;

    virtual PointTableModel &points() = 0;
    // All 50 values, no cell marked, as one undo step named stepName; fileTitle names the file
    // they came from (shown in Label6), empty when none.
    virtual void replaceTable(const PointTable &table, const QString &stepName,
                              const QString &fileTitle) = 0;
    // The program's own folder; the data folder "Setdata" lies in it.
    virtual QString programFolder() const = 0;

    // The table just replaced came from this file (for the job records).
    virtual void loadedFrom(const QString & /*path*/, const PointTable & /*table*/,
                            const QString & /*sha256*/)
    {
    }
    // Shows ProgressBar2 with the given maximum and value 0.
    virtual void showProgressBar2(int maximum) = 0;
    virtual void setProgressBar2(int value) = 0;
    virtual void hideProgressBar2() = 0;
    // Sets ProgressBar2 to 50 after a load; the cells and the graph redraw once, when the table
    // says it changed.
    virtual void Read_data3() = 0;
    virtual void focusSSTab1() = 0;
};

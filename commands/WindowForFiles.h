#pragma once

#include <QString>

class PointTable;
class PointTableModel;

// What the save and load commands need from the main window.
class WindowForFiles {
public:
    virtual ~WindowForFiles() = default;

    virtual PointTableModel &points() = 0;
    // All 50 values from a file, no cell marked, as one undo step named stepName.
    virtual void replaceTable(const PointTable &table, const QString &stepName) = 0;
    // The program's own folder; the data folder "Setdata" lies in it.
    virtual QString programFolder() const = 0;

    virtual void setLabel6(const QString &fileTitle) = 0;
    // The table just replaced came from this file (for the job records).
    virtual void loadedFrom(const QString & /*path*/, const PointTable & /*table*/,
                            const QString & /*sha256*/)
    {
    }
    // Shows ProgressBar2 with the given maximum and value 0.
    virtual void showProgressBar2(int maximum) = 0;
    virtual void setProgressBar2(int value) = 0;
    virtual void hideProgressBar2() = 0;
    // Steps ProgressBar2 1 to 50 after a load; the cells and the graph redraw once, when the
    // table says it changed.
    virtual void Read_data3() = 0;
    virtual void focusSSTab1() = 0;
};

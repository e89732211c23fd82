#pragma once

#include "commands/WindowForFiles.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"

#include <QStringList>

// Records what the file commands do to the main window, in order.
class FakeWindowForFiles : public WindowForFiles {
public:
    PointTableModel &points() override { return model; }
    void replaceTable(const PointTable &table, const QString &stepName,
                      const QString &fileTitle) override
    {
        model.load(table, fileTitle);
        steps << stepName;
        label6 = fileTitle;
        calls << QStringLiteral("Label6:") + fileTitle;
    }
    const PointTable &table() const { return model.table(); }
    QString programFolder() const override { return folder; }
    void showProgressBar2(int maximum) override { calls << QStringLiteral("show:%1").arg(maximum); }
    void setProgressBar2(int value) override { calls << QStringLiteral("value:%1").arg(value); }
    void hideProgressBar2() override { calls << QStringLiteral("hide"); }
    void Read_data3() override
    {
        // The cells show the table as it is at this moment.
        shownTable = table();
        calls << QStringLiteral("Read_data3");
    }
    void focusSSTab1() override { calls << QStringLiteral("focus"); }

    // Back to a fresh host; the model is a QObject and stays the same object.
    void reset()
    {
        model.load(PointTable());
        shownTable = PointTable();
        folder.clear();
        label6.clear();
        calls.clear();
        steps.clear();
    }

    PointTableModel model;
    PointTable shownTable;
    QString folder;
    QString label6;
    QStringList calls;
    // Names of the undo steps the commands asked for.
    QStringList steps;
};

#pragma once

#include "model/PointTableModel.h"

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <optional>

// The undo and redo steps of the point table: every change of it (an edit, a paste, a file
// load, a CSV import, a fit, an upload) is one named step that gives back the values and the
// marks of cells not read from before it, and redoes those after it.
class PointTableHistory : public QObject {
    Q_OBJECT
public:
    explicit PointTableHistory(PointTableModel &points, QObject *parent = nullptr);

    QUndoStack &stack() { return m_stack; }

    // Replaces all 50 values, no cell marked, as one step named stepName ("load of tank.dat");
    // fileTitle names the file they came from, empty when none. Nothing is recorded when the
    // table already is exactly that.
    void replaceTable(const PointTable &table, const QString &stepName,
                      const QString &fileTitle = QString());
    // Runs change and records what it did to the table as one step; false when it changed
    // nothing (a cancelled dialog), and then there is no step.
    bool record(const QString &stepName, const std::function<void()> &change);
    // A change that happens while other things run (an upload): the table now is the state
    // before it; commit records the step up to the table then, discard forgets it.
    void begin();
    bool commit(const QString &stepName);
    void discard() { m_begun.reset(); }

private:
    bool push(const PointTableModel::State &before, const QString &stepName);

    PointTableModel &m_points;
    QUndoStack m_stack;
    std::optional<PointTableModel::State> m_begun;
};

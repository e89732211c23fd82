/*
 * Records each change of the point table as a QUndoStack step holding the model's state before and
 * after it. The change is applied first and then pushed. record wraps a change that runs at once,
 * begin and commit bracket one spread over other work, and replaceTable is record around a load.
 * push compares the states and pushes nothing when the table is unchanged, so a cancelled edit
 * leaves no empty step.
 */
#include "commands/PointTableHistory.h"

#include <QUndoCommand>

namespace {

// One step: the table before and after it. The change itself has happened when it is pushed.
class TableStep : public QUndoCommand {
public:
    TableStep(PointTableModel &points, PointTableModel::State before, PointTableModel::State after,
              const QString &name)
        : QUndoCommand(name),
          m_points(points),
          m_before(std::move(before)),
          m_after(std::move(after))
    {
    }

    // Restores the whole earlier state, values and cell marks together.
    void undo() override { m_points.restore(m_before); }
    void redo() override
    {
        // The push's own redo: the table already is m_after.
        if (std::exchange(m_pushed, false))
            return;
        m_points.restore(m_after);
    }

private:
    PointTableModel &m_points;
    PointTableModel::State m_before;
    PointTableModel::State m_after;
    bool m_pushed = true;
};

}  // namespace

PointTableHistory::PointTableHistory(PointTableModel &points, QObject *parent)
    : QObject(parent),
      m_points(points)
{
}

void PointTableHistory::replaceTable(const PointTable &table, const QString &stepName,
                                     const QString &fileTitle)
{
    // table and fileTitle are captured by reference; they stay valid because record runs the
    // change before returning.
    record(stepName, [this, &table, &fileTitle] { m_points.load(table, fileTitle); });
}

bool PointTableHistory::record(const QString &stepName, const std::function<void()> &change)
{
    const PointTableModel::State before = m_points.state();
    change();
    return push(before, stepName);
}

// A second begin before commit or discard moves the starting point to the table as it is then.
void PointTableHistory::begin() { m_begun = m_points.state(); }

bool PointTableHistory::commit(const QString &stepName)
{
    // Without a begin, or after discard, nothing is recorded.
    if (!m_begun)
        return false;
    // Clearing m_begun here makes a repeated commit without a new begin return false.
    const PointTableModel::State before = *std::exchange(m_begun, std::nullopt);
    return push(before, stepName);
}

bool PointTableHistory::push(const PointTableModel::State &before, const QString &stepName)
{
    const PointTableModel::State after = m_points.state();
    // Equal states give no step, and false to the caller.
    if (after == before)
        return false;
    m_stack.push(new TableStep(m_points, before, after, stepName));
    return true;
}

/*
 * Connects the point table's editing to the Edit menu, the table view and the converter session.
 * The constructor builds the menu, then routes double-clicks and edit requests to editCell,
 * undo-stack index changes to updateActions, and the session's activity and job signals to the
 * history. Each change the operator makes runs inside m_history.record, so it becomes one undo
 * step. A transfer opens a step with begin when the session leaves Idle, and onJobFinished either
 * commits that step or discards it. editCell, paste, undo and redo each return early while
 * m_session.busy(), and updateActions greys their actions out then.
 */
#include "commands/TableEditCommands.h"

#include "commands/CsvCommands.h"
#include "commands/PointEditing.h"
#include "commands/PointTableHistory.h"
#include "display/PointTableView.h"
#include "display/ValueCell.h"
#include "model/PointTableModel.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/gui/QtClipboard.h"
#include "session/JobReport.h"
#include "texts/FileErrorText.h"

#include <QAction>
#include <QMenu>

namespace {
constexpr MessageId kMsgTitle = MessageId::Title;

// Shorthand for the catalogue text of a message id.
QString t(MessageId id) { return MessageCatalogue::text(id); }

// A file name such as "a&b.dat" must not become a mnemonic in the menu.
QString menuSafe(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
}  // namespace

// m_activity starts from the session's current activity, so a session already busy at construction
// is not later mistaken for the start of a new transfer in onActivityChanged.
TableEditCommands::TableEditCommands(PointTableModel &points, PointTableView &view,
                                     PointTableHistory &history, PointEditing &editing,
                                     ConverterSession &session, Services &services, QWidget *graph,
                                     QWidget *parent)
    : QObject(parent),
      m_points(points),
      m_view(view),
      m_history(history),
      m_editing(editing),
      m_session(session),
      m_services(services),
      m_graph(graph),
      m_parent(parent),
      m_activity(session.activity())
{
    // The menu must exist before updateActions runs below, since that dereferences every action
    // pointer.
    buildMenu(parent);
    // A lambda is needed because editCell has a second, defaulted parameter, and a
    // pointer-to-member connection cannot fill in a default from a one-argument signal.
    connect(&m_view, &PointTableView::cellDoubleClicked, this,
            [this](int item) { editCell(item); });
    connect(&m_view, &PointTableView::editRequested, this, &TableEditCommands::editCell);
    QUndoStack &stack = m_history.stack();
    // Pushing, undoing and redoing all move the stack index, so the captions and enabled states
    // follow every step.
    connect(&stack, &QUndoStack::indexChanged, this, &TableEditCommands::updateActions);
    connect(&m_session, &ConverterSession::activityChanged, this,
            &TableEditCommands::onActivityChanged);
    connect(&m_session, &ConverterSession::jobFinished, this, &TableEditCommands::onJobFinished);
    // m_graph is a QPointer and reads null once the widget is gone, so the check keeps the lambda
    // from touching a deleted graph.
    connect(&m_points, &PointTableModel::changed, this, [this] {
        if (m_graph)
            m_graph->setAccessibleDescription(graphDescription(m_points.table()));
    });
    if (m_graph)
        m_graph->setAccessibleDescription(graphDescription(m_points.table()));
    // Sets captions and enabled states for the stack and session as they stand at construction.
    updateActions();
}

TableEditCommands::~TableEditCommands() = default;

void TableEditCommands::buildMenu(QWidget *parent)
{
    // Parented to parent, the menu is deleted with that widget; the actions are children of the
    // menu.
    m_menu = new QMenu(t(kMsgMenu), parent);
    m_menu->setObjectName(QStringLiteral("mnuEdit"));
    const auto add = [this](const char *name, MessageId caption) {
        QAction *a = m_menu->addAction(t(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_undo = add("mnuUndo", kMsgUndo);
    m_undo->setShortcuts(QKeySequence::Undo);
    m_redo = add("mnuRedo", kMsgRedo);
    // Redo gets both Ctrl+Y and Ctrl+Shift+Z, set explicitly rather than taken from the platform's
    // standard keys.
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_menu->addSeparator();
    m_copy = add("mnuCopy", kMsgCopy);
    m_copy->setShortcuts(QKeySequence::Copy);
    m_paste = add("mnuPaste", kMsgPaste);
    m_paste->setShortcuts(QKeySequence::Paste);
    connect(m_undo, &QAction::triggered, this, &TableEditCommands::undo);
    connect(m_redo, &QAction::triggered, this, &TableEditCommands::redo);
    connect(m_copy, &QAction::triggered, this, &TableEditCommands::copy);
    connect(m_paste, &QAction::triggered, this, [this] { paste(); });
}

void TableEditCommands::updateActions()
{
    const QUndoStack &stack = m_history.stack();
    const bool idle = !m_session.busy();
    // Undo and redo need both an idle session and a step to move to; paste needs only idle; copy
    // is never disabled here because it only reads the table.
    m_undo->setEnabled(idle && stack.canUndo());
    m_redo->setEnabled(idle && stack.canRedo());
    m_paste->setEnabled(idle);
    // Captions are updated even while busy, so the menu names the step that will be undone once
    // the transfer is over; menuSafe doubles any '&' in the step's name.
    m_undo->setText(stack.canUndo() ? t(kMsgUndoStep).arg(menuSafe(stack.undoText()))
                                    : t(kMsgUndo));
    m_redo->setText(stack.canRedo() ? t(kMsgRedoStep).arg(menuSafe(stack.redoText()))
                                    : t(kMsgRedo));
}

// Only the edge from Idle into another activity opens a step. A move between two non-idle
// activities keeps the step already begun, and the return to Idle closes nothing here; that is
// left to onJobFinished.
void TableEditCommands::onActivityChanged(ConverterSession::Activity activity)
{
    // The table as the operator left it before a transfer is what undoing an upload gives back.
    if (m_activity == ConverterSession::Activity::Idle &&
        activity != ConverterSession::Activity::Idle)
        m_history.begin();
    m_activity = activity;
    updateActions();
}

void TableEditCommands::onJobFinished(const JobReport &report)
{
    // An upload whose end is anything but End::Ended is kept as an undo step named kMsgStepUpload;
    // every other job, and an upload with that end, drops the step that begin opened.
    if (report.job == JobReport::Job::Upload && report.end != JobReport::End::Ended)
        m_history.commit(t(kMsgStepUpload));
    else
        m_history.discard();
    updateActions();
}

void TableEditCommands::editCell(int item, QChar firstKey)
{
    // While the converter is being talked to, the table is not the operator's to change.
    if (m_session.busy())
        return;
    // The dialog runs inside record, so what it changes in m_points forms one undo step named
    // after the item.
    m_history.record(t(kMsgStepEdit).arg(PointTable::itemName(item)), [&] {
        m_editing.edit(item, m_points, m_view, *m_services.prompter, *m_services.beeper, m_parent,
                       firstKey);
    });
    // The keyboard goes on where it was, also where no window manager gives the focus back.
    m_view.window()->activateWindow();
    // cellOf(item) is dereferenced unchecked, so item must be a cell the view shows.
    m_view.cellOf(item)->setFocus(Qt::OtherFocusReason);
}

// The services' clipboard is used when present; otherwise a QtClipboard is made on first use and
// kept for the object's lifetime.
Clipboard &TableEditCommands::clipboard()
{
    if (m_services.clipboard)
        return *m_services.clipboard;
    if (!m_ownClipboard)
        m_ownClipboard = std::make_unique<QtClipboard>();
    return *m_ownClipboard;
}

void TableEditCommands::copy()
{
    // With a selection only that range is formatted; with none, the whole table goes out under a
    // header of item, input % and output %.
    const std::optional<ClipboardTable::Range> selected = m_view.selection();
    clipboard().setText(
        selected ? ClipboardTable::formatRange(m_points.table(), *selected)
                 : ClipboardTable::formatTable(m_points.table(),
                                               {t(kMsgItem), t(kMsgInput) + QStringLiteral(" %"),
                                                t(kMsgOutput) + QStringLiteral(" %")}));
}

int TableEditCommands::anchorItem() const
{
    // The anchor is the selection's top-left cell, else the current item, else kFirstItem when
    // currentItem() returns 0.
    if (const std::optional<ClipboardTable::Range> selected = m_view.selection())
        return ClipboardTable::itemAt(selected->top, selected->left);
    return m_view.currentItem() != 0 ? m_view.currentItem() : PointTable::kFirstItem;
}

bool TableEditCommands::paste()
{
    if (m_session.busy())
        return false;
    const int anchor = anchorItem();
    const ClipboardTable::PasteResult result = ClipboardTable::parse(
        clipboard().text(), ClipboardTable::rowOf(anchor), ClipboardTable::columnOf(anchor));
    // On a refused parse the operator hears a beep and sees the reason, and the table is left
    // untouched.
    if (!result.ok()) {
        m_services.beeper->beep();
        m_services.prompter->notify(
            t(kMsgTitle), t(kMsgPasteFailed) + QStringLiteral("\n") + refusalText(result, anchor),
            Prompter::Icon::Exclamation);
        return false;
    }
    // All changes go into one copy of the model state, which is restored once inside one record.
    // The paste is therefore a single undo step, named with the count of changed cells.
    m_history.record(t(kMsgStepPaste).arg(result.changes.size()), [&] {
        PointTableModel::State state = m_points.state();
        for (const ClipboardTable::Change &change : result.changes) {
            state.table.setValue(change.item, change.value);
            // Each pasted cell loses its mark. at() checks the index, so an item outside the marks
            // array throws instead of writing past it.
            state.marks.at(std::size_t(change.item)) = PointTableModel::Mark::None;
        }
        m_points.restore(state);
    });
    return true;
}

void TableEditCommands::undo()
{
    if (!m_session.busy())
        m_history.stack().undo();
}

void TableEditCommands::redo()
{
    if (!m_session.busy())
        m_history.stack().redo();
}

QString TableEditCommands::refusalText(const ClipboardTable::PasteResult &result, int anchorItem)
{
    // None gives an empty string. The other refusals fill their messages: the line number for too
    // many columns; rows, columns and the anchor's name for a misfit; the CSV file-error wording
    // for a bad cell.
    switch (result.refusal) {
    case ClipboardTable::Refusal::None:
        return {};
    case ClipboardTable::Refusal::Empty:
        return t(kMsgClipboardEmpty);
    case ClipboardTable::Refusal::TooManyColumns:
        return t(kMsgTooManyColumns).arg(result.line);
    case ClipboardTable::Refusal::DoesNotFit:
        return t(kMsgDoesNotFit)
            .arg(result.rows)
            .arg(result.columns)
            .arg(PointTable::itemName(anchorItem));
    case ClipboardTable::Refusal::Cell:
        return FileErrorText::csv(result.failure, result.line, result.item, result.field);
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}

QString TableEditCommands::graphDescription(const PointTable &table)
{
    QStringList points;
    // Each point pairs item point with the item kPointsPerAxis further on; if kPointsPerAxis is
    // 25, point 3 pairs items 3 and 28.
    for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
        points << t(kMsgGraphPoint)
                      .arg(point)
                      .arg(table.FormatPointValue(point),
                           table.FormatPointValue(point + PointTable::kPointsPerAxis));
    }
    return t(kMsgGraph).arg(points.join(QStringLiteral("; ")));
}

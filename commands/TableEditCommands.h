#pragma once

#include "model/ClipboardTable.h"
#include "platform/MessageId.h"
#include "session/ConverterSession.h"

#include <QObject>
#include <QPointer>
#include <memory>

class Clipboard;
class JobReport;
class PointEditing;
class PointTableHistory;
class PointTableModel;
class PointTableView;
class QAction;
class QMenu;
class QWidget;
struct Services;

// The point table as an editor: the Edit menu (undo, redo, copy, paste), the set-value dialog
// from a key or a double-click, and the upload as an undo step. While the converter is talked to
// the table is not the operator's to change: edits, pastes, undo and redo do nothing then.
class TableEditCommands : public QObject {
    Q_OBJECT
public:
    static constexpr MessageId kMsgMenu = MessageId::MenuEdit;
    static constexpr MessageId kMsgUndo = MessageId::MenuUndo;
    static constexpr MessageId kMsgUndoStep = MessageId::MenuUndoStep;
    static constexpr MessageId kMsgRedo = MessageId::MenuRedo;
    static constexpr MessageId kMsgRedoStep = MessageId::MenuRedoStep;
    static constexpr MessageId kMsgCopy = MessageId::MenuCopy;
    static constexpr MessageId kMsgPaste = MessageId::MenuPaste;
    static constexpr MessageId kMsgStepEdit = MessageId::StepEdit;
    static constexpr MessageId kMsgStepPaste = MessageId::StepPaste;
    static constexpr MessageId kMsgStepFit = MessageId::StepFit;
    static constexpr MessageId kMsgStepUpload = MessageId::StepUpload;
    static constexpr MessageId kMsgPasteFailed = MessageId::PasteFailed;
    static constexpr MessageId kMsgClipboardEmpty = MessageId::ClipboardEmpty;
    static constexpr MessageId kMsgTooManyColumns = MessageId::PasteTooManyColumns;
    static constexpr MessageId kMsgDoesNotFit = MessageId::PasteDoesNotFit;
    static constexpr MessageId kMsgGraph = MessageId::GraphDescription;
    static constexpr MessageId kMsgGraphPoint = MessageId::GraphPoint;
    // Header of the whole table on the clipboard.
    static constexpr MessageId kMsgItem = MessageId::Item;
    static constexpr MessageId kMsgInput = MessageId::Input;
    static constexpr MessageId kMsgOutput = MessageId::Output;

    // graph: takes the accessible description of the 25 points. parent: the dialogs' parent.
    TableEditCommands(PointTableModel &points, PointTableView &view, PointTableHistory &history,
                      PointEditing &editing, ConverterSession &session, Services &services,
                      QWidget *graph, QWidget *parent);
    ~TableEditCommands() override;

    // The Edit menu with its actions, captions in the current language.
    QMenu *menu() const { return m_menu; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *copyAction() const { return m_copy; }
    QAction *pasteAction() const { return m_paste; }

    // The set-value dialog for the item, as a double-click opens it; firstKey typed into it.
    void editCell(int item, QChar firstKey = QChar());
    // The selected cells, or the whole table with its header when none is selected.
    void copy();
    // All or nothing; false and the reason shown when the text cannot go into the table.
    bool paste();
    void undo();
    void redo();

    // The operator's explanation of a refused paste.
    static QString refusalText(const ClipboardTable::PasteResult &result, int anchorItem);
    static QString graphDescription(const PointTable &table);

private:
    void buildMenu(QWidget *parent);
    void updateActions();
    void onActivityChanged(ConverterSession::Activity activity);
    void onJobFinished(const JobReport &report);
    int anchorItem() const;
    Clipboard &clipboard();

    PointTableModel &m_points;
    PointTableView &m_view;
    PointTableHistory &m_history;
    PointEditing &m_editing;
    ConverterSession &m_session;
    Services &m_services;
    QPointer<QWidget> m_graph;
    QWidget *m_parent = nullptr;
    // The system's clipboard unless the services bring one.
    std::unique_ptr<Clipboard> m_ownClipboard;
    ConverterSession::Activity m_activity = ConverterSession::Activity::Idle;

    QMenu *m_menu = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
};

#pragma once

#include "model/ClipboardTable.h"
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
    static constexpr quint16 kMsgMenu = 1100;
    static constexpr quint16 kMsgUndo = 1101;
    static constexpr quint16 kMsgUndoStep = 1102;
    static constexpr quint16 kMsgRedo = 1103;
    static constexpr quint16 kMsgRedoStep = 1104;
    static constexpr quint16 kMsgCopy = 1105;
    static constexpr quint16 kMsgPaste = 1106;
    static constexpr quint16 kMsgStepEdit = 1107;
    static constexpr quint16 kMsgStepPaste = 1108;
    static constexpr quint16 kMsgStepFit = 1111;
    static constexpr quint16 kMsgStepUpload = 1112;
    static constexpr quint16 kMsgPasteFailed = 1113;
    static constexpr quint16 kMsgClipboardEmpty = 1114;
    static constexpr quint16 kMsgTooManyColumns = 1115;
    static constexpr quint16 kMsgDoesNotFit = 1116;
    static constexpr quint16 kMsgGraph = 1121;
    static constexpr quint16 kMsgGraphPoint = 1122;
    // Header of the whole table on the clipboard.
    static constexpr quint16 kMsgItem = 926;
    static constexpr quint16 kMsgInput = 75;
    static constexpr quint16 kMsgOutput = 76;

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

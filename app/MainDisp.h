#pragma once

#include "app/MainDispLayout.h"
#include "app/SessionPresenter.h"
#include "commands/PointEditing.h"
#include "commands/WindowForFiles.h"
#include "commands/WindowForJobs.h"
#include "commands/WindowForPrinting.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"
#include "session/JobResult.h"

#include <QMainWindow>
#include <memory>

class BulkCommand;
class ClosingCommand;
class CompareCommand;
class CsvCommands;
class FileCommands;
class FitCommand;
class HelpCommand;
class PictureCommand;
class PointTableHistory;
class PrintCommand;
class QDialog;
class JobEngine;
class RecordCommands;
class TableEditCommands;
struct Services;

// The console's working window: point table, graph and commands. It owns the converter session
// and the point table; its layout builds the widgets, its presenter shows what the session
// does, and the commands (commands/) decide and act on its menus and buttons.
class MainDisp : public QMainWindow,
                 public WindowForFiles,
                 public WindowForPrinting,
                 public WindowForJobs {
    Q_OBJECT
public:
    // Runs the window's load handling: communication object, help path, command numbers,
    // captions. The connection check is started separately by start-up.
    MainDisp(Services &services, ConverterSession::CommFactory makeComm, QString &portText,
             const QString &programFolder, QWidget *parent = nullptr);
    ~MainDisp() override;

    ConverterSession &session() { return *m_session; }
    PointTableModel &points() override { return m_points; }
    const PointTable &pointTable() const { return m_points.table(); }
    FileCommands &files() { return *m_files; }
    PrintCommand &printing() { return *m_print; }
    PointEditing &editing() { return m_editing; }
    // The point table as an editor: undo steps, Edit menu, keyboard and clipboard.
    PointTableHistory &history() { return *m_history; }
    TableEditCommands &editor() { return *m_editor; }
    QString helpFilePath() const;
    QString PortText() const override { return m_portText; }

    // Controls, by their design names.
    QTabWidget *SSTab1() const { return m_layout->SSTab1(); }
    PointTableView *Frame1() const { return m_layout->Frame1(); }
    GraphView *Picture1() const { return m_layout->Picture1(); }
    QPushButton *Cmd_UpDown(int index) const { return m_layout->Cmd_UpDown(index); }
    QPushButton *Cmd_File(int index) const { return m_layout->Cmd_File(index); }
    QLabel *Label6() const { return m_layout->Label6(); }
    QGroupBox *Frame4() const { return m_layout->Frame4(); }
    QLabel *Lbl_UPmsg() const { return m_layout->Lbl_UPmsg(); }
    QPushButton *Cmd_Cancel() const { return m_layout->Cmd_Cancel(); }
    QProgressBar *ProgressBar1() const { return m_layout->ProgressBar1(); }
    QProgressBar *ProgressBar2() const { return m_layout->ProgressBar2(); }
    QLabel *Text_readmsg2() const { return m_layout->Text_readmsg2(); }
    QLabel *Text_readmsg3() const { return m_layout->Text_readmsg3(); }
    QLabel *Picture2() const { return m_layout->Picture2(); }
    QLabel *statusPanel(int index) const { return m_layout->statusPanel(index); }
    QLabel *Lbl_Xaxis(int index) const { return m_layout->Lbl_Xaxis(index); }
    QLabel *Lbl_Yaxis(int index) const { return m_layout->Lbl_Yaxis(index); }
    QMenu *mnuFile() const { return m_layout->mnuFile(); }
    QMenu *mnuSet() const { return m_layout->mnuSet(); }
    QMenu *mnuHelp() const { return m_layout->mnuHelp(); }
    QAction *action(const char *name) const { return m_layout->action(name); }

    // Menu and button handlers.
    void mnuUpload_Click();
    // File > Save as line job...: the table on screen as a line job for the line station.
    void mnuSaveLineJob_Click();
    void mnuDownload_Click();
    void Cmd_UpDown_Click(int index);
    void mnuComset_Click();
    void mnuHelp2_Click();
    void mnuVer_Click();
    void mnuExit_Click();
    // Reads the converter and shows it beside a data file; nothing is written.
    void mnuCompare_Click();
    // Fits the 25 points to a CSV of measured pairs and, when the operator applies it, shows them.
    void mnuFit_Click();
    // The Setting menu's check: downloads read every value back and compare.
    void mnuVerify_Click(bool checked);
    bool verifyAfterDownload() const;
    // The last compare window, while it is open.
    QDialog *compareWindow() const;

    // Ends the running transfer after the exchange in flight (the Cancel button, Escape).
    void Cmd_Cancel_Click();
    QTimer &Timer3() { return m_presenter->Timer3(); }

    // Refresh the 50 cells from the point table.
    void SelectDispItem();
    // Zero the point table and show it.
    void Read_data2();
    // Redraw the graph from the point table.
    void Lineart();
    // Sets ProgressBar2 to 50; the cells were redrawn when the table changed.
    void Read_data3() override;

    // WindowForFiles
    QString programFolder() const override { return m_programFolder; }
    // One undo step; also what a "load these values" from elsewhere calls, without a file.
    void replaceTable(const PointTable &table, const QString &stepName,
                      const QString &fileTitle = QString()) override;
    // Names the file the table came from; Label6 shows it while the table is that file's.
    void setLabel6(const QString &fileTitle);
    void loadedFrom(const QString &path, const PointTable &table, const QString &sha256) override;
    void showProgressBar2(int maximum) override;
    void setProgressBar2(int value) override;
    void hideProgressBar2() override;
    void focusSSTab1() override { focusMainTab(); }

    // WindowForPrinting
    void setPicture2(const QImage &image) override;
    QWidget *windowToCapture() override { return this; }
    QWidget *dialogParent() override { return this; }

    // WindowForJobs
    void setCommandSetEnabled(bool enabled) override;
    void enableMnuFile() override;
    void setCommErrorVisible(bool visible) override;
    void focusMainTab() override;
    bool beforeDownload() override;
    void runJob(JobPlan plan) override;
    // The window's jobs: every one of them runs here and is recorded by its observer.
    JobEngine &engine() { return *m_engine; }

    // The window's job records: tag, as-found, history.
    RecordCommands &records() { return *m_records; }

Q_SIGNALS:
    // The operator confirmed leaving: the program ends now.
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectCommands();
    void buildTableEditor();
    void onConnectionChecked();
    void onBulkRefused(ConverterSession::Refusal why);
    void onJobFinished(const JobResult &result);

    Services &m_services;
    QString &m_portText;
    QString m_programFolder;
    PointTableModel m_points;
    MainDispLayout *m_layout = nullptr;
    ConverterSession *m_session = nullptr;
    JobEngine *m_engine = nullptr;
    SessionPresenter *m_presenter = nullptr;
    std::unique_ptr<BulkCommand> m_bulk;
    std::unique_ptr<CompareCommand> m_compare;
    std::unique_ptr<HelpCommand> m_help;
    std::unique_ptr<ClosingCommand> m_closing;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<CsvCommands> m_csv;
    std::unique_ptr<PictureCommand> m_picture;
    FitCommand *m_fit = nullptr;
    PrintCommand *m_print = nullptr;
    RecordCommands *m_records = nullptr;
    PointEditing m_editing;
    PointTableHistory *m_history = nullptr;
    TableEditCommands *m_editor = nullptr;
    bool m_ended = false;
    // The question whether to end (AskClose) is open: a second close request is not an answer.
    bool m_closeAsking = false;
};

#pragma once

#include "display/PointEditing.h"
#include "files/FileCommandHost.h"
#include "model/PointTable.h"
#include "model/PointTableModel.h"
#include "print/PrintHost.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <array>
#include <memory>
#include <optional>
#include <utility>

class CsvCommands;
class PointTableHistory;
class TableEditCommands;
class FileCommands;
class FitCommand;
class PictureCommand;
class PrintCommand;
class RecordCommands;
class GraphView;
class PointTableView;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
struct Services;

// The console's working window: point table, graph and commands. It owns the converter session
// and shows what the session reports; it asks the operator's questions itself.
class MainDisp : public QMainWindow, public FileCommandHost, public PrintHost {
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
    QString helpFilePath() const { return m_helpFilePath; }
    QString PortText() const { return m_portText; }

    // Controls, by their design names.
    QTabWidget *SSTab1() const { return m_ssTab1; }
    PointTableView *Frame1() const { return m_frame1; }
    GraphView *Picture1() const { return m_picture1; }
    QPushButton *Cmd_UpDown(int index) const { return m_cmdUpDown.at(std::size_t(index)); }
    QPushButton *Cmd_File(int index) const { return m_cmdFile.at(std::size_t(index)); }
    QLabel *Label6() const { return m_label6; }
    QGroupBox *Frame4() const { return m_frame4; }
    QLabel *Lbl_UPmsg() const { return m_lblUPmsg; }
    QPushButton *Cmd_Cancel() const { return m_cmdCancel; }
    QProgressBar *ProgressBar1() const { return m_progressBar1; }
    QProgressBar *ProgressBar2() const { return m_progressBar2; }
    QLabel *Text_readmsg2() const { return m_textReadmsg2; }
    QLabel *Text_readmsg3() const { return m_textReadmsg3; }
    QLabel *Picture2() const { return m_picture2; }
    QLabel *statusPanel(int index) const { return m_statusPanels.at(std::size_t(index)); }
    QLabel *Lbl_Xaxis(int index) const { return m_lblXaxis.at(std::size_t(index)); }
    QLabel *Lbl_Yaxis(int index) const { return m_lblYaxis.at(std::size_t(index)); }
    QMenu *mnuFile() const { return m_mnuFile; }
    QMenu *mnuSet() const { return m_mnuSet; }
    QMenu *mnuHelp() const { return m_mnuHelp; }
    QAction *action(const char *name) const;

    // Menu and button handlers.
    void mnuUpload_Click();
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
    QDialog *compareWindow() const { return m_compareWindow; }

    // Ends the running transfer after the exchange in flight (the Cancel button, Escape).
    void Cmd_Cancel_Click();
    QTimer &Timer3() { return m_timer3; }

    // What the converter jobs show.
    void setStatusPanel(const QString &text);
    // Cmd_UpDown(0), Cmd_File(0), Cmd_UpDown(1), Cmd_File(1), mnuFile, mnuSet, in that order.
    void setCommandSetEnabled(bool enabled);
    void enableMnuFile();
    void showTransferFrame(const QString &caption);
    void hideTransferFrame();
    void showProgress1(int value);
    void setProgress1(int value);
    void hideProgress1();
    void setCommErrorVisible(bool visible);
    void setKeyNoticeVisible(bool visible);
    // Refresh the 50 cells from the point table.
    void SelectDispItem();
    // Zero the point table and show it.
    void Read_data2();
    // Redraw the graph from the point table.
    void Lineart();
    void focusMainTab();
    // The text of the report after a job that did not fully succeed.
    static QString reportText(const JobReport &report);
    // The differences a verified download found, item by item with the value expected and read.
    static QString verifyText(const JobReport &report, const PointTable &expected);

    // Steps ProgressBar2 1 to 50; the cells were redrawn when the table changed.
    void Read_data3() override;

    // FileCommandHost
    QString programFolder() const override { return m_programFolder; }
    // One undo step; also what a "load these values" from elsewhere calls.
    void replaceTable(const PointTable &table, const QString &stepName) override;
    void setLabel6(const QString &fileTitle) override;
    void loadedFrom(const QString &path, const PointTable &table) override;
    RecordCommands &records() { return *m_records; }
    void showProgressBar2(int maximum) override;
    void setProgressBar2(int value) override;
    void hideProgressBar2() override;
    void focusSSTab1() override { focusMainTab(); }

    // PrintHost
    void setPicture2(const QImage &image) override;
    QWidget *windowToCapture() override { return this; }
    QWidget *dialogParent() override { return this; }

Q_SIGNALS:
    // The operator confirmed leaving: the program ends now.
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void setCaptions();
    void placeOnTab(QWidget *widget, int left, int top, int width, int height);
    void layoutTabControls();
    void buildTableEditor();
    void bulkCommand(bool upload);
    void connectSession();
    void onConnectionChecked();
    void onBulkRefused(ConverterSession::Refusal why);
    // The device tried and the system's reason, when the port did not open.
    QString portDetail() const;
    void flushView();
    void onKeysInOperation();
    void onJobFinished(const JobReport &report);
    void showCompare(const JobReport &report);
    void onActivityChanged();

    Services &m_services;
    QString &m_portText;
    QString m_programFolder;
    QString m_helpFilePath;
    PointTableModel m_points;
    ConverterSession *m_session = nullptr;
    QTimer m_timer3;
    // During a job the status panel and the progress step are drawn at most once per refresh,
    // not once per item: the last value wins.
    QTimer m_viewRefresh;
    std::optional<QString> m_pendingStatus;
    std::optional<int> m_pendingProgress;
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
    // The file a compare reads the converter against, until the read ends.
    std::optional<std::pair<QString, PointTable>> m_compareFile;
    QPointer<QDialog> m_compareWindow;
    // Message 95 is open: a second close request is not an answer.
    bool m_closeAsking = false;

    QTabWidget *m_ssTab1 = nullptr;
    QWidget *m_tabPage = nullptr;
    QVector<std::pair<QPointer<QWidget>, QRect>> m_tabPlacements;
    PointTableView *m_frame1 = nullptr;
    GraphView *m_picture1 = nullptr;
    std::array<QPushButton *, 2> m_cmdUpDown{};
    std::array<QPushButton *, 2> m_cmdFile{};
    QLabel *m_label6 = nullptr;
    QGroupBox *m_frame4 = nullptr;
    QLabel *m_lblUPmsg = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QProgressBar *m_progressBar2 = nullptr;
    QLabel *m_textReadmsg2 = nullptr;
    QLabel *m_textReadmsg3 = nullptr;
    QLabel *m_picture2 = nullptr;
    std::array<QLabel *, 3> m_statusPanels{};
    std::array<QLabel *, 13> m_lblXaxis{};
    std::array<QLabel *, 14> m_lblYaxis{};

    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuSet = nullptr;
    QMenu *m_mnuHelp = nullptr;
};

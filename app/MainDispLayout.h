#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <array>
#include <utility>

class GraphView;
class PointTableView;
class QAction;
class QGroupBox;
class QLabel;
class SpokenLine;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

// The main window's widgets as designed: menus, controls placed in twips on the tab page, the
// status bar, and their captions. It lays out only; the window connects and fills them.
class MainDispLayout : public QObject {
    Q_OBJECT
public:
    // Builds the menus and controls into window and fixes its size.
    explicit MainDispLayout(QMainWindow &window);

    // Menu, button and label texts in the current language.
    void setCaptions();
    // The menu item of that object name ("mnuUpload").
    QAction *action(const char *name) const;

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
    // What a screen reader speaks at a transfer's end.
    SpokenLine *spokenLine() const { return m_spokenLine; }
    QLabel *statusPanel(int index) const { return m_statusPanels.at(std::size_t(index)); }
    QLabel *Lbl_Xaxis(int index) const { return m_lblXaxis.at(std::size_t(index)); }
    QLabel *Lbl_Yaxis(int index) const { return m_lblYaxis.at(std::size_t(index)); }
    QMenu *mnuFile() const { return m_mnuFile; }
    QMenu *mnuSet() const { return m_mnuSet; }
    QMenu *mnuHelp() const { return m_mnuHelp; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void buildStatusBar();
    void chainTabOrder();
    void placeOnTab(QWidget *widget, int left, int top, int width, int height);
    void layoutTabControls();

    QMainWindow &m_window;
    QWidget *m_tabPage = nullptr;
    QVector<std::pair<QPointer<QWidget>, QRect>> m_tabPlacements;

    QTabWidget *m_ssTab1 = nullptr;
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
    SpokenLine *m_spokenLine = nullptr;
    std::array<QLabel *, 13> m_lblXaxis{};
    std::array<QLabel *, 14> m_lblYaxis{};

    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuSet = nullptr;
    QMenu *m_mnuHelp = nullptr;
};

/*
 * Builds the main window's fixed-size widgets from design coordinates converted by Twips: named
 * menu actions, one tab page with the point table, graph, transfer buttons, axis labels, transfer
 * panel and notices, and a three-panel status bar. Page controls are stored with rectangles
 * measured from the tab control and placed again whenever the page moves or resizes, because the
 * page's offset inside the tab widget is only known after layout. setCaptions fills every text
 * later, finding actions by object name, so it needs buildMenus to have run first. An
 * accessibility factory is installed once per process.
 */
#include "app/MainDispLayout.h"

#include "commands/CsvCommands.h"
#include "commands/PictureCommand.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/TitledLabelAccessible.h"
#include "platform/MessageCatalogue.h"
#include "platform/Twips.h"
#include "platform/gui/SpokenLine.h"
#include "texts/FitText.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {
// The client area and the tab control share this width and height, and the central widget is fixed
// to them.
constexpr int kClientWidth = 12945;
constexpr int kTabHeight = 9165;
constexpr int kStatusHeight = 375;

// Left edges of the twelve X-axis scale labels. buildControls widens each by 150 on both sides, so
// the first spans 4230 to 4935 instead of 4380 to 4785.
constexpr std::array<int, 12> kXaxisLeft{4380, 5130, 5850,  6540,  7260,  7950,
                                         8670, 9390, 10110, 10830, 11550, 12270};
// Tops of the thirteen Y-axis scale labels, from the bottom (8490) upward to 810. Label i shows
// kScaleLowY plus i steps, so higher values sit higher.
constexpr std::array<int, 13> kYaxisTop{8490, 7770, 7140, 6510, 5880, 5250, 4620,
                                        3990, 3360, 2700, 2070, 1440, 810};

// Frame4 grows by a row for the Cancel button.
constexpr int kCancelRow = 480;

// The tab widget's page stack is a plain pane to a screen reader: as a "layered pane" Orca says
// so before the first button.
QAccessibleInterface *tabStackFactory(const QString &className, QObject *object)
{
    // Matches only the page stack a QTabWidget makes for itself, and only inside the tab widget
    // named SSTab1. Other stacked widgets keep Qt's default accessible role.
    if (className == QLatin1String("QStackedWidget") &&
        object->objectName() == QLatin1String("qt_tabwidget_stackedwidget") && object->parent() &&
        object->parent()->objectName() == QLatin1String("SSTab1"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Pane);
    // Null lets Qt fall back to its other factories and built-in interfaces.
    return nullptr;
}
}  // namespace

MainDispLayout::MainDispLayout(QMainWindow &window)
    : QObject(&window),
      m_window(window)
{
    // The function-local static runs the lambda only once per process, so a second window does not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(tabStackFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Menus are built before controls because setCaptions and MainDisp find actions by their
    // object names.
    buildMenus();
    buildControls();
}

QAction *MainDispLayout::action(const char *name) const
{
    // Searches the window's whole child tree by object name and returns null for a name buildMenus
    // did not create.
    return m_window.findChild<QAction *>(QLatin1String(name));
}

void MainDispLayout::buildMenus()
{
    // Actions start with empty text, which setCaptions fills from the message catalogue. The
    // object name is the only key that ties an action to its handler in MainDisp.
    auto add = [](QMenu *menu, const char *name) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_mnuFile = m_window.menuBar()->addMenu(QString());
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(m_mnuFile, "mnuUpload");
    add(m_mnuFile, "mnuDownload");
    m_mnuFile->addSeparator();
    add(m_mnuFile, "mnuSave");
    add(m_mnuFile, "mnuSaveLineJob");
    add(m_mnuFile, "mnuLoad");
    add(m_mnuFile, "mnuCompare");
    add(m_mnuFile, "mnuCsvExport");
    add(m_mnuFile, "mnuCsvImport");
    add(m_mnuFile, "mnuFit");
    add(m_mnuFile, "mnuPicture");
    m_mnuFile->addSeparator();
    add(m_mnuFile, "mnuFilePrint");
    m_mnuFile->addSeparator();
    add(m_mnuFile, "mnuExit");

    m_mnuSet = m_window.menuBar()->addMenu(QString());
    m_mnuSet->setObjectName(QStringLiteral("mnuSet"));
    add(m_mnuSet, "mnuComset");
    // The only checkable action; MainDisp sets its first state from the verify-after-download
    // setting.
    add(m_mnuSet, "mnuVerify")->setCheckable(true);

    m_mnuHelp = m_window.menuBar()->addMenu(QString());
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    add(m_mnuHelp, "mnuHelp2");
    m_mnuHelp->addSeparator();
    add(m_mnuHelp, "mnuVer");
}

void MainDispLayout::placeOnTab(QWidget *widget, int left, int top, int width, int height)
{
    // Only records the design rectangle; layoutTabControls applies it once the page's offset
    // inside the tab widget is known.
    m_tabPlacements.append({widget, Twips::rect(left, top, width, height)});
}

void MainDispLayout::layoutTabControls()
{
    // The design places controls relative to the tab control; the page starts below the tabs.
    const QPoint pageOrigin = m_tabPage->mapTo(m_ssTab1, QPoint(0, 0));
    // Each rectangle is shifted back by the page's origin. With the page at (2, 24) in the tab
    // widget, a control designed at pixel (8, 26) lands at (6, 2) on the page. Null entries are
    // skipped.
    for (const auto &[widget, rect] : std::as_const(m_tabPlacements)) {
        if (widget)
            widget->setGeometry(rect.translated(-pageOrigin));
    }
}

bool MainDispLayout::eventFilter(QObject *watched, QEvent *event)
{
    // A move or resize of the page changes its offset, so every placement is redone. Events pass
    // on unchanged.
    if (watched == m_tabPage && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        layoutTabControls();
    return QObject::eventFilter(watched, event);
}

// Page controls are parented to m_tabPage and placed through placeOnTab. Label6 and Frame4's
// children use Twips::rect directly, because they sit in the tab strip or inside the frame.
void MainDispLayout::buildControls()
{
    auto *central = new QWidget(&m_window);
    // Fixing the central widget's size here, and the window's at the end, keeps the window at
    // design size.
    central->setFixedSize(Twips::px(kClientWidth), Twips::px(kTabHeight));
    m_window.setCentralWidget(central);

    m_ssTab1 = new QTabWidget(central);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_ssTab1->setGeometry(Twips::rect(0, 0, kClientWidth, kTabHeight));
    m_ssTab1->setFocusPolicy(Qt::StrongFocus);
    // Created without a parent; addTab puts it into the tab widget's page stack.
    m_tabPage = new QWidget;
    m_tabPage->setObjectName(QStringLiteral("SSTab1_page0"));
    m_ssTab1->addTab(m_tabPage, QString());
    // From here on the filter keeps the page controls in step with the page's position.
    m_tabPage->installEventFilter(this);

    m_frame1 = new PointTableView(m_tabPage);
    placeOnTab(m_frame1, 120, 390, 3105, 8205);

    m_picture1 = new GraphView(m_tabPage);
    placeOnTab(m_picture1, 3930, 870, 8565, 7635);

    // Index 0 is Upload and 1 is Download, as setCaptions names them. The file buttons follow the
    // same order: Save at 9680, Load at 11100.
    const std::array<int, 2> upDownLeft{3960, 7080};
    const std::array<int, 2> upDownWidth{3090, 2570};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(m_tabPage);
        b->setObjectName(QStringLiteral("Cmd_UpDown_%1").arg(i));
        placeOnTab(b, upDownLeft.at(std::size_t(i)), 480, upDownWidth.at(std::size_t(i)), 375);
        m_cmdUpDown.at(std::size_t(i)) = b;

        auto *f = new QPushButton(m_tabPage);
        f->setObjectName(QStringLiteral("Cmd_File_%1").arg(i));
        placeOnTab(f, i == 0 ? 9680 : 11100, 480, 1400, 375);
        m_cmdFile.at(std::size_t(i)) = f;
    }

    // Label6 sits in the tab strip, right of the single tab.
    m_label6 = new QLabel(m_ssTab1);
    m_label6->setObjectName(QStringLiteral("Label6"));
    m_label6->setGeometry(Twips::rect(10920, 90, 1575, 345));
    m_label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Label i shows kScaleLowX plus i scale steps.
    for (int i = 0; i < 12; ++i) {
        auto *l = new QLabel(
            GraphView::scaleText(GraphView::kScaleLowX + GraphView::kScaleStep * i), m_tabPage);
        l->setObjectName(QStringLiteral("Lbl_Xaxis_%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        // Wider than designed, on the same centre, so "100.0" is not cut by a wider face.
        placeOnTab(l, kXaxisLeft.at(std::size_t(i)) - 150, 8550, 405 + 300, 285);
        m_lblXaxis.at(std::size_t(i)) = l;
    }
    // The thirteenth X label holds the axis title, set by setCaptions, not a value. It sits lower,
    // at the right end.
    m_lblXaxis[12] = new QLabel(m_tabPage);
    m_lblXaxis[12]->setObjectName(QStringLiteral("Lbl_Xaxis_12"));
    placeOnTab(m_lblXaxis[12], 12060, 8790, 615, 285);
    for (int i = 0; i < 13; ++i) {
        auto *l = new QLabel(
            GraphView::scaleText(GraphView::kScaleLowY + GraphView::kScaleStep * i), m_tabPage);
        l->setObjectName(QStringLiteral("Lbl_Yaxis_%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Widened by 150 to the left only, so the right edge stays at 3915 (3270 + 645, as 3420 +
        // 495) where right-aligned text ends.
        placeOnTab(l, 3420 - 150, kYaxisTop.at(std::size_t(i)), 495 + 150, 285);
        m_lblYaxis.at(std::size_t(i)) = l;
    }
    // Index 13 holds the Y axis title, above the top scale label.
    m_lblYaxis[13] = new QLabel(m_tabPage);
    m_lblYaxis[13]->setObjectName(QStringLiteral("Lbl_Yaxis_13"));
    placeOnTab(m_lblYaxis[13], 3300, 510, 615, 285);

    m_frame4 = new QGroupBox(m_tabPage);
    m_frame4->setObjectName(QStringLiteral("Frame4"));
    m_frame4->setAutoFillBackground(true);
    // The designed 1455 plus kCancelRow leaves room for Cancel at 1380 inside the frame.
    placeOnTab(m_frame4, 4350, 2580, 4155, 1455 + kCancelRow);
    m_lblUPmsg = new QLabel(m_frame4);
    m_lblUPmsg->setObjectName(QStringLiteral("Lbl_UPmsg"));
    m_lblUPmsg->setAlignment(Qt::AlignCenter);
    m_lblUPmsg->setGeometry(Twips::rect(180, 240, 3795, 495));
    m_progressBar1 = new QProgressBar(m_frame4);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setRange(0, 50);
    m_progressBar1->setGeometry(Twips::rect(180, 870, 3795, 375));
    m_cmdCancel = new QPushButton(m_frame4);
    m_cmdCancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    m_cmdCancel->setGeometry(Twips::rect(1470, 1380, 1215, 375));
    m_cmdCancel->setFocusPolicy(Qt::NoFocus);  // a held Return must not press it
    // The transfer panel starts hidden; its raise further down keeps it above the graph it
    // overlaps.
    m_frame4->hide();

    m_progressBar2 = new QProgressBar(m_tabPage);
    m_progressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    m_progressBar2->setRange(0, 100);
    placeOnTab(m_progressBar2, 4590, 4140, 3675, 375);
    m_progressBar2->hide();

    m_textReadmsg3 = new QLabel(m_tabPage);
    m_textReadmsg3->setObjectName(QStringLiteral("Text_readmsg3"));
    m_textReadmsg3->setAlignment(Qt::AlignCenter);
    m_textReadmsg3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_textReadmsg3->setAutoFillBackground(true);
    m_textReadmsg3->setStyleSheet(
        QStringLiteral("QLabel { background: white; color: #c00000; font-weight: bold; }"));
    placeOnTab(m_textReadmsg3, 750, 4020, 11535, 480);
    m_textReadmsg3->hide();

    m_picture2 = new QLabel(m_tabPage);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setScaledContents(true);
    placeOnTab(m_picture2, 2040, 1800, 3495, 1125);
    m_picture2->hide();

    buildStatusBar();

    // Raised in this order, so the transfer panel, file progress bar and key notice draw over the
    // table and graph. Where they overlap, the later one is on top.
    m_frame4->raise();
    m_progressBar2->raise();
    m_textReadmsg3->raise();
    // Tab order is chained once every control exists. Placement follows, then adjustSize and
    // setFixedSize freeze the window at the size the central widget and status bar ask for.
    chainTabOrder();
    layoutTabControls();
    m_window.adjustSize();
    m_window.setFixedSize(m_window.sizeHint());
}

void MainDispLayout::chainTabOrder()
{
    // As the screen reads: the tab, the four commands left to right, the table row by row, then
    // the graph.
    QWidget *previous = m_ssTab1;
    for (QWidget *next :
         {static_cast<QWidget *>(m_cmdUpDown[0]), static_cast<QWidget *>(m_cmdUpDown[1]),
          static_cast<QWidget *>(m_cmdFile[0]), static_cast<QWidget *>(m_cmdFile[1])}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // The table view chains its own cells after the last file button and returns the last of them,
    // so the graph comes after the final cell.
    QWidget::setTabOrder(m_frame1->chainTabOrderAfter(previous), m_picture1);
}

void MainDispLayout::buildStatusBar()
{
    auto *status = new QStatusBar(&m_window);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(Twips::px(kStatusHeight));
    m_window.setStatusBar(status);
    // With stretch 1, 3, 3 out of 7, the first panel gets about one seventh of the width and each
    // other panel three sevenths.
    const std::array<int, 3> stretch{1, 3, 3};
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(status);
        panel->setObjectName(QStringLiteral("StatusBar1_panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(panel, stretch.at(std::size_t(i)));
        m_statusPanels.at(std::size_t(i)) = panel;
    }
    // The error notice lies over the status bar's right part, as designed.
    m_textReadmsg2 = new QLabel(status);
    m_textReadmsg2->setObjectName(QStringLiteral("Text_readmsg2"));
    m_textReadmsg2->setAlignment(Qt::AlignCenter);
    m_textReadmsg2->setStyleSheet(
        QStringLiteral("QLabel { background: white; color: #c00000; border: 1px solid gray; }"));
    // The top, 9210 minus kTabHeight, puts the notice 45 below the status bar's top because the
    // design measured from the client area. As a child outside the bar's layout, it is not
    // rearranged by the bar.
    m_textReadmsg2->setGeometry(Twips::px(8880), Twips::px(9210 - kTabHeight), Twips::px(3015),
                                Twips::px(300));
    m_textReadmsg2->hide();
    // Heard, not seen: the status panels already show what a transfer did.
    m_spokenLine = new SpokenLine(status);
    m_spokenLine->setGeometry(0, 0, 0, 0);
}

void MainDispLayout::setCaptions()
{
    // Each text is looked up again on every call, so calling setCaptions again refreshes all
    // captions.
    const auto t = [](MessageId id) { return MessageCatalogue::text(id); };
    m_window.setWindowTitle(t(MessageId::Title));
    m_mnuFile->setTitle(t(MessageId::MenuFile));
    action("mnuUpload")->setText(t(MessageId::MenuUpload));
    action("mnuDownload")->setText(t(MessageId::MenuDownload));
    action("mnuSave")->setText(t(MessageId::MenuSave));
    action("mnuSaveLineJob")->setText(t(MessageId::MenuSaveLineJob));
    action("mnuLoad")->setText(t(MessageId::MenuLoad));
    action("mnuFilePrint")->setText(t(MessageId::MenuPrint));
    action("mnuExit")->setText(t(MessageId::MenuExit));
    m_mnuSet->setTitle(t(MessageId::MenuSetting));
    action("mnuComset")->setText(t(MessageId::MenuPortSetting));
    action("mnuVerify")->setText(t(MessageId::MenuVerify));
    action("mnuCompare")->setText(t(MessageId::MenuCompare));
    action("mnuCsvExport")->setText(t(CsvCommands::kMsgExportMenu));
    action("mnuCsvImport")->setText(t(CsvCommands::kMsgImportMenu));
    action("mnuPicture")->setText(t(PictureCommand::kMsgMenu));
    action("mnuFit")->setText(t(MessageId::MenuFit));
    m_mnuHelp->setTitle(t(MessageId::MenuHelp));
    action("mnuHelp2")->setText(t(MessageId::MenuHelpContents));
    action("mnuVer")->setText(t(MessageId::MenuVersion));
    m_textReadmsg2->setText(t(MessageId::CommError));
    // The message box line break shows as a line break in the notice too.
    m_textReadmsg3->setText(QString(t(MessageId::KeysInOperation))
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_ssTab1->setTabText(0, t(MessageId::MainTab));
    m_frame1->setHeaders(t(MessageId::InputAxis), t(MessageId::OutputAxis));
    m_cmdUpDown[0]->setText(t(MessageId::ButtonUpload));
    m_cmdUpDown[1]->setText(t(MessageId::ButtonDownload));
    m_cmdFile[0]->setText(t(MessageId::ButtonSave));
    m_cmdFile[1]->setText(t(MessageId::ButtonLoad));
    m_cmdCancel->setText(t(MessageId::Cancel));
    m_lblXaxis[12]->setText(t(GraphView::kMsgInputTitle));
    m_lblYaxis[13]->setText(t(GraphView::kMsgOutputTitle));
    m_progressBar1->setAccessibleName(t(MessageId::TransferProgress));
    m_progressBar2->setAccessibleName(t(MessageId::FileProgress));
    // Paired by index with the three status panels. The at() calls throw if the two arrays ever
    // differ in length.
    const std::array<MessageId, 3> panelTitles{MessageId::ExchangePanel, MessageId::Port,
                                               MessageId::RecordPanel};
    for (std::size_t i = 0; i < m_statusPanels.size(); ++i)
        TitledLabelAccessible::setTitle(m_statusPanels.at(i), t(panelTitles.at(i)));
    // Named after its title: a braille display shows "File(F) popup menu" before the item. Orca
    // speaks only the item, naming no Qt menu (none has the role it says "menu" for).
    for (QMenu *menu : {m_mnuFile, m_mnuSet, m_mnuHelp})
        menu->setAccessibleName(menu->menuAction()->iconText());
}

#include "app/MainDisp.h"

#include "session/CommObject.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "display/PictureCommand.h"
#include "display/FitCommand.h"
#include "model/FitMessages.h"
#include "files/CompareDialog.h"
#include "files/CsvCommands.h"
#include "platform/DataFolder.h"
#include "platform/FileDialogs.h"
#include "platform/InstallPaths.h"
#include "files/FileCommands.h"
#include "model/DataFile.h"
#include "platform/PortSetting.h"
#include "port/SubDisp_comm.h"
#include "print/PrintCommand.h"
#include "platform/Beeper.h"
#include "app/HelpWindow.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "app/SubDisp_About.h"
#include "app/TableEditCommands.h"
#include "app/RecordCommands.h"
#include "display/PointTableHistory.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QShortcut>
#include <QTabWidget>
#include <QWindow>

namespace {
constexpr int kClientWidth = 12945;
constexpr int kTabHeight = 9165;
constexpr int kStatusHeight = 375;

constexpr std::array<int, 12> kXaxisLeft{4380, 5130, 5850,  6540,  7260,  7950,
                                         8670, 9390, 10110, 10830, 11550, 12270};
constexpr std::array<int, 13> kYaxisTop{8490, 7770, 7140, 6510, 5880, 5250, 4620,
                                        3990, 3360, 2700, 2070, 1440, 810};

constexpr std::chrono::milliseconds kTimer3Interval{3000};
// About two screen frames: a transfer's steps still look smooth.
constexpr std::chrono::milliseconds kViewRefresh{30};
// Frame4 grows by a row for the Cancel button.
constexpr int kCancelRow = 480;
}  // namespace

MainDisp::MainDisp(Services &services, ConverterSession::CommFactory makeComm,
                   QString &portText, const QString &programFolder, QWidget *parent)
    : QMainWindow(parent),
      m_services(services),
      m_portText(portText),
      m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("MainDisp"));
    // The design's captions were measured for an 8-point face.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    buildMenus();
    buildControls();

    // Load handling: the communication object and command numbers come with the session.
    m_session = new ConverterSession(std::move(makeComm), this);
    m_session->setPortText(m_portText);
    connectSession();
    // Cells and graph are drawn here only, once per change of the table.
    connect(&m_points, &PointTableModel::changed, this, [this] {
        SelectDispItem();
        Lineart();
    });
    m_viewRefresh.setSingleShot(true);
    m_viewRefresh.setInterval(kViewRefresh);
    connect(&m_viewRefresh, &QTimer::timeout, this, &MainDisp::flushView);
    m_timer3.setInterval(kTimer3Interval);
    connect(&m_timer3, &QTimer::timeout, this, [this] {
        setKeyNoticeVisible(false);
        m_timer3.stop();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainDisp::Cmd_Cancel_Click);
    m_files = std::make_unique<FileCommands>(*this, m_services);
    m_csv = std::make_unique<CsvCommands>(*this, m_services);
    m_picture = std::make_unique<PictureCommand>(m_services, this);
    connect(action("mnuCsvExport"), &QAction::triggered, this, [this] { m_csv->exportCsv(); });
    connect(action("mnuCsvImport"), &QAction::triggered, this, [this] { m_csv->importCsv(); });
    connect(action("mnuPicture"), &QAction::triggered, this, [this] {
        m_picture->exportPicture(m_points.table(), DataFolder::locate(m_programFolder));
    });
    m_print = new PrintCommand(*this, m_services, this);
    connect(action("mnuSave"), &QAction::triggered, this, [this] { m_files->mnuSave_Click(); });
    connect(action("mnuLoad"), &QAction::triggered, this, [this] { m_files->mnuLoad_Click(); });
    connect(action("mnuFilePrint"), &QAction::triggered, this,
            [this] { m_print->mnuFilePrint_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(m_cmdFile.at(std::size_t(i)), &QPushButton::clicked, this,
                [this, i] { m_files->Cmd_File_Click(i); });
    const bool english = MessageCatalogue::text(41) == QLatin1String("Main display");
    // Beside the program in a build, in the shared data folder once installed.
    m_helpFilePath = InstallPaths::helpFile(m_programFolder, english);
    setCaptions();
    buildTableEditor();
    m_records = new RecordCommands(*this, m_services, this);
}

MainDisp::~MainDisp()
{
    // The undo stack announces its clearing while it goes; the editor that listens reads the
    // session and the table, so both go first, while the rest of the window still stands.
    delete std::exchange(m_editor, nullptr);
    delete std::exchange(m_history, nullptr);
}

void MainDisp::buildTableEditor()
{
    m_history = new PointTableHistory(m_points, this);
    m_editor = new TableEditCommands(m_points, *m_frame1, *m_history, m_editing, *m_session,
                                     m_services, m_picture1, this);
    menuBar()->insertMenu(m_mnuSet->menuAction(), m_editor->menu());
    // The cells come after the window's own Tab stops.
    m_frame1->chainTabOrderAfter(m_cmdFile[1]);
}

void MainDisp::replaceTable(const PointTable &table, const QString &stepName)
{
    m_history->replaceTable(table, stepName);
}

QAction *MainDisp::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name));
}

void MainDisp::buildMenus()
{
    auto add = [this](QMenu *menu, const char *name) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_mnuFile = menuBar()->addMenu(QString());
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    connect(add(m_mnuFile, "mnuUpload"), &QAction::triggered, this, &MainDisp::mnuUpload_Click);
    connect(add(m_mnuFile, "mnuDownload"), &QAction::triggered, this, &MainDisp::mnuDownload_Click);
    m_mnuFile->addSeparator();
    add(m_mnuFile, "mnuSave");
    add(m_mnuFile, "mnuLoad");
    connect(add(m_mnuFile, "mnuCompare"), &QAction::triggered, this, &MainDisp::mnuCompare_Click);
    add(m_mnuFile, "mnuCsvExport");
    add(m_mnuFile, "mnuCsvImport");
    connect(add(m_mnuFile, "mnuFit"), &QAction::triggered, this, &MainDisp::mnuFit_Click);
    add(m_mnuFile, "mnuPicture");
    m_mnuFile->addSeparator();
    add(m_mnuFile, "mnuFilePrint");
    m_mnuFile->addSeparator();
    connect(add(m_mnuFile, "mnuExit"), &QAction::triggered, this, &MainDisp::mnuExit_Click);

    m_mnuSet = menuBar()->addMenu(QString());
    m_mnuSet->setObjectName(QStringLiteral("mnuSet"));
    connect(add(m_mnuSet, "mnuComset"), &QAction::triggered, this, &MainDisp::mnuComset_Click);
    QAction *verify = add(m_mnuSet, "mnuVerify");
    verify->setCheckable(true);
    connect(verify, &QAction::triggered, this, &MainDisp::mnuVerify_Click);

    m_mnuHelp = menuBar()->addMenu(QString());
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    connect(add(m_mnuHelp, "mnuHelp2"), &QAction::triggered, this, &MainDisp::mnuHelp2_Click);
    m_mnuHelp->addSeparator();
    connect(add(m_mnuHelp, "mnuVer"), &QAction::triggered, this, &MainDisp::mnuVer_Click);
}

void MainDisp::placeOnTab(QWidget *widget, int left, int top, int width, int height)
{
    m_tabPlacements.append({widget, Twips::rect(left, top, width, height)});
}

void MainDisp::layoutTabControls()
{
    // The design places controls relative to the tab control; the page starts below the tabs.
    const QPoint pageOrigin = m_tabPage->mapTo(m_ssTab1, QPoint(0, 0));
    for (const auto &[widget, rect] : std::as_const(m_tabPlacements)) {
        if (widget)
            widget->setGeometry(rect.translated(-pageOrigin));
    }
}

bool MainDisp::eventFilter(QObject *watched, QEvent *event)
{
    // A close request while message 95 is open is not an answer to it.
    if (m_closeAsking && event->type() == QEvent::Close && watched == windowHandle()) {
        event->ignore();
        return true;
    }
    if (watched == m_tabPage && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        layoutTabControls();
    return QMainWindow::eventFilter(watched, event);
}

void MainDisp::buildControls()
{
    auto *central = new QWidget(this);
    central->setFixedSize(Twips::px(kClientWidth), Twips::px(kTabHeight));
    setCentralWidget(central);

    m_ssTab1 = new QTabWidget(central);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_ssTab1->setGeometry(Twips::rect(0, 0, kClientWidth, kTabHeight));
    m_ssTab1->setFocusPolicy(Qt::StrongFocus);
    m_tabPage = new QWidget;
    m_tabPage->setObjectName(QStringLiteral("SSTab1_page0"));
    m_ssTab1->addTab(m_tabPage, QString());
    m_tabPage->installEventFilter(this);

    m_frame1 = new PointTableView(m_tabPage);
    placeOnTab(m_frame1, 120, 390, 3105, 8205);

    m_picture1 = new GraphView(m_tabPage);
    placeOnTab(m_picture1, 3930, 870, 8565, 7635);

    const std::array<int, 2> upDownLeft{3960, 7080};
    const std::array<int, 2> upDownWidth{3090, 2570};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(m_tabPage);
        b->setObjectName(QStringLiteral("Cmd_UpDown_%1").arg(i));
        placeOnTab(b, upDownLeft.at(std::size_t(i)), 480, upDownWidth.at(std::size_t(i)), 375);
        connect(b, &QPushButton::clicked, this, [this, i] { Cmd_UpDown_Click(i); });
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

    for (int i = 0; i < 12; ++i) {
        auto *l = new QLabel(
            GraphView::scaleText(GraphView::kScaleLowX + GraphView::kScaleStep * i), m_tabPage);
        l->setObjectName(QStringLiteral("Lbl_Xaxis_%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        // Wider than designed, on the same centre, so "100.0" is not cut by a wider face.
        placeOnTab(l, kXaxisLeft.at(std::size_t(i)) - 150, 8550, 405 + 300, 285);
        m_lblXaxis.at(std::size_t(i)) = l;
    }
    m_lblXaxis[12] = new QLabel(m_tabPage);
    m_lblXaxis[12]->setObjectName(QStringLiteral("Lbl_Xaxis_12"));
    placeOnTab(m_lblXaxis[12], 12060, 8790, 615, 285);
    for (int i = 0; i < 13; ++i) {
        auto *l = new QLabel(
            GraphView::scaleText(GraphView::kScaleLowY + GraphView::kScaleStep * i), m_tabPage);
        l->setObjectName(QStringLiteral("Lbl_Yaxis_%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        placeOnTab(l, 3420 - 150, kYaxisTop.at(std::size_t(i)), 495 + 150, 285);
        m_lblYaxis.at(std::size_t(i)) = l;
    }
    m_lblYaxis[13] = new QLabel(m_tabPage);
    m_lblYaxis[13]->setObjectName(QStringLiteral("Lbl_Yaxis_13"));
    placeOnTab(m_lblYaxis[13], 3300, 510, 615, 285);

    m_frame4 = new QGroupBox(m_tabPage);
    m_frame4->setObjectName(QStringLiteral("Frame4"));
    m_frame4->setAutoFillBackground(true);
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
    connect(m_cmdCancel, &QPushButton::clicked, this, &MainDisp::Cmd_Cancel_Click);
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

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(Twips::px(kStatusHeight));
    setStatusBar(status);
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
    m_textReadmsg2->setGeometry(Twips::px(8880), Twips::px(9210 - kTabHeight), Twips::px(3015),
                                Twips::px(300));
    m_textReadmsg2->hide();

    m_frame4->raise();
    m_progressBar2->raise();
    m_textReadmsg3->raise();
    layoutTabControls();
    adjustSize();
    setFixedSize(sizeHint());
}

void MainDisp::setCaptions()
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    setWindowTitle(t(1));
    m_mnuFile->setTitle(t(3));
    action("mnuUpload")->setText(t(4));
    action("mnuDownload")->setText(t(5));
    action("mnuSave")->setText(t(6));
    action("mnuLoad")->setText(t(7));
    action("mnuFilePrint")->setText(t(33));
    action("mnuExit")->setText(t(8));
    m_mnuSet->setTitle(t(13));
    action("mnuComset")->setText(t(14));
    action("mnuVerify")->setText(t(920));
    action("mnuVerify")->setChecked(verifyAfterDownload());
    action("mnuCompare")->setText(t(921));
    action("mnuCsvExport")->setText(t(CsvCommands::kMsgExportMenu));
    action("mnuCsvImport")->setText(t(CsvCommands::kMsgImportMenu));
    action("mnuPicture")->setText(t(PictureCommand::kMsgMenu));
    action("mnuFit")->setText(t(FitMessages::kMsgMenu));
    m_mnuHelp->setTitle(t(15));
    action("mnuHelp2")->setText(t(16));
    action("mnuVer")->setText(t(17));
    m_textReadmsg2->setText(t(451));
    // The message box line break shows as a line break in the notice too.
    m_textReadmsg3->setText(QString(t(452)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_ssTab1->setTabText(0, t(41));
    m_frame1->setHeaders(t(360), t(361));
    m_cmdUpDown[0]->setText(t(9));
    m_cmdUpDown[1]->setText(t(10));
    m_cmdFile[0]->setText(t(11));
    m_cmdFile[1]->setText(t(12));
    m_cmdCancel->setText(t(30));
    m_lblXaxis[12]->setText(t(GraphView::kMsgInputTitle));
    m_lblYaxis[13]->setText(t(GraphView::kMsgOutputTitle));
}

void MainDisp::mnuUpload_Click() { bulkCommand(true); }

void MainDisp::mnuDownload_Click() { bulkCommand(false); }

void MainDisp::bulkCommand(bool upload)
{
    // The command set is disabled while the session works; this only guards a stray call.
    if (m_session->busy())
        return;
    const QString title = MessageCatalogue::text(1);
    if (!m_services.prompter->askYesNo(title, MessageCatalogue::text(upload ? 511 : 512),
                                       Prompter::Icon::Question)) {
        m_services.beeper->beep();
        focusMainTab();
        return;
    }
    if (!upload && !m_records->beforeDownload()) {
        focusMainTab();
        return;
    }
    setCommandSetEnabled(false);
    if (upload)
        m_services.beeper->beep();
    // The notice tells about the last transfer; a new one starts with a clean slate.
    setCommErrorVisible(false);
    m_session->setPortText(m_portText);
    m_records->startBulk(upload ? JobReport::Job::Upload : JobReport::Job::Download,
                         m_points.table(), verifyAfterDownload());
}

void MainDisp::connectSession()
{
    ConverterSession *s = m_session;
    connect(s, &ConverterSession::statusPanel, this, &MainDisp::setStatusPanel);
    connect(s, &ConverterSession::commError, this, [this] { setCommErrorVisible(true); });
    connect(s, &ConverterSession::connectionChecked, this, &MainDisp::onConnectionChecked);
    connect(s, &ConverterSession::bulkRefused, this, &MainDisp::onBulkRefused);
    connect(s, &ConverterSession::keysInOperation, this, &MainDisp::onKeysInOperation);
    connect(s, &ConverterSession::transferStarted, this, [this](qint16 job) {
        showTransferFrame(MessageCatalogue::text(job == ConverterSession::WriteJob ? 501 : 502));
    });
    connect(s, &ConverterSession::progressStarted, this, [this] { showProgress1(0); });
    connect(s, &ConverterSession::progress, this, &MainDisp::setProgress1);
    connect(s, &ConverterSession::verifyStarted, this, [this] {
        m_lblUPmsg->setText(MessageCatalogue::text(922));
        setProgress1(0);
    });
    connect(s, &ConverterSession::jobFinished, this, &MainDisp::onJobFinished);
    connect(s, &ConverterSession::activityChanged, this, &MainDisp::onActivityChanged);
}

void MainDisp::onConnectionChecked()
{
    flushView();
    if (!m_session->OnlineFlag())
        enableMnuFile();
    // An offline start shows no box; the second panel names the device that did not open.
    m_statusPanels[1]->setText(QString(portDetail()).replace(QStringLiteral("\r\n"),
                                                             QStringLiteral(" ")));
    Read_data2();
    setCommandSetEnabled(true);
}

void MainDisp::onBulkRefused(ConverterSession::Refusal why)
{
    flushView();
    const QString title = MessageCatalogue::text(1);
    if (why == ConverterSession::Refusal::WrongModel) {
        m_services.prompter->notify(title, MessageCatalogue::text(279), Prompter::Icon::None);
    } else {
        QString text =
            MessageCatalogue::text(451) + QStringLiteral("\r\n") + MessageCatalogue::text(270);
        const QString detail = portDetail();
        if (!detail.isEmpty())
            text += QStringLiteral("\r\n\r\n") + detail;
        m_services.prompter->notify(title, text, Prompter::Icon::None);
    }
    focusMainTab();
    setCommandSetEnabled(true);
}

QString MainDisp::portDetail() const
{
    const QString device = m_session->lastDevice();
    const QString why = m_session->lastPortError();
    if (device.isEmpty() || why.isEmpty())
        return {};
    QString detail = MessageCatalogue::text(982).arg(device, why);
    if (why.contains(QLatin1String("ermission")))
        detail += QStringLiteral("\r\n") + MessageCatalogue::text(983);
    return detail;
}

void MainDisp::onKeysInOperation()
{
    flushView();
    m_timer3.start();
    setKeyNoticeVisible(true);
    m_services.beeper->beep();
}

void MainDisp::onJobFinished(const JobReport &finished)
{
    const std::optional<JobReport> shown = m_records->jobFinished(finished);
    if (!shown)
        return;  // the as-found read of a download, which now follows
    const JobReport &report = *shown;
    // What an upload read goes into the table here, before the table editor (connected after
    // this) records the upload as one undo step.
    if (report.job == JobReport::Job::Upload && report.reachedItems())
        m_points.applyUpload(report.values);
    flushView();
    const QString title = MessageCatalogue::text(1);
    switch (report.end) {
    case JobReport::End::KeysAtProbe:
        setCommandSetEnabled(true);
        return;
    case JobReport::End::KeysDuringWrite:
        m_services.prompter->notify(title, MessageCatalogue::text(292), Prompter::Icon::None);
        hideTransferFrame();
        setCommandSetEnabled(true);
        break;
    case JobReport::End::Ended:
        return;
    default:
        hideProgress1();
        hideTransferFrame();
        setStatusPanel(QString());
        setCommandSetEnabled(true);
        focusMainTab();
        break;
    }
    if (report.job == JobReport::Job::ReadBack) {
        showCompare(report);
        return;
    }
    // A partial or failed job must not look like a good one; a verified download also says
    // which values came back different, in the same message.
    QStringList parts;
    if (!report.fullySucceeded())
        parts << reportText(report);
    if (report.verified && report.end == JobReport::End::Completed) {
        // Against what was sent: a value read back that is not the value written.
        const QList<int> differences = report.differences(report.written);
        if (!differences.isEmpty()) {
            parts << verifyText(report, report.written);
            m_points.markDifferences(differences);
        }
    }
    if (!parts.isEmpty())
        m_services.prompter->notify(title, parts.join(QStringLiteral("\n\n")),
                                    Prompter::Icon::Exclamation);
}

void MainDisp::showCompare(const JobReport &report)
{
    if (!m_compareFile)
        return;
    const auto [name, file] = *std::exchange(m_compareFile, std::nullopt);
    if (report.end != JobReport::End::Completed && report.end != JobReport::End::Cancelled)
        return;
    if (m_compareWindow)
        m_compareWindow->close();
    QStringList notRead;
    for (const JobReport::Part &part : report.parts())
        for (const QString &span : part.spans)
            notRead << QStringLiteral("  ") + span;
    auto *dialog = new CompareDialog(name, file, report.values, notRead, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_compareWindow = dialog;
    dialog->show();
}

void MainDisp::mnuCompare_Click()
{
    if (m_session->busy())
        return;
    m_services.beeper->beep();
    const QString chosen = m_services.fileDialogs
                               ? m_services.fileDialogs->getOpenFileName(
                                     DataFolder::locate(m_programFolder))
                               : QString();
    if (chosen.isEmpty()) {
        focusMainTab();
        return;
    }
    const QString path =
        QFileInfo::exists(chosen) ? chosen : DataFile::withDefaultExtension(chosen);
    // The file first: a bad one is refused before anything goes to the converter.
    const DataFile::ReadResult read = DataFile::read(path);
    if (!read.ok()) {
        m_services.prompter->notify(MessageCatalogue::text(1),
                                    MessageCatalogue::text(FileCommands::kMsgLoadFailed) +
                                        QStringLiteral("\r\n") +
                                        FileCommands::reasonText(read.failure, read.item,
                                                                 read.field),
                                    Prompter::Icon::Exclamation);
        focusMainTab();
        return;
    }
    m_compareFile = std::make_pair(QFileInfo(path).fileName(), read.table);
    m_records->compareStarting(path, read.table);
    setCommandSetEnabled(false);
    setCommErrorVisible(false);
    m_session->setPortText(m_portText);
    m_session->startBulk(JobReport::Job::ReadBack);
}

void MainDisp::mnuFit_Click()
{
    if (m_session->busy())
        return;
    if (!m_fit) {
        m_fit = new FitCommand(m_services, this);
        // As a file load: cells and graph follow the table, the label names the CSV.
        connect(m_fit, &FitCommand::applied, this,
                [this](const PointTable &table, const QString &fileName, double worst,
                       const QString &path) {
                    setLabel6(fileName);
                    m_records->tableFromFit(table, path, worst);
                    m_history->replaceTable(
                        table,
                        MessageCatalogue::text(TableEditCommands::kMsgStepFit).arg(fileName));
                });
        connect(m_fit, &FitCommand::finished, this, &MainDisp::focusMainTab);
    }
    m_fit->start(DataFolder::locate(m_programFolder));
}

bool MainDisp::verifyAfterDownload() const
{
    return m_services.settings->value(QStringLiteral("VerifyAfterDownload")) !=
           QLatin1String("0");
}

void MainDisp::mnuVerify_Click(bool checked)
{
    m_services.settings->setValue(QStringLiteral("VerifyAfterDownload"),
                                  checked ? QStringLiteral("1") : QStringLiteral("0"));
}

QString MainDisp::verifyText(const JobReport &report, const PointTable &expected)
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    QStringList lines{t(923)};
    for (int item : report.differences(expected)) {
        const QString name = PointTable::itemName(item);
        // Only values read back differ; one not read is told with the items not read back.
        const qint16 read = report.values.at(std::size_t(item)).value_or(0);
        lines << QStringLiteral("  ") + name + QStringLiteral(": ") +
                     t(924).arg(expected.FormatPointValue(item), PointTable::formatValue(read));
    }
    return lines.join(QLatin1Char('\n'));
}

void MainDisp::onActivityChanged()
{
    // The start-up check locks the commands like every other talk with the converter.
    if (m_session->activity() == ConverterSession::Activity::ConnectionCheck)
        setCommandSetEnabled(false);
    m_cmdCancel->setEnabled(m_session->busy());
}

void MainDisp::Cmd_Cancel_Click()
{
    if (!m_session->busy())
        return;
    m_cmdCancel->setEnabled(false);
    m_session->cancel();
}

QString MainDisp::reportText(const JobReport &report)
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    const bool upload = report.job != JobReport::Job::Download;
    QStringList lines;
    if (report.end == JobReport::End::Cancelled)
        lines << t(917);
    // Written counts only what the converter acknowledged or the read-back showed it holds.
    lines << t(upload ? 901 : 902).arg(report.doneCount());
    // Each group under its heading, neighbouring items with the same reason on one line:
    // "Not confirmed:" / "  X9: no valid reply".
    for (const JobReport::Part &part : report.parts()) {
        if (!part.heading.isEmpty())
            lines << part.heading;
        for (const QString &span : part.spans)
            lines << QStringLiteral("  ") + span;
        if (part.group == JobReport::Group::NotRead && upload)
            lines << t(918);
    }
    // A read-back that did not run to its end says how far it got.
    if (report.verified && report.end != JobReport::End::Completed &&
        report.readBackCount() < PointTable::kLastItem)
        lines << t(984).arg(report.readBackCount());
    return lines.join(QLatin1Char('\n'));
}

void MainDisp::Cmd_UpDown_Click(int index)
{
    if (index == 0)
        mnuUpload_Click();
    else
        mnuDownload_Click();
}

void MainDisp::mnuComset_Click()
{
    m_portText = PortSetting::read(*m_services.settings);
    m_services.beeper->beep();
    SubDisp_comm dialog(*m_services.beeper, *m_services.settings, m_portText, this);
    dialog.selectEntry(PortSetting::listIndexFor(m_portText));
    dialog.exec();
}

void MainDisp::mnuHelp2_Click()
{
    if (!QFileInfo::exists(m_helpFilePath)) {
        m_services.prompter->notify(MessageCatalogue::text(1),
                                    MessageCatalogue::text(900) + QLatin1Char('\n') +
                                        QDir::toNativeSeparators(m_helpFilePath),
                                    Prompter::Icon::Exclamation);
        return;
    }
    auto *help = new HelpWindow(m_helpFilePath, this);
    help->show();
}

void MainDisp::mnuVer_Click()
{
    m_services.beeper->beep();
    SubDisp_About dialog(*m_services.beeper, this);
    dialog.exec();
}

void MainDisp::mnuExit_Click() { close(); }

void MainDisp::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    // A second request while the question is open is not an answer to it.
    if (m_closeAsking) {
        event->ignore();
        return;
    }
    setStatusPanel(QString());
    m_closeAsking = true;
    // Inside its own close a widget takes any further close as accepted, so a window manager's
    // close would destroy the window under the question: the window's handle refuses those
    // until the answer (eventFilter).
    const QPointer<QWindow> handle = windowHandle();
    if (handle)
        handle->installEventFilter(this);
    const bool yes = m_services.prompter->askYesNo(
        MessageCatalogue::text(1), MessageCatalogue::text(95), Prompter::Icon::Question);
    if (handle)
        handle->removeEventFilter(this);
    m_closeAsking = false;
    if (yes) {
        m_ended = true;
        m_timer3.stop();
        m_session->shutdown();
        event->accept();
        Q_EMIT programEnded();
        return;
    }
    m_services.beeper->beep();
    m_session->closeRefused();
    // mnuFile holds the transfer commands: while the session works it stays as it is.
    if (!m_session->OnlineFlag() && !m_session->busy())
        enableMnuFile();
    event->ignore();
}

void MainDisp::setLabel6(const QString &fileTitle) { m_label6->setText(fileTitle); }

void MainDisp::loadedFrom(const QString &path, const PointTable &table)
{
    m_records->tableFromFile(path, table);
}

void MainDisp::showProgressBar2(int maximum)
{
    m_progressBar2->setMaximum(maximum);
    m_progressBar2->setValue(0);
    m_progressBar2->show();
}

void MainDisp::setProgressBar2(int value) { m_progressBar2->setValue(value); }

void MainDisp::hideProgressBar2() { m_progressBar2->hide(); }

void MainDisp::setPicture2(const QImage &image)
{
    m_picture2->setPixmap(QPixmap::fromImage(image));
}

void MainDisp::setStatusPanel(const QString &text)
{
    if (m_session->busy()) {
        m_pendingStatus = text;
        if (!m_viewRefresh.isActive())
            m_viewRefresh.start();
        return;
    }
    m_statusPanels[0]->setText(text);
}

void MainDisp::flushView()
{
    m_viewRefresh.stop();
    if (m_pendingStatus)
        m_statusPanels[0]->setText(*std::exchange(m_pendingStatus, std::nullopt));
    if (m_pendingProgress)
        m_progressBar1->setValue(*std::exchange(m_pendingProgress, std::nullopt));
}

void MainDisp::setCommandSetEnabled(bool enabled)
{
    m_cmdUpDown[0]->setEnabled(enabled);
    m_cmdFile[0]->setEnabled(enabled);
    m_cmdUpDown[1]->setEnabled(enabled);
    m_cmdFile[1]->setEnabled(enabled);
    m_mnuFile->menuAction()->setEnabled(enabled);
    m_mnuSet->menuAction()->setEnabled(enabled);
}

void MainDisp::enableMnuFile() { m_mnuFile->menuAction()->setEnabled(true); }

void MainDisp::showTransferFrame(const QString &caption)
{
    m_lblUPmsg->setText(caption);
    m_lblUPmsg->show();
    m_frame4->show();
}

void MainDisp::hideTransferFrame()
{
    m_frame4->hide();
    m_lblUPmsg->hide();
}

void MainDisp::showProgress1(int value)
{
    m_pendingProgress.reset();
    m_progressBar1->show();
    m_progressBar1->setValue(value);
}

void MainDisp::setProgress1(int value)
{
    m_pendingProgress = value;
    if (!m_viewRefresh.isActive())
        m_viewRefresh.start();
}

void MainDisp::hideProgress1()
{
    flushView();
    m_progressBar1->hide();
}

void MainDisp::setCommErrorVisible(bool visible) { m_textReadmsg2->setVisible(visible); }

void MainDisp::setKeyNoticeVisible(bool visible) { m_textReadmsg3->setVisible(visible); }

void MainDisp::SelectDispItem() { m_frame1->showModel(m_points); }

void MainDisp::Read_data2()
{
    m_points.load(PointTable());
    Read_data3();
}

void MainDisp::Read_data3()
{
    // The cells already show the table: they are drawn when the model says it changed.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        m_progressBar2->setValue(k);
}

void MainDisp::Lineart() { m_picture1->setPoints(m_points.table()); }

void MainDisp::focusMainTab() { m_ssTab1->setFocus(); }

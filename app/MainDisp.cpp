#include "app/MainDisp.h"

#include "app/RecordCommands.h"
#include "commands/LineJobCommand.h"

#include "app/SubDisp_About.h"
#include "commands/BulkCommand.h"
#include "commands/ClosingCommand.h"
#include "commands/CompareCommand.h"
#include "commands/CsvCommands.h"
#include "commands/FileCommands.h"
#include "commands/FitCommand.h"
#include "commands/HelpCommand.h"
#include "commands/LineJobCommand.h"
#include "commands/PictureCommand.h"
#include "commands/PointTableHistory.h"
#include "commands/PrintCommand.h"
#include "commands/TableEditCommands.h"
#include "display/GraphView.h"
#include "display/PointTableView.h"
#include "platform/Beeper.h"
#include "platform/DataFolder.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/gui/SpokenLine.h"
#include "port/SubDisp_comm.h"
#include "session/JobEngine.h"
#include "texts/ReportText.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QWindow>

MainDisp::MainDisp(Services &services, ConverterSession::CommFactory makeComm, QString &portText,
                   const QString &programFolder, QWidget *parent)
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
    m_layout = new MainDispLayout(*this);

    // Load handling: the communication object and command numbers come with the session.
    m_session = new ConverterSession(std::move(makeComm), this);
    m_session->setPortName(m_portText);
    m_engine = new JobEngine(*m_session, this);
    m_presenter = new SessionPresenter(*m_layout, *m_session, m_services, this);
    m_bulk = std::make_unique<BulkCommand>(*m_session, m_points, *this, m_services);
    m_compare = std::make_unique<CompareCommand>(*m_session, *this, m_services);
    m_closing = std::make_unique<ClosingCommand>(*m_engine, *this, m_services);
    connect(m_session, &ConverterSession::connectionChecked, this, &MainDisp::onConnectionChecked);
    connect(m_session, &ConverterSession::bulkRefused, this, &MainDisp::onBulkRefused);
    connect(m_engine, &JobEngine::finished, this, &MainDisp::onJobFinished);
    // Cells and graph are drawn here only, once per change of the table.
    connect(&m_points, &PointTableModel::changed, this, [this] {
        SelectDispItem();
        Lineart();
        Label6()->setText(m_points.fileTitle());
    });
    m_files = std::make_unique<FileCommands>(*this, m_services);
    m_csv = std::make_unique<CsvCommands>(*this, m_services);
    m_picture = std::make_unique<PictureCommand>(m_services, this);
    m_print = new PrintCommand(*this, m_services, this);
    m_help = std::make_unique<HelpCommand>(*m_services.prompter, m_programFolder, this);
    connectCommands();
    m_layout->setCaptions();
    action("mnuVerify")->setChecked(verifyAfterDownload());
    buildTableEditor();
    m_records = new RecordCommands(*this, m_services, *m_engine, this);
}

MainDisp::~MainDisp()
{
    // The undo stack announces its clearing while it goes; the editor that listens reads the
    // session and the table, so both go first, while the rest of the window still stands.
    delete std::exchange(m_editor, nullptr);
    delete std::exchange(m_history, nullptr);
}

void MainDisp::connectCommands()
{
    const auto onMenu = [this](const char *name, auto slot) {
        connect(action(name), &QAction::triggered, this, slot);
    };
    onMenu("mnuUpload", [this] { mnuUpload_Click(); });
    onMenu("mnuDownload", [this] { mnuDownload_Click(); });
    onMenu("mnuSave", [this] { m_files->mnuSave_Click(); });
    onMenu("mnuSaveLineJob", [this] { mnuSaveLineJob_Click(); });
    onMenu("mnuLoad", [this] { m_files->mnuLoad_Click(); });
    onMenu("mnuCompare", [this] { mnuCompare_Click(); });
    onMenu("mnuCsvExport", [this] { m_csv->exportCsv(); });
    onMenu("mnuCsvImport", [this] { m_csv->importCsv(); });
    onMenu("mnuFit", [this] { mnuFit_Click(); });
    onMenu("mnuPicture", [this] {
        m_picture->exportPicture(m_points.table(), DataFolder::locate(m_programFolder));
    });
    onMenu("mnuFilePrint", [this] { m_print->mnuFilePrint_Click(); });
    onMenu("mnuExit", [this] { mnuExit_Click(); });
    onMenu("mnuComset", [this] { mnuComset_Click(); });
    onMenu("mnuVerify", [this](bool checked) { mnuVerify_Click(checked); });
    onMenu("mnuHelp2", [this] { mnuHelp2_Click(); });
    onMenu("mnuVer", [this] { mnuVer_Click(); });
    for (int i = 0; i < 2; ++i) {
        connect(Cmd_UpDown(i), &QPushButton::clicked, this, [this, i] { Cmd_UpDown_Click(i); });
        connect(Cmd_File(i), &QPushButton::clicked, this,
                [this, i] { m_files->Cmd_File_Click(i); });
    }
    connect(Cmd_Cancel(), &QPushButton::clicked, this, &MainDisp::Cmd_Cancel_Click);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainDisp::Cmd_Cancel_Click);
}

void MainDisp::buildTableEditor()
{
    m_history = new PointTableHistory(m_points, this);
    m_editor = new TableEditCommands(m_points, *Frame1(), *m_history, m_editing, *m_session,
                                     m_services, Picture1(), this);
    menuBar()->insertMenu(mnuSet()->menuAction(), m_editor->menu());
}

void MainDisp::replaceTable(const PointTable &table, const QString &stepName,
                            const QString &fileTitle)
{
    m_history->replaceTable(table, stepName, fileTitle);
}

QString MainDisp::helpFilePath() const { return m_help->filePath(); }

void MainDisp::mnuSaveLineJob_Click()
{
    const PointTable table = m_points.table();
    const LineJobCommand::Input input{table, m_records->sourceOf(table), verifyAfterDownload(),
                                      m_records->asFoundBeforeDownload(), m_portText};
    const QString written =
        LineJobCommand::save(input, m_services, DataFolder::locate(m_programFolder));
    if (!written.isEmpty())
        statusBar()->showMessage(MessageCatalogue::text(MessageId::LineJobSaved).arg(written));
}

void MainDisp::mnuUpload_Click() { m_bulk->start(JobReport::Job::Upload); }

void MainDisp::mnuDownload_Click() { m_bulk->start(JobReport::Job::Download); }

void MainDisp::Cmd_UpDown_Click(int index)
{
    if (index == 0)
        mnuUpload_Click();
    else
        mnuDownload_Click();
}

void MainDisp::mnuCompare_Click() { m_compare->start(); }

QDialog *MainDisp::compareWindow() const { return m_compare->compareWindow(); }

void MainDisp::mnuFit_Click()
{
    if (m_session->busy())
        return;
    if (!m_fit) {
        m_fit = new FitCommand(m_services, this);
        // As a file load: cells and graph follow the table, the label names the CSV.
        connect(m_fit, &FitCommand::applied, this,
                [this](const PointTable &table, const QString &fileName, double worst,
                       const QString &path, const QString &sha256) {
                    m_records->tableFromFit(table, path, worst, sha256);
                    m_history->replaceTable(
                        table, MessageCatalogue::text(TableEditCommands::kMsgStepFit).arg(fileName),
                        fileName);
                });
        connect(m_fit, &FitCommand::finished, this, &MainDisp::focusMainTab);
    }
    m_fit->start(DataFolder::locate(m_programFolder));
}

bool MainDisp::verifyAfterDownload() const { return m_bulk->verifyAfterDownload(); }

void MainDisp::mnuVerify_Click(bool checked) { m_bulk->setVerifyAfterDownload(checked); }

void MainDisp::Cmd_Cancel_Click()
{
    if (!m_session->busy())
        return;
    Cmd_Cancel()->setEnabled(false);
    m_engine->cancel();
}

void MainDisp::mnuComset_Click()
{
    m_portText = PortSetting::read(*m_services.settings);
    m_services.beeper->beep();
    SubDisp_comm dialog(*m_services.beeper, *m_services.settings, m_portText, this);
    dialog.selectEntry(PortSetting::listIndexFor(m_portText));
    dialog.exec();
}

void MainDisp::mnuHelp2_Click() { m_help->open(); }

void MainDisp::mnuVer_Click()
{
    m_services.beeper->beep();
    SubDisp_About dialog(*m_services.beeper, this);
    dialog.exec();
}

void MainDisp::mnuExit_Click() { close(); }

void MainDisp::onConnectionChecked()
{
    m_presenter->showConnectionChecked(BulkCommand::portDetail(*m_session));
    Read_data2();
    setCommandSetEnabled(true);
}

void MainDisp::onBulkRefused(ConverterSession::Refusal why)
{
    m_presenter->flushView();
    m_bulk->showRefusal(why);
}

namespace {
// A transfer's end as a screen reader says it: the report's first line (cancelled, how many
// values), then the first thing that failed.
QString spokenEnd(const JobReport &report)
{
    QStringList words;
    for (const ReportText::Part &part : ReportText::parts(report)) {
        if (part.kind == ReportText::Kind::Group) {
            words << part.heading << part.entries.value(0);
            break;
        }
        words << part.heading;
    }
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}
}  // namespace

void MainDisp::onJobFinished(const JobResult &result)
{
    // A port without a converter or a wrong model is told by onBulkRefused.
    if (result.report.end == JobReport::End::NoConnection ||
        result.report.end == JobReport::End::WrongModel)
        return;
    // A download whose as-found read failed wrote nothing: the read is what is told.
    const bool asFoundFailed = result.asFoundFailed() && result.asFoundReport;
    const JobReport &report = asFoundFailed ? *result.asFoundReport : result.report;
    // What an upload read goes into the table here, before the table editor (connected after
    // this) records the upload as one undo step.
    m_bulk->applyUpload(report);
    if (!m_presenter->showJobEnd(report))
        return;
    m_layout->spokenLine()->say(spokenEnd(report));
    if (asFoundFailed)
        m_bulk->showAsFoundNotRead(report);
    else if (result.plan.kind == JobPlan::Kind::Compare)
        m_compare->showResult(report);
    else
        m_bulk->showReport(report);
}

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
    m_presenter->setStatusPanel(QString());
    m_closeAsking = true;
    // Inside its own close a widget takes any further close as accepted, so a window manager's
    // close would destroy the window under the question: the window's handle refuses those
    // until the answer (eventFilter).
    const QPointer<QWindow> handle = windowHandle();
    if (handle)
        handle->installEventFilter(this);
    const bool end = m_closing->confirmEnd();
    if (handle)
        handle->removeEventFilter(this);
    m_closeAsking = false;
    if (!end) {
        event->ignore();
        return;
    }
    m_ended = true;
    m_presenter->Timer3().stop();
    event->accept();
    Q_EMIT programEnded();
}

bool MainDisp::eventFilter(QObject *watched, QEvent *event)
{
    // A close request while the AskClose question is open is not an answer to it.
    if (m_closeAsking && event->type() == QEvent::Close && watched == windowHandle()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainDisp::setLabel6(const QString &fileTitle) { m_points.setFileTitle(fileTitle); }

void MainDisp::loadedFrom(const QString &path, const PointTable &table, const QString &sha256)
{
    m_records->tableFromFile(path, table, sha256);
}

bool MainDisp::beforeDownload() { return m_records->beforeDownload(); }

void MainDisp::runJob(JobPlan plan) { m_records->startJob(std::move(plan)); }

void MainDisp::showProgressBar2(int maximum)
{
    ProgressBar2()->setMaximum(maximum);
    ProgressBar2()->setValue(0);
    ProgressBar2()->show();
}

void MainDisp::setProgressBar2(int value) { ProgressBar2()->setValue(value); }

void MainDisp::hideProgressBar2() { ProgressBar2()->hide(); }

void MainDisp::setPicture2(const QImage &image)
{
    Picture2()->setPixmap(QPixmap::fromImage(image));
}

void MainDisp::setCommandSetEnabled(bool enabled) { m_presenter->setCommandSetEnabled(enabled); }

void MainDisp::enableMnuFile() { m_presenter->enableMnuFile(); }

void MainDisp::setCommErrorVisible(bool visible) { m_presenter->setCommErrorVisible(visible); }

void MainDisp::focusMainTab() { SSTab1()->setFocus(); }

void MainDisp::SelectDispItem() { Frame1()->showModel(m_points); }

void MainDisp::Read_data2()
{
    m_points.load(PointTable());
    Read_data3();
}

void MainDisp::Read_data3()
{
    // The cells already show the table: they are drawn when the model says it changed. The bar
    // shows the load done, all items at once.
    ProgressBar2()->setValue(PointTable::kLastItem);
}

void MainDisp::Lineart() { Picture1()->setPoints(m_points.table()); }

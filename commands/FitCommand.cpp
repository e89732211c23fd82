/*
 * Runs the fit-from-measured-data command. start picks and reads a CSV on the GUI thread, keeps
 * its samples and source details in members, shows a window-modal busy box and runs
 * LinearizerFit::fit on a worker thread through QtConcurrent. The watcher's finished signal brings
 * onFitDone back on the GUI thread, which removes the busy box and either refuses the result with
 * a notice or shows it in FitDialog. m_running blocks a second start until end clears it, and end
 * emits finished() after every outcome.
 */
#include "commands/FitCommand.h"

#include "display/FitDialog.h"
#include "fit/MeasuredData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "texts/FitText.h"
#include "texts/FittedTable.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The catalogue's "CSV file".
constexpr MessageId kMsgCsvFile = MessageId::CsvFileKind;
// The window's title for notices.
constexpr MessageId kMsgWindowTitle = MessageId::Title;
}  // namespace

FitCommand::FitCommand(Services &services, QWidget *parent)
    : QObject(parent),
      m_services(services),
      m_parent(parent)
{
    // Connected once here; each start sets a new future on this same watcher.
    connect(&m_watcher, &QFutureWatcher<LinearizerFit::Result>::finished, this,
            &FitCommand::onFitDone);
}

FitCommand::~FitCommand()
{
    // A fit still running finishes on its own; nothing waits for its result.
    m_watcher.disconnect(this);
    // m_busy is null unless a fit is running, and deleting null does nothing.
    delete m_busy;
}

QString FitCommand::nameFilter()
{
    // In Qt's filter syntax ";;" separates entries: the CSV entry is listed first, then all files.
    return MessageCatalogue::text(kMsgCsvFile) + QStringLiteral(" (*.csv);;* (*)");
}

void FitCommand::start(const QString &folder)
{
    // A second click while a fit runs is dropped, without a second finished().
    if (m_running)
        return;
    m_running = true;
    // Without file dialogs in services the path is empty, and the command ends at once.
    const QString path = m_services.fileDialogs
                             ? m_services.fileDialogs->getOpenFileName(folder, nameFilter())
                             : QString();
    if (path.isEmpty()) {
        end();
        return;
    }
    // Read whole before anything else: a bad file changes nothing.
    const MeasuredData::Result data = MeasuredData::read(path);
    if (!data.ok()) {
        m_services.prompter->notify(MessageCatalogue::text(kMsgWindowTitle),
                                    MessageCatalogue::text(MessageId::FitDataRefused) +
                                        QLatin1Char('\n') + FitText::dataRefused(data),
                                    Prompter::Icon::Exclamation);
        end();
        return;
    }
    // Kept for the plot in onFitDone; end clears it.
    m_samples = data.samples;
    m_fileName = QFileInfo(path).fileName();
    m_path = path;
    m_sha256 = data.sha256;

    // Wild data can take seconds: the window keeps painting, its input waits behind the box.
    m_busy = new QProgressDialog(m_parent);
    m_busy->setObjectName(QStringLiteral("FitBusy"));
    m_busy->setWindowTitle(MessageCatalogue::text(MessageId::FitTitle));
    m_busy->setLabelText(MessageCatalogue::text(MessageId::FitRunning).arg(m_samples.size()));
    // No cancel button and a range of 0 to 0 give an indeterminate box the operator cannot
    // dismiss. Minimum duration 0 shows it at once instead of after a delay.
    m_busy->setCancelButton(nullptr);
    m_busy->setRange(0, 0);
    m_busy->setMinimumDuration(0);
    m_busy->setWindowModality(Qt::WindowModal);
    m_busy->show();
    // The worker captures this local copy, so it never reads m_samples, which end clears on the
    // GUI thread.
    const QVector<LinearizerFit::Sample> samples = m_samples;
    m_watcher.setFuture(QtConcurrent::run([samples] { return LinearizerFit::fit(samples); }));
}

void FitCommand::onFitDone()
{
    // The finished signal has fired, so result() does not wait here.
    const LinearizerFit::Result result = m_watcher.result();
    delete m_busy;
    m_busy = nullptr;
    const QString title = MessageCatalogue::text(kMsgWindowTitle);
    if (!result.ok()) {
        m_services.prompter->notify(title, FitText::fitRefused(result),
                                    Prompter::Icon::Exclamation);
        end();
        return;
    }
    FitPlot::Data data{m_samples, result.inputs, result.outputs};
    FitDialog dialog(data, result.worstDeviation, result.worstInput, m_fileName, m_parent);
    // applied carries the table built from the fit together with the CSV's name, path and hash.
    if (dialog.exec() == QDialog::Accepted)
        Q_EMIT applied(FittedTable::of(result), m_fileName, result.worstDeviation, m_path,
                       m_sha256);
    // Reached whether or not the dialog was accepted.
    end();
}

void FitCommand::end()
{
    m_running = false;
    m_samples.clear();
    Q_EMIT finished();
}

#include "app/RecordCommands.h"

#include "texts/ReportText.h"

#include "app/MainDisp.h"
#include "history/HistoryDialog.h"
#include "history/HistoryTexts.h"
#include "history/QtTagPrompter.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "records/RecordWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {
using T = HistoryTexts;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

RecordCommands::RecordCommands(MainDisp &window, Services &services, QObject *parent)
    : QObject(parent),
      m_window(window),
      m_services(services),
      m_session(window.session()),
      m_config(RecordConfig::fromSettings(*services.settings))
{
    m_writer = new RecordWriter(m_config, this);
    connect(m_writer, &RecordWriter::stored, this, &RecordCommands::onStored);
    connect(m_writer, &RecordWriter::pushed, this, [this](const RecordKeeper::PushResult &r) {
        if (r.pushed > 0)
            showNote(T::text(T::kMsgPushed).arg(r.pushed));
        if (r.remaining > 0)
            showNote(MessageCatalogue::text(MessageId::RecordsWaiting).arg(r.remaining));
    });
    connect(&m_session, &ConverterSession::bulkRefused, this, &RecordCommands::onBulkRefused);
    // Records a shared server missed wait in the spool: they go there now, off this thread.
    if (m_config.server)
        m_writer->push();
    addMenus();
}

RecordCommands::~RecordCommands() = default;

void RecordCommands::addMenus()
{
    QMenu *file = m_window.mnuFile();
    QAction *exit = m_window.action("mnuExit");
    auto *history = new QAction(T::text(T::kMsgHistoryMenu), file);
    history->setObjectName(QStringLiteral("mnuHistory"));
    auto *tag = new QAction(T::text(T::kMsgTagMenu), file);
    tag->setObjectName(QStringLiteral("mnuTag"));
    file->insertAction(exit, history);
    file->insertAction(exit, tag);
    file->insertSeparator(exit);
    connect(history, &QAction::triggered, this, &RecordCommands::openHistory);
    connect(tag, &QAction::triggered, this, &RecordCommands::askTag);

    QMenu *setting = m_window.mnuSet();
    const auto check = [this, setting](const char *name, MessageId caption, const char *key) {
        auto *a = new QAction(T::text(caption), setting);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(m_services.settings->value(QLatin1String(key)) == QLatin1String("1"));
        connect(a, &QAction::toggled, this, [this, key](bool on) {
            m_services.settings->setValue(QLatin1String(key),
                                          on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        setting->addAction(a);
        return a;
    };
    setting->addSeparator();
    m_askTag = check("mnuAskTag", T::kMsgAskTagMenu, kAskTagKey);
    m_asFound = check("mnuAsFound", T::kMsgAsFoundMenu, kAsFoundKey);
}

bool RecordCommands::askTagBeforeDownload() const
{
    return m_services.settings->value(QLatin1String(kAskTagKey)) == QLatin1String("1");
}

bool RecordCommands::asFoundBeforeDownload() const
{
    return m_services.settings->value(QLatin1String(kAsFoundKey)) == QLatin1String("1");
}

void RecordCommands::setNextTag(const TagPrompter::Answer &tag)
{
    m_next = tag;
    m_lastAsked = tag;
    showNextTag();
}

void RecordCommands::showNextTag()
{
    QLabel *panel = m_window.statusPanel(kNotePanel);
    panel->setText(m_next.tag.isEmpty() ? QString() : T::text(T::kMsgNextTag).arg(m_next.tag));
    panel->setToolTip(m_next.note);
}

void RecordCommands::askTag()
{
    TagPrompter *prompter = m_testPrompter;
    if (!prompter) {
        if (!m_dialogPrompter)
            m_dialogPrompter = std::make_unique<QtTagPrompter>(&m_window);
        prompter = m_dialogPrompter.get();
    }
    const TagPrompter::Answer offered =
        m_next.tag.isEmpty() && m_next.note.isEmpty() ? m_lastAsked : m_next;
    if (const std::optional<TagPrompter::Answer> answer = prompter->askTag(offered))
        setNextTag(*answer);
}

bool RecordCommands::beforeDownload()
{
    if (!askTagBeforeDownload())
        return true;
    TagPrompter *prompter = m_testPrompter;
    if (!prompter) {
        if (!m_dialogPrompter)
            m_dialogPrompter = std::make_unique<QtTagPrompter>(&m_window);
        prompter = m_dialogPrompter.get();
    }
    const std::optional<TagPrompter::Answer> answer =
        prompter->askTag(m_next.tag.isEmpty() ? m_lastAsked : m_next);
    if (!answer)
        return false;
    setNextTag(*answer);
    return true;
}

void RecordCommands::tableFromFile(const QString &path, const PointTable &table)
{
    m_source = Source{table, QFileInfo(path).fileName(), bytesOf(path), std::nullopt};
}

void RecordCommands::tableFromFit(const PointTable &table, const QString &path,
                                  double worstDeviation)
{
    m_source = Source{table, QFileInfo(path).fileName(), bytesOf(path), worstDeviation};
}

void RecordCommands::beginJob(JobRecord::Operation operation,
                              const std::optional<PointTable> &expected)
{
    Job job;
    job.operation = operation;
    job.expected = expected;
    job.tag = std::exchange(m_next, TagPrompter::Answer());
    showNextTag();
    // The file or fit stands for the job only while the table is still what came from it.
    if (operation == JobRecord::Operation::Write && m_source && expected &&
        m_source->table == *expected) {
        job.fileName = m_source->fileName;
        job.fileBytes = m_source->bytes;
        job.fitWorstDeviation = m_source->fitWorstDeviation;
    }
    m_job = job;
}

void RecordCommands::startBulk(JobReport::Job job, const PointTable &table, bool verify)
{
    const bool download = job == JobReport::Job::Download;
    beginJob(download ? JobRecord::Operation::Write : JobRecord::Operation::Read,
             download ? std::optional<PointTable>(table) : std::nullopt);
    m_job->sessionJob = job;
    m_job->table = table;
    m_job->verify = verify;
    if (download && asFoundBeforeDownload()) {
        // One read more on the same link, which leaves the window's table as it is.
        m_job->readingAsFound = true;
        m_session.startBulk(JobReport::Job::ReadBack);
        return;
    }
    m_session.startBulk(job, table, verify);
}

void RecordCommands::compareStarting(const QString &path, const PointTable &fileTable)
{
    beginJob(JobRecord::Operation::Compare, fileTable);
    m_job->sessionJob = JobReport::Job::ReadBack;
    m_job->fileName = QFileInfo(path).fileName();
    m_job->fileBytes = bytesOf(path);
}

JobRecord::Context RecordCommands::context() const
{
    JobRecord::Context c;
    c.operation = m_job->operation;
    c.origin = JobRecord::Origin::Window;
    c.program = QStringLiteral("kurvix7");
    c.programVersion = QCoreApplication::applicationVersion();
    c.port = m_window.PortText();
    c.device = m_session.lastDevice().isEmpty()
                   ? PortSetting::deviceFor(*m_services.settings, c.port)
                   : m_session.lastDevice();
    c.portError = m_session.lastPortError();
    c.connected = true;
    c.modelCode = m_session.modelCode();
    if (!m_session.stationSeen().isNull())
        c.station = m_session.stationSeen();
    c.tag = m_job->tag.tag;
    c.note = m_job->tag.note;
    c.expected = m_job->expected;
    c.fileName = m_job->fileName;
    c.fileBytes = m_job->fileBytes;
    c.fitWorstDeviation = m_job->fitWorstDeviation;
    c.asFound = m_job->asFound;
    return c;
}

std::optional<JobReport> RecordCommands::jobFinished(const JobReport &report)
{
    if (!m_job)
        return report;
    if (m_job->readingAsFound) {
        m_job->readingAsFound = false;
        if (report.fullySucceeded()) {
            PointTable found;
            for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
                found.setValue(k, *report.values.at(std::size_t(k)));
            m_job->asFound = found;
            // After the listeners of this report: the download is a job of its own.
            QTimer::singleShot(0, this, [this] {
                if (m_job)
                    m_session.startBulk(m_job->sessionJob, m_job->table, m_job->verify);
            });
            return std::nullopt;
        }
        // Without the table as found nothing is written; the record tells a write that sent
        // no item and ended as the read did.
        JobReport write;
        write.job = JobReport::Job::Download;
        write.end = report.end;
        write.duration = report.duration;
        write.written = m_job->table;
        JobRecord::Context c = context();
        c.connected = report.end != JobReport::End::NoConnection;
        submit(JobRecord::fromReport(write, c));
        m_job.reset();
        if (report.end != JobReport::End::Ended) {
            QString text = T::text(T::kMsgAsFoundNotRead);
            if (!report.fullySucceeded() && report.end != JobReport::End::KeysAtProbe)
                text += QStringLiteral("\n\n") + ReportText::windowText(ReportText::parts(report));
            m_services.prompter->notify(T::text(MessageId::Title), text,
                                        Prompter::Icon::Exclamation);
        }
        return report;
    }
    JobRecord::Context c = context();
    c.connected = report.end != JobReport::End::NoConnection;
    c.readCodes = report.readCodes;
    submit(JobRecord::fromReport(report, c));
    m_job.reset();
    return report;
}

void RecordCommands::onBulkRefused(ConverterSession::Refusal why)
{
    if (!m_job)
        return;
    JobRecord::Context c = context();
    c.connected = why != ConverterSession::Refusal::NoConnection;
    submit(JobRecord::withoutReport(why == ConverterSession::Refusal::WrongModel
                                        ? JobRecord::Outcome::WrongModel
                                        : JobRecord::Outcome::NoConnection,
                                    c));
    m_job.reset();
}

void RecordCommands::submit(const JobRecord &record)
{
    m_submitted.insert(m_writer->submit(record), record);
}

int RecordCommands::pending() const { return m_writer->pending(); }

void RecordCommands::onStored(quint64 ticket, const StoreResult &result)
{
    const JobRecord record = m_submitted.take(ticket);
    switch (result.place) {
    case StoreResult::Place::Spooled:
        showNote(T::text(T::kMsgSpooled).arg(result.reason));
        break;
    case StoreResult::Place::Nowhere:
        showNote(T::text(T::kMsgNotStored).arg(result.reason));
        break;
    case StoreResult::Place::Local:
    case StoreResult::Place::Shared:
        if (m_next.tag.isEmpty())
            showNote(QString());
        break;
    }
    Q_EMIT recorded(record, result);
}

void RecordCommands::showNote(const QString &text)
{
    // The status bar: seen, and no box to click away after every job.
    QLabel *panel = m_window.statusPanel(kNotePanel);
    panel->setText(text);
    panel->setToolTip(text);
}

void RecordCommands::openHistory()
{
    if (m_history) {
        m_history->refresh();
    } else {
        // Kept when closed: its reader's thread may still wait on a slow server, and closing
        // the dialog must not wait for that.
        m_history = new HistoryDialog(m_config, m_services, &m_window);
        connect(m_history, &HistoryDialog::loadRequested, this,
                [this](const PointTable &table, const QString &stepName) {
                    m_window.replaceTable(table, stepName);
                    m_source.reset();
                });
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

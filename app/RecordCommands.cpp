/*
 * Ties the main window to job recording. The constructor builds a JobRecorder from the stored
 * settings and has it watch the engine. Store results, journal failures and spool pushes become
 * notes in one status-bar panel, and interrupted jobs are recovered. Spooled records are pushed
 * when a server is set, and last of all File and Settings menu items are added. m_next is the tag
 * for the next job and m_lastAsked the last answer, offered again; askTag and beforeDownload fill
 * them, and startJob uses up m_next. tableFromFile and tableFromFit remember a table's origin,
 * which startJob attaches only while the plan's table still equals it. One history dialog is made
 * and then reused.
 */
#include "app/RecordCommands.h"

#include "app/MainDisp.h"
#include "history/HistoryDialog.h"
#include "history/HistoryTexts.h"
#include "history/QtTagPrompter.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "records/JobRecorder.h"
#include "records/RecordWriter.h"
#include "session/JobEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace {
using T = HistoryTexts;
}  // namespace

RecordCommands::RecordCommands(MainDisp &window, Services &services, JobEngine &engine,
                               QObject *parent)
    : QObject(parent),
      m_window(window),
      m_services(services),
      m_engine(engine),
      m_config(RecordConfig::fromSettings(*services.settings))
{
    // A child of this object, so it lives exactly as long as these commands.
    m_recorder = new JobRecorder(m_config, QStringLiteral("kurvix7"),
                                 QCoreApplication::applicationVersion(), this);
    m_recorder->observe(m_engine);
    connect(m_recorder, &JobRecorder::recorded, this, &RecordCommands::onStored);
    connect(m_recorder, &JobRecorder::journalFailed, this, [this](const QString &reason) {
        showNote(MessageCatalogue::text(MessageId::JournalFailed).arg(reason));
    });
    RecordWriter &writer = m_recorder->writer();
    // Each message overwrites the one panel, so only the last one stays; with 3 pushed and 2
    // remaining, the panel ends on the "waiting" text.
    connect(&writer, &RecordWriter::pushed, this, [this](const RecordKeeper::PushResult &r) {
        if (r.pushed > 0)
            showNote(T::text(T::kMsgPushed).arg(r.pushed));
        if (r.remaining > 0)
            showNote(MessageCatalogue::text(MessageId::RecordsWaiting).arg(r.remaining));
        // A spooled record changed after it was stored stays where it is, and is said.
        for (qint64 id : r.changed)
            showNote(MessageCatalogue::text(MessageId::SpoolRecordChanged).arg(id));
    });
    // Jobs a program left unrecorded when it stopped without a word: said once.
    if (const int interrupted = m_recorder->recoverInterrupted(); interrupted > 0)
        showNote(MessageCatalogue::text(MessageId::JobsInterrupted).arg(interrupted));
    // Records a shared server missed wait in the spool: they go there now, off this thread.
    if (m_config.server)
        writer.push();
    addMenus();
}

RecordCommands::~RecordCommands() = default;

void RecordCommands::addMenus()
{
    QMenu *file = m_window.mnuFile();
    // insertAction() with a null action appends, so the items still appear if no "mnuExit" exists.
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
    // Builds a checkable item that writes "1" or "0" under key; any other stored value shows as
    // unchecked.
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
    // Only the exact value "1" turns the prompt on, matching the check item.
    return m_services.settings->value(QLatin1String(kAskTagKey)) == QLatin1String("1");
}

bool RecordCommands::asFoundBeforeDownload() const
{
    return m_services.settings->value(QLatin1String(kAsFoundKey)) == QLatin1String("1");
}

void RecordCommands::setNextTag(const TagPrompter::Answer &tag)
{
    m_next = tag;
    // m_lastAsked outlives the exchange in startJob, so the next prompt can offer the previous
    // answer.
    m_lastAsked = tag;
    showNextTag();
}

void RecordCommands::showNextTag()
{
    QLabel *panel = m_window.statusPanel(kNotePanel);
    // With no tag the panel is cleared even when a note exists; the note then survives only in the
    // tooltip.
    panel->setText(m_next.tag.isEmpty() ? QString() : T::text(T::kMsgNextTag).arg(m_next.tag));
    panel->setToolTip(m_next.note);
}

void RecordCommands::askTag()
{
    // A test prompter takes precedence; the dialog prompter is made once, on first need.
    TagPrompter *prompter = m_testPrompter;
    if (!prompter) {
        if (!m_dialogPrompter)
            m_dialogPrompter = std::make_unique<QtTagPrompter>(&m_window);
        prompter = m_dialogPrompter.get();
    }
    // m_lastAsked is offered only when both tag and note of m_next are empty.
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
    // A cancelled prompt returns false and leaves m_next as it was.
    if (!answer)
        return false;
    setNextTag(*answer);
    return true;
}

void RecordCommands::tableFromFile(const QString &path, const PointTable &table,
                                   const QString &sha256)
{
    // Only the file name is kept, without its directory; a file carries no deviation, unlike a
    // fit.
    m_source = Source{table, JobPlan::Source{QFileInfo(path).fileName(), sha256, std::nullopt}};
}

void RecordCommands::tableFromFit(const PointTable &table, const QString &path,
                                  double worstDeviation, const QString &sha256)
{
    m_source = Source{table, JobPlan::Source{QFileInfo(path).fileName(), sha256, worstDeviation}};
}

void RecordCommands::startJob(JobPlan plan)
{
    plan.front = JobPlan::Front::Window;
    plan.port = m_window.PortText();
    // m_next is emptied, so a tag applies to one job; showNextTag then clears the panel.
    const TagPrompter::Answer tag = std::exchange(m_next, TagPrompter::Answer());
    plan.tag = tag.tag;
    plan.note = tag.note;
    showNextTag();
    // as-found and source are set only for plans that write.
    if (plan.writes()) {
        plan.asFound = asFoundBeforeDownload();
        // The file or fit stands for the job only while the table is still what came from it.
        if (m_source && m_source->table == plan.table)
            plan.source = m_source->source;
    }
    m_engine.start(plan);
}

int RecordCommands::pending() const { return m_recorder->pending(); }

void RecordCommands::onStored(const JobRecord &record, const StoreResult &result)
{
    // Spooled and Nowhere show their reason. Local and Shared clear the note, unless a next tag is
    // shown there or the job was interrupted.
    switch (result.place) {
    case StoreResult::Place::Spooled:
        showNote(T::text(T::kMsgSpooled).arg(result.reason));
        break;
    case StoreResult::Place::Nowhere:
        showNote(T::text(T::kMsgNotStored).arg(result.reason));
        break;
    case StoreResult::Place::Local:
    case StoreResult::Place::Shared:
        if (m_next.tag.isEmpty() && record.outcome != JobRecord::Outcome::Interrupted)
            showNote(QString());
        break;
    }
    // Emitted in every case, after the note is set.
    Q_EMIT recorded(record, result);
}

void RecordCommands::showNote(const QString &text)
{
    // The status bar: seen, and no box to click away after every job.
    QLabel *panel = m_window.statusPanel(kNotePanel);
    // The tooltip repeats the text, so a note too long for the panel can still be read.
    panel->setText(text);
    panel->setToolTip(text);
}

void RecordCommands::openHistory()
{
    // An existing dialog is refreshed rather than opening a second one.
    if (m_history) {
        m_history->refresh();
    } else {
        // Kept when closed: its reader's thread may still wait on a slow server, and closing
        // the dialog must not wait for that.
        m_history = new HistoryDialog(m_config, m_services, &m_window);
        connect(m_history, &HistoryDialog::loadRequested, this,
                [this](const PointTable &table, const QString &stepName) {
                    m_window.replaceTable(table, stepName);
                    tableFromElsewhere();
                });
    }
    // Also brings back a dialog that was closed or lies behind the main window.
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

#pragma once

#include "history/HistoryDialog.h"
#include "history/TagPrompter.h"
#include "model/PointTable.h"
#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/StoreResult.h"
#include "session/JobPlan.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class JobEngine;
class JobRecorder;
class MainDisp;
class QAction;
struct Services;

// The window's record commands: the tag of the next job, the as-found read before a download,
// where the table came from, File > Job history, and the status bar's line about records. The
// records themselves are made by the job recorder, which observes the window's job engine.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    static constexpr char kAskTagKey[] = "Records/AskTag";
    static constexpr char kAsFoundKey[] = "Records/AsFound";
    // The status bar panel the record notes go to.
    static constexpr int kNotePanel = 2;

    RecordCommands(MainDisp &window, Services &services, JobEngine &engine,
                   QObject *parent = nullptr);
    ~RecordCommands() override;

    bool askTagBeforeDownload() const;
    bool asFoundBeforeDownload() const;
    // Tests answer the tag question; null for the window's own dialog. Not owned.
    void setTagPrompter(TagPrompter *prompter) { m_testPrompter = prompter; }
    TagPrompter::Answer nextTag() const { return m_next; }
    void setNextTag(const TagPrompter::Answer &tag);

    // Before a download the operator confirmed: the tag question when it is asked for; false
    // when the operator cancelled it.
    bool beforeDownload();
    // Completes a plan the window's commands chose (port, tag, as-found, the file the table
    // came from) and starts it on the engine.
    void startJob(JobPlan plan);
    // Where the window's table came from, for a job that writes it unchanged.
    void tableFromFile(const QString &path, const PointTable &table, const QString &sha256);
    void tableFromFit(const PointTable &table, const QString &path, double worstDeviation,
                      const QString &sha256);
    // The file or fit a table stands for while it is what came from it; empty otherwise.
    JobPlan::Source sourceOf(const PointTable &table) const
    {
        return m_source && m_source->table == table ? m_source->source : JobPlan::Source{};
    }
    // The table no longer stands for a file (an upload, values from the history).
    void tableFromElsewhere() { m_source.reset(); }

    void openHistory();
    void askTag();
    HistoryDialog *historyDialog() const { return m_history; }
    const RecordConfig &config() const { return m_config; }
    JobRecorder &recorder() const { return *m_recorder; }
    // Records submitted whose result has not come back.
    int pending() const;

Q_SIGNALS:
    // A job's record reached its database or did not (result.place tells).
    void recorded(const JobRecord &record, const StoreResult &result);

private:
    struct Source {
        PointTable table;
        JobPlan::Source source;
    };

    void addMenus();
    void onStored(const JobRecord &record, const StoreResult &result);
    void showNote(const QString &text);
    void showNextTag();

    MainDisp &m_window;
    Services &m_services;
    JobEngine &m_engine;
    RecordConfig m_config;
    JobRecorder *m_recorder = nullptr;
    std::unique_ptr<TagPrompter> m_dialogPrompter;
    TagPrompter *m_testPrompter = nullptr;
    TagPrompter::Answer m_next;       // set by Tag..., taken by the next job
    TagPrompter::Answer m_lastAsked;  // what the question offers next time
    std::optional<Source> m_source;
    QPointer<HistoryDialog> m_history;
    QAction *m_askTag = nullptr;
    QAction *m_asFound = nullptr;
};

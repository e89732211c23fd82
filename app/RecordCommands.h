#pragma once

#include "history/HistoryDialog.h"
#include "history/TagPrompter.h"
#include "model/PointTable.h"
#include "records/JobRecord.h"
#include "records/RecordConfig.h"
#include "records/StoreResult.h"
#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class MainDisp;
class QAction;
class RecordWriter;
struct Services;

// Ends every job the window runs in a record of the history: the job's context noted when it
// starts, the record built from its report and stored on the writer's thread, a line in the
// status bar when it did not reach its database. Also the window's record commands: the tag of
// the next job, the as-found read before a download, and File > Job history.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    static constexpr char kAskTagKey[] = "Records/AskTag";
    static constexpr char kAsFoundKey[] = "Records/AsFound";
    // The status bar panel the record notes go to.
    static constexpr int kNotePanel = 2;

    RecordCommands(MainDisp &window, Services &services, QObject *parent = nullptr);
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
    // Starts a job in place of the session's startBulk; with as-found on, a download first reads
    // the 50 values on the same link.
    void startBulk(JobReport::Job job, const PointTable &table, bool verify);
    // A compare is about to read the converter against this file.
    void compareStarting(const QString &path, const PointTable &fileTable);
    // Where the window's table came from, for a job that writes or checks it unchanged.
    void tableFromFile(const QString &path, const PointTable &table);
    void tableFromFit(const PointTable &table, const QString &path, double worstDeviation);
    // The session's report of a job: recorded, and given back for the window to show; nothing
    // when it was the as-found read of a download that now follows.
    std::optional<JobReport> jobFinished(const JobReport &report);

    void openHistory();
    void askTag();
    HistoryDialog *historyDialog() const { return m_history; }
    const RecordConfig &config() const { return m_config; }
    // Records submitted whose result has not come back.
    int pending() const;

Q_SIGNALS:
    // A job's record reached its database or did not (result.place tells).
    void recorded(const JobRecord &record, const StoreResult &result);

private:
    struct Job {
        JobRecord::Operation operation = JobRecord::Operation::Read;
        JobReport::Job sessionJob = JobReport::Job::Upload;
        PointTable table;
        bool verify = false;
        std::optional<PointTable> expected;
        QString fileName;
        QByteArray fileBytes;
        std::optional<double> fitWorstDeviation;
        TagPrompter::Answer tag;
        bool readingAsFound = false;
        std::optional<PointTable> asFound;
    };
    struct Source {
        PointTable table;
        QString fileName;
        QByteArray bytes;
        std::optional<double> fitWorstDeviation;
    };

    void addMenus();
    void beginJob(JobRecord::Operation operation, const std::optional<PointTable> &expected);
    JobRecord::Context context() const;
    void submit(const JobRecord &record);
    void onBulkRefused(ConverterSession::Refusal why);
    void onStored(quint64 ticket, const StoreResult &result);
    void showNote(const QString &text);
    void showNextTag();

    MainDisp &m_window;
    Services &m_services;
    ConverterSession &m_session;
    RecordConfig m_config;
    RecordWriter *m_writer = nullptr;
    std::unique_ptr<TagPrompter> m_dialogPrompter;
    TagPrompter *m_testPrompter = nullptr;
    TagPrompter::Answer m_next;       // set by Tag..., taken by the next job
    TagPrompter::Answer m_lastAsked;  // what the question offers next time
    std::optional<Job> m_job;
    std::optional<Source> m_source;
    QHash<quint64, JobRecord> m_submitted;
    QPointer<HistoryDialog> m_history;
    QAction *m_askTag = nullptr;
    QAction *m_asFound = nullptr;
};

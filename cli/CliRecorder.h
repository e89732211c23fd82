#pragma once

#include "cli/CliOptions.h"
#include "cli/PortOutcome.h"
#include "records/JobRecord.h"
#include "records/StoreResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class RecordWriter;
class SettingsStore;

// Ends each port's job in a record of the history: built from what the port run found, stored
// on the writer's thread, and a line on standard error when it did not reach its database.
class CliRecorder : public QObject {
    Q_OBJECT
public:
    CliRecorder(const CliOptions &options, const SettingsStore &settings,
                QObject *parent = nullptr);
    ~CliRecorder() override;

    // How long the results are waited for before `done` runs without the missing ones; the
    // records still get stored before the program ends.
    static constexpr int kResultWaitMs = 10000;

    // `done` runs once from the event loop when every record is stored or refused, or after
    // kResultWaitMs; never sooner, never twice.
    void record(const QList<PortOutcome> &outcomes, std::function<void()> done);
    // Whether outcome `index` of record() got a record, and where it went (nothing while
    // pending).
    bool made(int index) const { return m_tickets.contains(index); }
    std::optional<StoreResult> result(int index) const;
    // The uuid of outcome `index`'s record, pending or not; empty when it got none.
    QString uuid(int index) const { return m_uuids.value(index); }
    // Records submitted whose result has not come back: still being stored.
    int waiting() const { return m_waiting; }

    // The record of one port's run; nothing for a command that keeps none.
    static std::optional<JobRecord> recordFor(const CliOptions &options, const PortOutcome &o,
                                              const QByteArray &fileBytes);
    // The line for standard error; empty when the record is where it belongs.
    static QString note(const StoreResult &result);

Q_SIGNALS:
    // Every record submitted is stored or refused; after `done`, never before it.
    void settled();

private:
    void onStored(quint64 ticket, const StoreResult &result);
    void finish();

    const CliOptions &m_options;
    const SettingsStore &m_settings;
    RecordWriter *m_writer = nullptr;
    int m_waiting = 0;
    std::function<void()> m_done;
    QHash<int, quint64> m_tickets;  // outcome index -> the writer's ticket
    QHash<int, StoreResult> m_results;
    QHash<int, QString> m_uuids;
};

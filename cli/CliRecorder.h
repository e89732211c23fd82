#pragma once

#include "cli/CliOptions.h"
#include "cli/PortOutcome.h"
#include "records/JobRecord.h"
#include "records/StoreResult.h"

#include <QByteArray>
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

    // `done` runs from the event loop once every record is stored or refused; never sooner.
    void record(const QList<PortOutcome> &outcomes, std::function<void()> done);

    // The record of one port's run; nothing for a command that keeps none.
    static std::optional<JobRecord> recordFor(const CliOptions &options, const PortOutcome &o,
                                              const QByteArray &fileBytes);
    // The line for standard error; empty when the record is where it belongs.
    static QString note(const StoreResult &result);

private:
    void onStored(quint64 ticket, const StoreResult &result);

    const CliOptions &m_options;
    const SettingsStore &m_settings;
    RecordWriter *m_writer = nullptr;
    int m_waiting = 0;
    std::function<void()> m_done;
};

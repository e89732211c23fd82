#include "cli/CliRecorder.h"

#include "platform/MessageCatalogue.h"
#include "platform/SettingsStore.h"
#include "records/RecordConfig.h"
#include "records/RecordWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

CliRecorder::CliRecorder(const CliOptions &options, const SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_settings(settings)
{
}

CliRecorder::~CliRecorder() = default;

std::optional<JobRecord> CliRecorder::recordFor(const CliOptions &options, const PortOutcome &o,
                                                const QByteArray &fileBytes)
{
    if (!options.recordsJob())
        return std::nullopt;
    JobRecord::Context c;
    switch (options.command) {
    case CliOptions::Command::Write:
        c.operation = JobRecord::Operation::Write;
        break;
    case CliOptions::Command::Verify:
        c.operation = JobRecord::Operation::Verify;
        break;
    case CliOptions::Command::Compare:
        c.operation = JobRecord::Operation::Compare;
        break;
    default:
        c.operation = JobRecord::Operation::Read;
        break;
    }
    c.origin = JobRecord::Origin::CommandLine;
    c.program = QStringLiteral("kurvix7-cli");
    c.programVersion = QCoreApplication::applicationVersion();
    c.port = o.port;
    c.device = o.device;
    c.connected = o.connected;
    c.portError = o.portError;
    c.modelCode = o.modelCode;
    c.station = o.station;
    c.tag = options.tag;
    c.note = options.note;
    c.expected = o.expected;
    c.fileName = o.file;
    c.fileBytes = fileBytes;
    c.readCodes = o.readCodes;
    c.asFound = o.asFound;
    if (o.report)
        return JobRecord::fromReport(*o.report, c);
    const std::optional<JobRecord::Outcome> outcome = JobRecord::outcomeFrom(o.outcome);
    return JobRecord::withoutReport(outcome.value_or(JobRecord::Outcome::NoConnection), c);
}

std::optional<StoreResult> CliRecorder::result(int index) const
{
    // Absent while the store has not answered: pending, not "stored nowhere".
    const auto it = m_results.constFind(index);
    if (it == m_results.cend())
        return std::nullopt;
    return *it;
}

QString CliRecorder::note(const StoreResult &result)
{
    switch (result.place) {
    case StoreResult::Place::Spooled:
        return MessageCatalogue::text(MessageId::RecordSpooled).arg(result.reason);
    case StoreResult::Place::Nowhere:
        return MessageCatalogue::text(MessageId::RecordNotStored).arg(result.reason);
    case StoreResult::Place::Local:
    case StoreResult::Place::Shared:
        break;
    }
    return {};
}

void CliRecorder::record(const QList<PortOutcome> &outcomes, std::function<void()> done)
{
    m_done = std::move(done);
    for (int index = 0; index < outcomes.size(); ++index) {
        const PortOutcome &o = outcomes.at(index);
        QByteArray bytes;
        if (!o.file.isEmpty()) {
            // The bytes as they are now: the file the job read, or the one a read wrote.
            QFile file(o.file);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        const std::optional<JobRecord> r = recordFor(m_options, o, bytes);
        if (!r)
            continue;
        if (!m_writer) {
            m_writer = new RecordWriter(RecordConfig::fromSettings(m_settings), this);
            connect(m_writer, &RecordWriter::stored, this, &CliRecorder::onStored);
        }
        m_tickets.insert(index, m_writer->submit(*r));
        m_uuids.insert(index, r->uuid);
        ++m_waiting;
    }
    if (m_waiting == 0)
        QTimer::singleShot(0, this, &CliRecorder::finish);
    else
        QTimer::singleShot(kResultWaitMs, this, &CliRecorder::finish);
}

void CliRecorder::finish()
{
    if (!m_done)
        return;
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    done();
    if (m_waiting == 0)
        Q_EMIT settled();
}

void CliRecorder::onStored(quint64 ticket, const StoreResult &result)
{
    const int index = m_tickets.key(ticket, -1);
    if (index >= 0)
        m_results.insert(index, result);
    const QString line = note(result);
    if (!line.isEmpty()) {
        std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    if (--m_waiting > 0)
        return;
    if (m_done)
        finish();
    else
        Q_EMIT settled();
}

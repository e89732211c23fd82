/*
 * Routes the operator's scans to the station's slots and keeps the pass and fail counters and the
 * recent attempts. The constructor makes one StationSlot per port of the job, numbered from 1,
 * lets the shared recorder observe each slot's engine and forwards each slot's signals. The slots'
 * timers do not poll until start runs. scan checks the tag, picks a slot and starts it with the
 * plan from planFor; each line for the operator goes through say, which keeps it and emits
 * messageChanged.
 */
#include "line/StationModel.h"

#include "platform/MessageCatalogue.h"
#include "records/JobRecorder.h"

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

QString StationModel::noteFor(int slot)
{
    return QStringLiteral("line station, slot %1").arg(slot);
}

StationModel::StationModel(LineJob job, JobRecorder &recorder, StationSlot::PortResolver resolver,
                           QObject *parent)
    : QObject(parent),
      m_job(std::move(job)),
      m_recorder(recorder)
{
    for (int i = 0; i < m_job.ports.size(); ++i) {
        auto slot = std::make_unique<StationSlot>(i + 1, m_job.ports.at(i), resolver);
        // Observed before start, so the recorder sees each engine from its first job.
        m_recorder.observe(slot->engine());
        connect(slot.get(), &StationSlot::changed, this, &StationModel::slotChanged);
        connect(slot.get(), &StationSlot::jobEnded, this, &StationModel::onJobEnded);
        connect(slot.get(), &StationSlot::tagGivenBack, this,
                [this](int number, const QString &tag) {
                    say(t(MessageId::TagGivenBack).arg(number).arg(tag), false);
                });
        m_slots.push_back(std::move(slot));
    }
}

StationModel::~StationModel() = default;

void StationModel::start()
{
    // The slots' first checks spread over the poll interval, not all on one tick.
    const int count = slotCount();
    for (int i = 0; i < count; ++i) {
        StationSlot *slot = m_slots.at(std::size_t(i)).get();
        // Worked example: 4 slots and a 1000 ms interval give offsets of 0, 250, 500 and 750 ms.
        const int offset = int(StationSlot::kPollInterval.count()) * i / qMax(1, count);
        // The slot is the timer's context object, so the call is dropped if the slot is destroyed
        // before it fires.
        QTimer::singleShot(offset, slot, [slot] {
            slot->poll();
            slot->setPolling(true);
        });
    }
}

JobPlan StationModel::planFor(int slot, const QString &tag) const
{
    JobPlan plan;
    plan.kind = JobPlan::Kind::Write;
    plan.table = m_job.table;
    plan.readBack = m_job.readBack;
    plan.asFound = m_job.asFound;
    plan.source = JobPlan::Source{m_job.dataFileName, m_job.dataSha256, std::nullopt};
    plan.front = JobPlan::Front::LineStation;
    // slot is 1-based and must lie in 1..slotCount, since ports[slot - 1] is that slot's port.
    plan.port = m_job.ports.at(slot - 1).name;
    plan.tag = tag;
    plan.note = noteFor(slot);
    return plan;
}

StationModel::ScanResult StationModel::scan(const QString &text)
{
    const QString tag = text.trimmed();
    const int chosen = m_chosen;
    // The choice is used up by this scan, started or refused, so a refused scan does not steer the
    // next one.
    m_chosen = 0;
    if (!m_job.tagMatches(tag)) {
        say(t(MessageId::ScanNoMatch).arg(tag, m_job.tagPattern), true);
        return ScanResult::Refused;
    }
    // A tag may be on only one busy slot; a slot showing Pass or Fail is not busy, so the same tag
    // can be scanned again for a retest.
    for (const auto &slot : m_slots) {
        if (slot->busy() && slot->tag() == tag) {
            say(t(MessageId::ScanTagInUse).arg(tag).arg(slot->number()), true);
            return ScanResult::Refused;
        }
    }
    StationSlot *target = nullptr;
    if (chosen > 0) {
        StationSlot &slot = slotAt(chosen);
        // A chosen slot takes a tag for any unit that answers, a retest too.
        if (slot.busy() || !slot.unitPresent() || slot.state() == StationSlot::State::Present) {
            say(t(MessageId::ScanSlotBusy)
                    .arg(chosen)
                    .arg(slot.reason().isEmpty() ? StationSlot::stateText(slot.state())
                                                 : slot.reason()),
                true);
            return ScanResult::Refused;
        }
        target = &slot;
    } else {
        // The largest presentOrder wins: slot 2 at order 5 and slot 3 at order 7 give slot 3; a
        // slot not waiting for a tag has order 0 and is skipped.
        for (const auto &slot : m_slots) {
            if (slot->presentOrder() > 0 && !slot->busy() &&
                (!target || slot->presentOrder() > target->presentOrder()))
                target = slot.get();
        }
    }
    if (!target) {
        say(t(MessageId::ScanNoSlot).arg(tag), true);
        return ScanResult::Refused;
    }
    target->startJob(planFor(target->number(), tag));
    say(t(MessageId::ScanAssigned).arg(tag).arg(target->number()), false);
    return ScanResult::Started;
}

void StationModel::chooseSlot(int number)
{
    if (number < 1 || number > slotCount())
        return;
    m_chosen = number;
    say(t(MessageId::SlotChosen).arg(number), false);
}

void StationModel::cancelSlot(int number)
{
    if (number >= 1 && number <= slotCount())
        slotAt(number).cancel();
}

void StationModel::endProgram()
{
    for (const auto &slot : m_slots)
        slot->endProgram();
}

void StationModel::onJobEnded(int number, const JobResult &result, bool passed,
                              const QString &reason, const QString &verdict)
{
    (passed ? m_counters.passed : m_counters.failed) += 1;
    m_attempts.prepend(
        {QDateTime::currentDateTime(), number, result.plan.tag, passed, reason, verdict});
    // Newest first, so trimming from the end drops the oldest past kLastAttempts.
    while (m_attempts.size() > kLastAttempts)
        m_attempts.removeLast();
    Q_EMIT countersChanged();
}

void StationModel::say(const QString &message, bool refused)
{
    m_message = message;
    Q_EMIT messageChanged(message, refused);
}

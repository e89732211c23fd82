#pragma once

#include "line/LineJob.h"
#include "line/StationSlot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class JobRecorder;

// The line station without its window: the job, its slots each on its own engine, the scans
// routed to them, the counters and the last attempts. One recorder observes every slot's engine;
// the station has no job logic of its own, it only makes each slot's plan.
class StationModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kLastAttempts = 20;
    // The note every record of the station carries, with its slot number.
    static QString noteFor(int slot);

    struct Attempt {
        QDateTime time;  // local time of the verdict
        int slot = 0;
        QString tag;
        bool passed = false;
        QString reason;
        QString verdict;  // "PASS", "FAIL: X5 refused (code 3)", "written, not verified"
    };
    struct Counters {
        int passed = 0;
        int failed = 0;
        int total() const { return passed + failed; }
        // Percent passed, 0 before the first verdict.
        double yield() const { return total() == 0 ? 0.0 : 100.0 * passed / total(); }
    };
    enum class ScanResult { Started, Refused };

    StationModel(LineJob job, JobRecorder &recorder, StationSlot::PortResolver resolver,
                 QObject *parent = nullptr);
    ~StationModel() override;

    const LineJob &job() const { return m_job; }
    int slotCount() const { return int(m_slots.size()); }
    // Slot n, 1-based.
    StationSlot &slotAt(int number) const { return *m_slots.at(std::size_t(number - 1)); }
    const Counters &counters() const { return m_counters; }
    // Newest first, at most kLastAttempts.
    const QList<Attempt> &attempts() const { return m_attempts; }
    int chosenSlot() const { return m_chosen; }
    QString message() const { return m_message; }

    // Every slot polls its port from now on.
    void start();
    // A scan (the scanner's text without its Enter): a tag that matches the job's pattern goes to
    // the chosen slot, or else to the slot that most recently became present without a tag.
    ScanResult scan(const QString &text);
    // The operator pressed a slot's number: the next scan goes there.
    void chooseSlot(int number);
    void cancelSlot(int number);
    // The program ends: every running job ends with its report.
    void endProgram();

    // The plan a slot runs for a tag.
    JobPlan planFor(int slot, const QString &tag) const;

Q_SIGNALS:
    void slotChanged(int number);
    void countersChanged();
    // A line for the operator; refused: a scan that started nothing (the window beeps).
    void messageChanged(const QString &message, bool refused);

private:
    void onJobEnded(int number, const JobResult &result, bool passed, const QString &reason,
                    const QString &verdict);
    void say(const QString &message, bool refused);

    LineJob m_job;
    JobRecorder &m_recorder;
    std::vector<std::unique_ptr<StationSlot>> m_slots;
    Counters m_counters;
    QList<Attempt> m_attempts;
    int m_chosen = 0;
    QString m_message;
};

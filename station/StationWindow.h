#pragma once

#include "station/SlotTile.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QTimer>

class Beeper;
class JobTally;
class QLabel;
class QLineEdit;
class QTableWidget;
class SpokenLine;
class StationModel;

// The line station's window: the counters at the top, a tile per slot, the scan field that
// has the focus, and the last attempts; a screen reader hears each scan's routing and verdict. It
// shows the model and passes the operator's scans and Cancel on; the job's values are shown nowhere
// to be edited.
class StationWindow : public QMainWindow {
    Q_OBJECT
public:
    // tally: the job's counts from the records, shown beside the station's own; none for none.
    StationWindow(StationModel &model, const QString &jobPath, Beeper &beeper,
                  JobTally *tally = nullptr, QWidget *parent = nullptr);

    QLineEdit *scanField() const { return m_scan; }
    SlotTile *tile(int number) const { return m_tiles.at(number - 1); }
    QLabel *countersLabel() const { return m_counters; }
    QLabel *jobCountersLabel() const { return m_jobCounters; }
    QLabel *messageLabel() const { return m_message; }
    QTableWidget *attemptsTable() const { return m_attempts; }
    SpokenLine *spokenLine() const { return m_spoken; }
    // The view a slot's tile is given now.
    SlotTile::View viewOf(int number) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void onScan();
    void refreshTile(int number);
    // A tile's progress is repainted a few times a second, not at each exchange.
    void markDirty(int number);
    void refreshDirty();
    void refreshCounters();
    // The last attempts, newest on top.
    void refreshAttempts();
    void refreshJobCounters();
    void onMessage(const QString &message, bool refused);
    // The verdicts given since the last one spoken, oldest first.
    void speakVerdicts();

    StationModel &m_model;
    Beeper &m_beeper;
    JobTally *m_tally = nullptr;
    QLabel *m_counters = nullptr;
    QLabel *m_jobCounters = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_scan = nullptr;
    QTableWidget *m_attempts = nullptr;
    SpokenLine *m_spoken = nullptr;
    int m_verdictsSpoken = 0;
    QList<SlotTile *> m_tiles;
    QSet<int> m_dirty;
    QTimer m_refresh;
};

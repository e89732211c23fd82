/*
 * Builds and drives the station's window: the session counters, the counters for this job, the job
 * line, a grid of slot tiles, the table of last attempts and the scan field. Text entered in the
 * scan field goes to the model either as a slot choice or as a tag. The model's signals come back
 * as repaints of tiles and counters and as messages. Slot changes are gathered in a dirty set and
 * painted by a single-shot timer, while a counters change repaints every tile at once, updates the
 * attempts table and speaks the new verdicts. The scan field keeps the focus so that a scanner
 * always types into it.
 */
#include "station/StationWindow.h"

#include "line/JobTally.h"
#include "line/StationModel.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/gui/SpokenLine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString t(MessageId id) { return MessageCatalogue::text(id); }

QFont pixels(QFont font, int size, bool bold)
{
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

QString onOff(bool on) { return t(on ? MessageId::WordOn : MessageId::WordOff); }

// The yield is printed with one decimal, so 87.5 shows as "87.5 %" and 90 as "90.0 %".
QString countersText(const StationModel::Counters &c)
{
    return QStringLiteral("%1 %2    %3 %4    %5 %6    %7 %8 %")
        .arg(t(MessageId::CounterPassed))
        .arg(c.passed)
        .arg(t(MessageId::CounterFailed))
        .arg(c.failed)
        .arg(t(MessageId::CounterTotal))
        .arg(c.total())
        .arg(t(MessageId::CounterYield))
        .arg(QString::number(c.yield(), 'f', 1));
}

// Sixteen slots report progress some six hundred times a second; the eye reads a few.
constexpr std::chrono::milliseconds kRefreshInterval{100};
}  // namespace

StationWindow::StationWindow(StationModel &model, const QString &jobPath, Beeper &beeper,
                             JobTally *tally, QWidget *parent)
    : QMainWindow(parent),
      m_model(model),
      m_beeper(beeper),
      m_tally(tally)
{
    const LineJob &job = model.job();
    setWindowTitle(t(MessageId::StationTitle) + QStringLiteral(" - ") +
                   QFileInfo(jobPath).fileName());
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    m_counters = new QLabel(central);
    m_counters->setObjectName(QStringLiteral("counters"));
    m_counters->setFont(pixels(font(), 30, true));
    layout->addWidget(m_counters);
    m_jobCounters = new QLabel(central);
    m_jobCounters->setObjectName(QStringLiteral("jobCounters"));
    m_jobCounters->setFont(pixels(font(), 22, true));
    // Without a tally this label stays hidden, and refreshJobCounters returns without touching it.
    m_jobCounters->setVisible(tally != nullptr);
    layout->addWidget(m_jobCounters);
    auto *jobLine =
        new QLabel(t(MessageId::StationJobLine)
                           .arg(QFileInfo(jobPath).fileName(), job.dataFileName,
                                onOff(job.readBack), onOff(job.asFound), job.tagPattern) +
                       QStringLiteral("  ") + t(MessageId::ValuesLocked),
                   central);
    jobLine->setObjectName(QStringLiteral("jobLine"));
    jobLine->setWordWrap(true);
    layout->addWidget(jobLine);

    auto *middle = new QHBoxLayout;
    auto *grid = new QGridLayout;
    const int count = model.slotCount();
    // One or two slots share a single row, three or four use two columns, five to nine use three,
    // and more use four. With 16 slots, slot 6 sits at row (6-1)/4 = 1, column (6-1)%4 = 1.
    const int columns = count <= 2 ? count : count <= 4 ? 2 : count <= 9 ? 3 : 4;
    for (int n = 1; n <= count; ++n) {
        auto *tile = new SlotTile(central);
        tile->setObjectName(QStringLiteral("slot%1").arg(n));
        connect(tile, &SlotTile::cancelClicked, this,
                [this](int number) { m_model.cancelSlot(number); });
        // Every tile is refreshed because the chosen mark leaves one tile and lands on another.
        connect(tile, &SlotTile::chosen, this, [this](int number) {
            m_model.chooseSlot(number);
            for (int k = 1; k <= m_model.slotCount(); ++k)
                refreshTile(k);
        });
        grid->addWidget(tile, (n - 1) / columns, (n - 1) % columns);
        m_tiles << tile;
    }
    middle->addLayout(grid, 1);

    auto *side = new QVBoxLayout;
    auto *lastLabel = new QLabel(t(MessageId::LastAttempts), central);
    lastLabel->setFont(pixels(font(), 18, true));
    side->addWidget(lastLabel);
    // Four columns: time, slot, tag and verdict. setAttemptRow colours column 3, the verdict.
    m_attempts = new QTableWidget(0, 4, central);
    m_attempts->setObjectName(QStringLiteral("attempts"));
    m_attempts->setHorizontalHeaderLabels({t(MessageId::ColumnTime), t(MessageId::ColumnSlot),
                                           t(MessageId::ColumnTag), t(MessageId::ColumnVerdict)});
    m_attempts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_attempts->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab from the scan field, and left by Tab: a scan typed there goes to the scan
    // field (eventFilter).
    m_attempts->setFocusPolicy(Qt::TabFocus);
    // With tab-key navigation off, Tab leaves the table instead of moving between its cells.
    m_attempts->setTabKeyNavigation(false);
    m_attempts->setAccessibleName(t(MessageId::LastAttempts));
    m_attempts->installEventFilter(this);
    m_attempts->verticalHeader()->hide();
    m_attempts->horizontalHeader()->setStretchLastSection(true);
    m_attempts->setMinimumWidth(380);
    side->addWidget(m_attempts, 1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto *scanRow = new QHBoxLayout;
    auto *scanLabel = new QLabel(t(MessageId::ScanLabel), central);
    scanLabel->setFont(pixels(font(), 24, true));
    scanRow->addWidget(scanLabel);
    m_scan = new QLineEdit(central);
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setAccessibleName(t(MessageId::ScanLabel));
    m_scan->setFont(pixels(font(), 24, false));
    m_scan->setPlaceholderText(t(MessageId::ScanHint));
    m_scan->setMaxLength(128);
    scanLabel->setBuddy(m_scan);
    scanRow->addWidget(m_scan, 2);
    m_message = new QLabel(central);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setFont(pixels(font(), 20, true));
    m_message->setWordWrap(true);
    scanRow->addWidget(m_message, 3);
    layout->addLayout(scanRow);
    setCentralWidget(central);
    // What a screen reader speaks, shown for whoever stands by too.
    m_spoken = new SpokenLine(this);
    statusBar()->addWidget(m_spoken, 1);

    connect(m_scan, &QLineEdit::returnPressed, this, &StationWindow::onScan);
    // The timer is single-shot and markDirty starts it only when it is idle, so the first change
    // in a burst opens a 100 ms window and later changes just join the set.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshInterval);
    connect(&m_refresh, &QTimer::timeout, this, &StationWindow::refreshDirty);
    connect(&m_model, &StationModel::slotChanged, this, &StationWindow::markDirty);
    connect(&m_model, &StationModel::countersChanged, this, &StationWindow::refreshCounters);
    connect(&m_model, &StationModel::messageChanged, this, &StationWindow::onMessage);
    // The scan field keeps the focus, but for the last attempts reached by Tab: a scanner types
    // into whatever has it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Only focus moves inside this window are pulled back to the scan field; other windows
        // keep their own focus.
        if (now && now != m_scan && now != m_attempts && now->window() == this)
            m_scan->setFocus();
    });
    if (m_tally)
        connect(m_tally, &JobTally::changed, this, &StationWindow::refreshJobCounters);
    // The first views are filled in here, before the model has sent any signal.
    for (int n = 1; n <= count; ++n)
        refreshTile(n);
    refreshCounters();
    refreshJobCounters();
    resize(1500, 950);
}

void StationWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Each time the window is shown, the scan field takes the focus.
    m_scan->setFocus();
}

bool StationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A scan arriving while the last attempts have the focus is not lost: its keys go to the
    // scan field, which takes the focus back.
    if (watched == m_attempts && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Printable text without Ctrl or Alt counts as typed, so arrows, Tab and shortcuts still
        // reach the table.
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_scan->setFocus();
            // The key press is handed to the scan field and consumed, so the table does not also
            // act on it.
            QApplication::sendEvent(m_scan, event);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    // A running job ends with its report, recorded as every other.
    m_model.endProgram();
    event->accept();
}

void StationWindow::onScan()
{
    const QString text = m_scan->text().trimmed();
    // The field is cleared before the text is handled, so the next scan starts empty even when
    // this one is refused.
    m_scan->clear();
    if (text.isEmpty())
        return;
    // A slot's number typed and Enter, when it is no tag: the next scan goes to that slot.
    bool number = false;
    const int slot = text.toInt(&number);
    // With 16 slots, "3" chooses slot 3 unless the job's tag pattern accepts "3". Text such as "0"
    // or "17", or any non-number, is passed to the model as a scan.
    if (number && slot >= 1 && slot <= m_model.slotCount() && !m_model.job().tagMatches(text)) {
        m_model.chooseSlot(slot);
    } else {
        m_model.scan(text);
    }
    // All tiles are refreshed because a scan or a choice can move the chosen mark and change the
    // slot that receives the tag.
    for (int n = 1; n <= m_model.slotCount(); ++n)
        refreshTile(n);
}

void StationWindow::onMessage(const QString &message, bool refused)
{
    m_message->setText(message);
    m_spoken->say(message);
    m_message->setStyleSheet(
        refused ? QStringLiteral("color: %1;").arg(SlotTile::failColor().name()) : QString());
    if (refused)
        m_beeper.beep();
}

SlotTile::View StationWindow::viewOf(int number) const
{
    // The tile's view is built from the slot's current state on each call; nothing is cached here.
    const StationSlot &slot = m_model.slotAt(number);
    using S = StationSlot::State;
    SlotTile::View v;
    v.number = number;
    v.port = slot.port().name;
    v.state = StationSlot::stateText(slot.state());
    v.tag = slot.tag();
    v.reason = slot.reason();
    v.chosen = m_model.chosenSlot() == number;
    v.cancellable = slot.busy();
    v.disconnected = slot.state() == S::Disconnected;
    switch (slot.state()) {
    case S::Running:
        v.detail = QStringLiteral("%1  %2/%3")
                       .arg(StationSlot::phaseText(slot.phase()))
                       .arg(slot.item())
                       .arg(PointTable::kLastItem);
        // Integer percentage of the items done: item 0 gives 0, the last item gives 100, and a
        // half-way item gives 50.
        v.progress = slot.item() * 100 / PointTable::kLastItem;
        break;
    case S::Pass:
    case S::Fail:
        v.verdict = slot.state() == S::Pass ? SlotTile::Verdict::Pass : SlotTile::Verdict::Fail;
        v.verdictText = slot.verdictText();
        // Once a verdict is in, the state line shows the slot's number and the tag line shows the
        // tag that was tested.
        v.state = t(MessageId::SlotNumber).arg(number);
        v.tag = slot.lastTag();
        break;
    case S::WaitingForTag:
    case S::Present:
        if (slot.modelCode() != 0)
            v.detail = t(MessageId::ModelShown).arg(slot.modelCode());
        break;
    case S::Empty:
    case S::Disconnected:
        if (slot.lastPassed())
            v.detail = t(MessageId::SlotLast).arg(slot.lastTag(), slot.verdictText());
        break;
    }
    // The name says the slot once, its tag, and the state or else the verdict with its reason;
    // not the running phase, which changes many times a second.
    const QString tag =
        v.tag.isEmpty() ? t(MessageId::SlotNoTag) : t(MessageId::SlotTag).arg(v.tag);
    // For a verdict, the spoken state is the slot's last verdict text rather than the large text
    // on the tile.
    QString state = v.verdict != SlotTile::Verdict::None ? slot.lastVerdictText()
                                                         : StationSlot::stateText(slot.state());
    // The detail is spoken only when the tile is neither running nor showing a verdict, so the
    // running phase never enters the name.
    if (v.verdict == SlotTile::Verdict::None && v.progress < 0 && !v.detail.isEmpty())
        state += QStringLiteral(", ") + v.detail;
    v.name = t(MessageId::SlotAccessible).arg(number).arg(v.port, tag, state);
    return v;
}

void StationWindow::markDirty(int number)
{
    // The set holds each slot once, so a slot that changes many times within 100 ms is painted
    // once.
    m_dirty.insert(number);
    if (!m_refresh.isActive())
        m_refresh.start();
}

void StationWindow::refreshDirty()
{
    // The set is emptied before painting, so changes signalled during the refresh start a new
    // batch.
    const QSet<int> dirty = std::exchange(m_dirty, {});
    for (int number : dirty)
        refreshTile(number);
}

void StationWindow::refreshTile(int number)
{
    if (number >= 1 && number <= m_tiles.size())
        m_tiles.at(number - 1)->setView(viewOf(number));
}

void StationWindow::refreshCounters()
{
    // A verdict shows with its count at once.
    m_dirty.clear();
    // Every tile is painted here, which covers the dirty marks just dropped; a timer still running
    // then fires on an empty set.
    for (int n = 1; n <= m_model.slotCount(); ++n)
        refreshTile(n);
    const StationModel::Counters &c = m_model.counters();
    m_counters->setText(countersText(c) +
                        QStringLiteral("    (%1)").arg(t(MessageId::CounterSinceOpened)));
    refreshAttempts();
    speakVerdicts();
}

void StationWindow::speakVerdicts()
{
    // m_verdictsSpoken is the total already spoken. With 10 spoken and a total of 13, three are
    // fresh: indices 2, 1 and 0 of the attempts, which are spoken oldest first.
    const int given = m_model.counters().total();
    const QList<StationModel::Attempt> &attempts = m_model.attempts();
    // The count is capped at the attempts kept. If the total falls below the spoken count, fresh
    // is negative and nothing is said.
    const int fresh = qMin(given - m_verdictsSpoken, int(attempts.size()));
    m_verdictsSpoken = given;
    for (int i = fresh - 1; i >= 0; --i) {
        const StationModel::Attempt &a = attempts.at(i);
        m_spoken->say(t(MessageId::SpokenVerdict).arg(a.slot).arg(a.tag, a.verdict));
    }
}

namespace {
QStringList attemptCells(const StationModel::Attempt &a)
{
    // The cells follow the order of the table's headers: time, slot, tag, verdict.
    return {a.time.toString(QStringLiteral("HH:mm:ss")), QString::number(a.slot), a.tag, a.verdict};
}

void setAttemptRow(QTableWidget &table, int row, const StationModel::Attempt &a)
{
    const QStringList cells = attemptCells(a);
    for (int col = 0; col < cells.size(); ++col) {
        auto *item = new QTableWidgetItem(cells.at(col));
        if (col == 3)
            item->setForeground(a.passed ? SlotTile::passColor() : SlotTile::failColor());
        table.setItem(row, col, item);
    }
}

bool rowShows(const QTableWidget &table, int row, const StationModel::Attempt &a)
{
    const QStringList cells = attemptCells(a);
    for (int col = 0; col < cells.size(); ++col) {
        const QTableWidgetItem *item = table.item(row, col);
        // A missing item counts as a mismatch, which forces a full rebuild.
        if (!item || item->text() != cells.at(col))
            return false;
    }
    return true;
}
}  // namespace

void StationWindow::refreshAttempts()
{
    const QList<StationModel::Attempt> &attempts = m_model.attempts();
    const int rows = m_attempts->rowCount();
    // A verdict puts one attempt on top of those shown: one row in, the oldest out, and the
    // columns widened for it alone. Measuring every row at each of sixteen verdicts arriving
    // together held the window for milliseconds.
    const bool onTop = rows > 0 && attempts.size() > 1 &&
                       int(attempts.size()) == qMin(rows + 1, StationModel::kLastAttempts) &&
                       rowShows(*m_attempts, 0, attempts.at(1));
    if (!onTop) {
        m_attempts->setRowCount(int(attempts.size()));
        for (int row = 0; row < attempts.size(); ++row)
            setAttemptRow(*m_attempts, row, attempts.at(row));
        // A full rebuild measures every row to size the columns.
        m_attempts->resizeColumnsToContents();
        return;
    }
    m_attempts->insertRow(0);
    setAttemptRow(*m_attempts, 0, attempts.first());
    // Rows beyond the model's count are removed from the bottom, which drops the oldest.
    while (m_attempts->rowCount() > attempts.size())
        m_attempts->removeRow(m_attempts->rowCount() - 1);
    // The last column stretches.
    for (int col = 0; col < m_attempts->columnCount() - 1; ++col) {
        // Only the new row is measured, and columns only ever widen on this path.
        const int wanted = m_attempts->sizeHintForIndex(m_attempts->model()->index(0, col)).width();
        if (wanted > m_attempts->columnWidth(col))
            m_attempts->setColumnWidth(col, wanted);
    }
}

void StationWindow::refreshJobCounters()
{
    if (!m_tally)
        return;
    QString text;
    // An error takes precedence over the reading notice, and the counters appear only once the
    // tally is ready.
    if (!m_tally->error().isEmpty())
        text = t(MessageId::TallyNotRead).arg(m_tally->error());
    else if (!m_tally->ready())
        text = t(MessageId::TallyReading);
    else
        text = countersText(m_tally->counters());
    m_jobCounters->setText(text + QStringLiteral("    (%1)").arg(t(MessageId::CounterThisJob)));
}

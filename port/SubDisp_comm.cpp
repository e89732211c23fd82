/*
 * Builds the port selection dialog: an editable combo box of the port names, a map of each name to
 * its device and presence, and the system's serial ports, which a background scan fills in. The
 * scan starts once, after the first show, and runs the scanner through QtConcurrent; its finished
 * signal feeds showScan, which refreshes both lists. Choosing a name in the combo box or the map
 * sets m_selected. Assigning puts the chosen system device into m_pendingDevices for that name, or
 * for entry 0 when none is chosen. OK stores the name and every pending mapping; Cancel stores
 * nothing.
 */
#include "port/SubDisp_comm.h"

#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/gui/SpokenLine.h"
#include "platform/gui/SpokenValue.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr MessageId kMsgTitle = MessageId::PortSelection;
constexpr MessageId kMsgCancel = MessageId::Cancel;
constexpr MessageId kMsgPortsAndDevices = MessageId::PortsAndDevices;
constexpr MessageId kMsgPort = MessageId::Port;
constexpr MessageId kMsgDevice = MessageId::Device;
constexpr MessageId kMsgState = MessageId::PortState;
constexpr MessageId kMsgPresent = MessageId::PortPresent;
constexpr MessageId kMsgAbsent = MessageId::PortAbsent;
constexpr MessageId kMsgSystemPorts = MessageId::SystemPorts;
constexpr MessageId kMsgDescription = MessageId::PortDescription;
constexpr MessageId kMsgMaker = MessageId::PortMaker;
constexpr MessageId kMsgUsbId = MessageId::UsbId;
constexpr MessageId kMsgSearching = MessageId::SearchingPorts;
constexpr MessageId kMsgNoPorts = MessageId::NoPortsFound;
constexpr MessageId kMsgAssign = MessageId::AssignPort;

// These are the rows the system list shows before it scrolls; fitRows turns this into a minimum
// height only.
constexpr int kSystemRowsShown = 4;
constexpr int kWidth = 560;

QString t(MessageId id) { return MessageCatalogue::text(id); }

// Heights the list to show the given number of rows without scrolling.
void fitRows(QTreeWidget *list, int rows)
{
    // Each row counts as the font height plus four pixels. With a 16-pixel font, a 20-pixel
    // header, 4 rows and a 1-pixel frame, this gives 20 + 4 × 20 + 2 = 102.
    const int row = list->fontMetrics().height() + 4;
    list->setMinimumHeight(list->header()->sizeHint().height() + rows * row +
                           2 * list->frameWidth());
}

// Makes a flat list with focus on the whole row; the last column takes the spare width, so callers
// resize only the columns before it.
QTreeWidget *makeList(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    return list;
}
}  // namespace

// settings and portText are held by reference, so both must outlive the dialog; OK is the only
// place that writes portText.
SubDisp_comm::SubDisp_comm(Beeper &beeper, SettingsStore &settings, QString &portText,
                           QWidget *parent)
    : QDialog(parent),
      m_beeper(beeper),
      m_settings(settings),
      m_portText(portText)
{
    setObjectName(QStringLiteral("SubDisp_comm"));
    setWindowTitle(t(kMsgTitle));

    m_frame1 = new QGroupBox(t(kMsgTitle), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_cmbPort = new QComboBox(m_frame1);
    m_cmbPort->setObjectName(QStringLiteral("Cmb_port"));
    // With NoInsert, typed text never becomes a new entry. Index -1 shows no port as chosen until
    // the user picks one.
    m_cmbPort->setEditable(true);
    m_cmbPort->setInsertPolicy(QComboBox::NoInsert);
    m_cmbPort->addItems(PortSetting::portNames());
    m_cmbPort->setCurrentIndex(-1);
    m_cmbPort->setMinimumContentsLength(6);
    m_cmbPort->setAccessibleName(t(kMsgTitle));
    // Heard, not seen: the port as the box takes the focus and as the keys change it.
    auto *spoken = new SpokenLine(this);
    // At zero size and outside every layout, the line is never seen but still speaks.
    spoken->setGeometry(0, 0, 0, 0);
    // The combo box is the parent, so this goes when the box goes.
    new SpokenValue(m_cmbPort, spoken);
    auto *frameLayout = new QHBoxLayout(m_frame1);
    frameLayout->addWidget(m_cmbPort);
    frameLayout->addStretch();

    auto *mapBox = new QGroupBox(t(kMsgPortsAndDevices), this);
    m_portMap = makeList(mapBox, "portMap", {t(kMsgPort), t(kMsgDevice), t(kMsgState)});
    // Gives one row per port name, in the combo box's order, so a map row's index is also a combo
    // index and a list entry.
    for (const QString &name : PortSetting::portNames())
        m_portMap->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    m_portMap->setAccessibleName(t(kMsgPortsAndDevices));
    auto *mapLayout = new QVBoxLayout(mapBox);
    mapLayout->addWidget(m_portMap);

    auto *systemBox = new QGroupBox(t(kMsgSystemPorts), this);
    m_systemPorts = makeList(systemBox, "systemPorts",
                             {t(kMsgDevice), t(kMsgDescription), t(kMsgMaker), t(kMsgUsbId),
                              t(MessageId::PortStableName), t(MessageId::PortSerialNumber)});
    m_systemPorts->setAccessibleName(t(kMsgSystemPorts));
    m_scanState = new QLabel(t(kMsgSearching), systemBox);
    m_scanState->setObjectName(QStringLiteral("scanState"));
    m_assign = new QPushButton(systemBox);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    auto *assignRow = new QHBoxLayout;
    assignRow->addWidget(m_scanState, 1);
    assignRow->addWidget(m_assign);
    auto *systemLayout = new QVBoxLayout(systemBox);
    systemLayout->addWidget(m_systemPorts);
    systemLayout->addLayout(assignRow);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Command1_0"));
    m_cancel = new QPushButton(t(kMsgCancel), this);
    m_cancel->setObjectName(QStringLiteral("Command1_1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame1);
    layout->addWidget(mapBox, 1);
    layout->addWidget(systemBox, 1);
    layout->addLayout(buttons);

    // Typing into the edit field may match an entry; only a choice from the list counts.
    // QComboBox turns finished typing that matches an entry into an activation; that one is
    // ignored, while a choice from the list (highlighted first) or by the arrow keys counts.
    connect(m_cmbPort->lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_cmbPort, &QComboBox::highlighted, this, [this] { m_typed = false; });
    // An activation that follows typing only clears the flag, ready for the next one; any other
    // activation makes its index the selection.
    connect(m_cmbPort, &QComboBox::activated, this, [this](int index) {
        if (m_typed) {
            m_typed = false;
        } else {
            m_selected = index;
            refreshAssignButton();
        }
    });
    // A row of the port map is a choice from a list as well.
    connect(m_portMap, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { selectEntry(m_portMap->indexOfTopLevelItem(item)); });
    // The Assign button follows the system list's selection; a double-click assigns at once, as
    // the button does.
    connect(m_systemPorts, &QTreeWidget::itemSelectionChanged, this,
            &SubDisp_comm::refreshAssignButton);
    connect(m_systemPorts, &QTreeWidget::itemDoubleClicked, this, &SubDisp_comm::assignChosenPort);
    connect(m_assign, &QPushButton::clicked, this, &SubDisp_comm::assignChosenPort);

    // Tab goes from the combo box to the map, the system list, Assign, Cancel and then OK.
    setTabOrder(m_cmbPort, m_portMap);
    setTabOrder(m_portMap, m_systemPorts);
    setTabOrder(m_systemPorts, m_assign);
    setTabOrder(m_assign, m_cancel);
    setTabOrder(m_cancel, m_ok);
    connect(m_ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Command1_Click(1); });

    // Before the scan, m_systemDevices is empty, so presence here rests only on whether the device
    // path exists.
    refreshPortMap();
    refreshAssignButton();
    // All eight port rows and a few system ports, and no taller: at a scale factor of 2 the
    // dialog must still fit a 1080-line screen.
    fitRows(m_portMap, PortSetting::kPortCount);
    fitRows(m_systemPorts, kSystemRowsShown);
    // The width is fixed at kWidth; the height is the smallest the layout allows once the minimum
    // heights above are set.
    resize(QSize(kWidth, minimumSizeHint().height()));
}

// The scan runs on in the thread pool; its result is simply not shown.
SubDisp_comm::~SubDisp_comm() = default;

void SubDisp_comm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_scanStarted keeps a dialog that is shown again from scanning a second time.
    if (!m_scanStarted) {
        m_scanStarted = true;
        // After the dialog is on screen, so a slow system list never holds up its opening.
        QTimer::singleShot(0, this, &SubDisp_comm::startScan);
    }
}

void SubDisp_comm::startScan()
{
    // The watcher belongs to the dialog's thread, so finished, and with it showScan, runs there
    // and may touch the widgets.
    m_scan = new QFutureWatcher<QList<SerialPortScan::Port>>(this);
    connect(m_scan, &QFutureWatcherBase::finished, this,
            [this] { showScan(m_scan->future().result()); });
    // QtConcurrent::run takes its own copy of m_scanner, so a setScanner call after this point
    // does not change this scan.
    m_scan->setFuture(QtConcurrent::run(m_scanner));
}

void SubDisp_comm::showScan(const QList<SerialPortScan::Port> &ports)
{
    // The device list and the rows are both rebuilt from scratch, so m_systemDevices stays in step
    // with the rows; position i in one is row i in the other.
    m_scanFinished = true;
    m_systemDevices.clear();
    m_systemPorts->clear();
    for (const SerialPortScan::Port &port : ports) {
        m_systemDevices << port.device;
        m_systemPorts->addTopLevelItem(new QTreeWidgetItem(QStringList{
            port.device, port.description, port.maker, port.usbId, port.stableName, port.serial}));
    }
    for (int column = 0; column < m_systemPorts->columnCount() - 1; ++column)
        m_systemPorts->resizeColumnToContents(column);
    // An empty result shows the no-ports text; any other result clears the searching text.
    m_scanState->setText(ports.isEmpty() ? t(kMsgNoPorts) : QString());
    refreshPortMap();
    refreshAssignButton();
}

QString SubDisp_comm::deviceFor(int entry) const
{
    // A mapping assigned in this dialog overrides the stored one. An entry outside the names gets
    // an empty name from value().
    if (m_pendingDevices.contains(entry))
        return m_pendingDevices.value(entry);
    return PortSetting::deviceFor(m_settings, PortSetting::portNames().value(entry));
}

void SubDisp_comm::refreshPortMap()
{
    for (int entry = 0; entry < m_portMap->topLevelItemCount(); ++entry) {
        QTreeWidgetItem *row = m_portMap->topLevelItem(entry);
        const QString device = deviceFor(entry);
        // A pseudo-terminal or a device the system does not list is still there when it exists.
        const bool present = m_systemDevices.contains(device) || QFileInfo::exists(device);
        row->setText(MapDevice, device);
        row->setText(MapState, t(present ? kMsgPresent : kMsgAbsent));
    }
    for (int column = 0; column < m_portMap->columnCount() - 1; ++column)
        m_portMap->resizeColumnToContents(column);
}

int SubDisp_comm::targetEntry() const
{
    // Any selection out of range, -1 included, falls back to entry 0. For example, m_selected 9
    // with eight ports gives 0.
    return (m_selected >= 0 && m_selected < PortSetting::kPortCount) ? m_selected : 0;
}

void SubDisp_comm::refreshAssignButton()
{
    m_assign->setText(t(kMsgAssign).arg(PortSetting::portNames().at(targetEntry())));
    // The button is enabled only when the system list has both a current row and at least one
    // selected row; a current item can remain after the selection is cleared.
    m_assign->setEnabled(m_systemPorts->currentItem() != nullptr &&
                         !m_systemPorts->selectedItems().isEmpty());
}

void SubDisp_comm::assignChosenPort()
{
    const QList<QTreeWidgetItem *> chosen = m_systemPorts->selectedItems();
    if (chosen.isEmpty())
        return;
    // Only the first selected row's device is taken, and a second assignment to the same entry
    // replaces the first.
    m_pendingDevices.insert(targetEntry(), chosen.constFirst()->text(SystemDevice));
    refreshPortMap();
}

void SubDisp_comm::Command1_Click(int index)
{
    m_beeper.beep();
    if (index == 0) {
        // A selection out of range leaves portText as it was, but that value is still stored.
        if (m_selected >= 0 && m_selected < PortSetting::kPortCount)
            m_portText = PortSetting::portNames().at(m_selected);
        PortSetting::store(m_settings, m_portText);
        // Each pending mapping is stored under its port name, in the order of the entry numbers.
        for (auto it = m_pendingDevices.cbegin(); it != m_pendingDevices.cend(); ++it)
            PortSetting::storeDevice(m_settings, PortSetting::portNames().at(it.key()), it.value());
        accept();
    } else {
        reject();
    }
}

void SubDisp_comm::selectEntry(int index)
{
    // m_selected keeps the raw index, even -1 or one out of range; targetEntry makes it usable.
    // The map row is set only for an index in range.
    m_selected = index;
    m_cmbPort->setCurrentIndex(index);
    if (index >= 0 && index < m_portMap->topLevelItemCount())
        m_portMap->setCurrentItem(m_portMap->topLevelItem(index));
    refreshAssignButton();
}

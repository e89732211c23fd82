/*
 * Drives the serial-port selection dialog through its accessors, using a scripted scanner, a fake
 * beeper and an in-memory settings store. Each test builds the dialog with open() and waits for
 * scanFinished(). It then checks the two trees: the system's port list, and the fixed map of COM1
 * to COM8 onto device paths. A system port chosen for a map entry changes only the dialog until
 * OK, Command1(0), writes it to the settings and to the caller's port string. init() restores the
 * language, the fakes and the port before every test and data row.
 */
#include "port/SubDisp_comm.h"

#include "platform/MessageCatalogue.h"
#include "support/FakeBeeper.h"
#include "support/MemorySettingsStore.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Two ports: one with every detail filled in, and one with only a device path, so the test can
// also check columns left empty.
QList<SerialPortScan::Port> twoPorts()
{
    return {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001",
             "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ-if00-port0", "A10KZ"},
            {"/dev/ttyS0", "", "", "", "", ""}};
}
}  // namespace

class tst_subdispcomm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void opensBeforeTheScanEnds();
    void systemPortsListed();
    void noPortFound();
    void portMapShowsDevicesAndPresence();
    void chosenPortMappedWithOk_data();
    void chosenPortMappedWithOk();
    void mappingCancelledStoresNothing();
    void captions_data();
    void captions();
    void realScanFinishes();

private:
    // Builds and shows a dialog bound to the fixture's beeper, settings and port string. The
    // scanner is set before show(), so the dialog's scan uses it rather than the default one that
    // realScanFinishes relies on.
    std::unique_ptr<SubDisp_comm> open(SerialPortScan::Scanner scanner);

    FakeBeeper m_beeper;
    MemorySettingsStore m_settings;
    // Handed to the dialog, which writes the chosen port back here on OK and leaves it alone on
    // Cancel.
    QString m_port = QStringLiteral("COM1");
};

// Runs before every test function and every data row, so counters, stored values and the language
// set by an earlier case do not carry over.
void tst_subdispcomm::init()
{
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_beeper = FakeBeeper();
    m_settings = MemorySettingsStore();
    m_port = QStringLiteral("COM1");
}

std::unique_ptr<SubDisp_comm> tst_subdispcomm::open(SerialPortScan::Scanner scanner)
{
    auto dialog = std::make_unique<SubDisp_comm>(m_beeper, m_settings, m_port);
    dialog->setScanner(std::move(scanner));
    dialog->show();
    return dialog;
}

void tst_subdispcomm::opensBeforeTheScanEnds()
{
    // The system takes its time: the list comes only when the test lets it.
    auto gate = std::make_shared<QSemaphore>();
    QElapsedTimer clock;
    clock.start();
    // The scanner blocks on the semaphore until release(). The shared pointer keeps the semaphore
    // alive for as long as the scanner's copy of the lambda holds it.
    auto dialog = open([gate] {
        gate->acquire();
        return twoPorts();
    });
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(50);  // the event loop runs while the scan hangs
    // The window was exposed well inside three seconds, so showing the dialog did not wait for the
    // blocked scan.
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(!dialog->scanFinished());
    QCOMPARE(dialog->scanState()->text(), QStringLiteral("Searching for serial ports..."));
    // The map's eight rows, COM1 to COM8, exist before any system port is known, and the combo box
    // can already be used.
    QCOMPARE(dialog->portMap()->topLevelItemCount(), 8);
    QVERIFY(dialog->Cmb_port()->isEnabled());
    gate->release();
    // QTRY_VERIFY keeps the event loop turning until the released scan's result arrives.
    QTRY_VERIFY(dialog->scanFinished());
    QCOMPARE(dialog->systemPorts()->topLevelItemCount(), 2);
}

void tst_subdispcomm::systemPortsListed()
{
    auto dialog = open(&twoPorts);
    QTRY_VERIFY(dialog->scanFinished());
    QTreeWidget *list = dialog->systemPorts();
    QCOMPARE(list->topLevelItemCount(), 2);
    QTreeWidgetItem *usb = list->topLevelItem(0);
    QCOMPARE(usb->text(SubDisp_comm::SystemDevice), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(usb->text(SubDisp_comm::SystemDescription), QStringLiteral("FT232R USB UART"));
    QCOMPARE(usb->text(SubDisp_comm::SystemMaker), QStringLiteral("FTDI"));
    QCOMPARE(usb->text(SubDisp_comm::SystemUsbId), QStringLiteral("0403:6001"));
    // A port the system reports without details leaves those columns empty.
    QCOMPARE(list->topLevelItem(1)->text(SubDisp_comm::SystemUsbId), QString());
    // The adapter's own name and serial number, which stay with it across reboots.
    QCOMPARE(usb->text(SubDisp_comm::SystemStableName),
             QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ-if00-port0"));
    QCOMPARE(usb->text(SubDisp_comm::SystemSerial), QStringLiteral("A10KZ"));
    // When at least one port is found, the status label is cleared.
    QVERIFY(dialog->scanState()->text().isEmpty());
}

void tst_subdispcomm::noPortFound()
{
    auto dialog = open([] { return QList<SerialPortScan::Port>(); });
    QTRY_VERIFY(dialog->scanFinished());
    QCOMPARE(dialog->systemPorts()->topLevelItemCount(), 0);
    QCOMPARE(dialog->scanState()->text(), QStringLiteral("No serial port found."));
    // With no system port to pick, the assign button stays disabled.
    QVERIFY(!dialog->assignButton()->isEnabled());
}

void tst_subdispcomm::portMapShowsDevicesAndPresence()
{
    // A temporary file gives a path that exists on disk but is absent from the scan result.
    QTemporaryFile pty;
    QVERIFY(pty.open());
    // Keys Devices/COMn hold the device stored for each map row. COM2 gets the existing file and
    // COM4 a path that does not exist.
    m_settings.values.insert(QStringLiteral("Devices/COM2"), pty.fileName());
    m_settings.values.insert(QStringLiteral("Devices/COM4"), QStringLiteral("/dev/kurvix-none"));
    auto dialog = open(&twoPorts);
    QTRY_VERIFY(dialog->scanFinished());
    QTreeWidget *map = dialog->portMap();
    auto row = [map](int entry, int column) { return map->topLevelItem(entry)->text(column); };
    // Rows run COM1 to COM8 in order, so row n is COM(n+1).
    QCOMPARE(row(0, SubDisp_comm::MapPort), QStringLiteral("COM1"));
    QCOMPARE(row(7, SubDisp_comm::MapPort), QStringLiteral("COM8"));
    // Listed by the system.
    QCOMPARE(row(0, SubDisp_comm::MapDevice), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(row(0, SubDisp_comm::MapState), QStringLiteral("present"));
    // Not listed but there (a pseudo-terminal, say).
    QCOMPARE(row(1, SubDisp_comm::MapDevice), pty.fileName());
    QCOMPARE(row(1, SubDisp_comm::MapState), QStringLiteral("present"));
    // COM3 has no stored device, so its row shows /dev/ttyUSB2, and that path is reported absent.
    QCOMPARE(row(2, SubDisp_comm::MapDevice), QStringLiteral("/dev/ttyUSB2"));
    QCOMPARE(row(2, SubDisp_comm::MapState), QStringLiteral("not present"));
    QCOMPARE(row(3, SubDisp_comm::MapDevice), QStringLiteral("/dev/kurvix-none"));
    QCOMPARE(row(3, SubDisp_comm::MapState), QStringLiteral("not present"));
}

void tst_subdispcomm::chosenPortMappedWithOk_data()
{
    QTest::addColumn<int>("entry");   // the port chosen first, -1 for none
    QTest::addColumn<bool>("byMap");  // chosen in the port map rather than the combo box
    QTest::addColumn<QString>("mapped");
    // Each row gives the map entry to pick, how to pick it, and the port that OK must store. With
    // none picked, the dialog keeps COM1, the port it was opened with.
    QTest::newRow("COM3 from the combo box") << 2 << false << "COM3";
    QTest::newRow("COM6 from the port map") << 5 << true << "COM6";
    QTest::newRow("none chosen: COM1") << -1 << false << "COM1";
}

void tst_subdispcomm::chosenPortMappedWithOk()
{
    QFETCH(int, entry);
    QFETCH(bool, byMap);
    QFETCH(QString, mapped);
    auto dialog = open(&twoPorts);
    QTRY_VERIFY(dialog->scanFinished());
    // A click at the centre of the row's rectangle selects it in the map, and the combo box must
    // follow to the same index.
    if (entry >= 0 && byMap) {
        QTreeWidgetItem *row = dialog->portMap()->topLevelItem(entry);
        const QRect place = dialog->portMap()->visualItemRect(row);
        QTest::mouseClick(dialog->portMap()->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(dialog->Cmb_port()->currentIndex(), entry);
    } else if (entry >= 0) {
        dialog->Cmb_port()->setCurrentIndex(entry);
        // setCurrentIndex() does not emit activated(), which Qt sends only on a user's choice, so
        // the signal is emitted here to act like a pick from the list.
        Q_EMIT dialog->Cmb_port()->activated(entry);
    }
    // The button needs a system port selected, and none is selected yet.
    QVERIFY(!dialog->assignButton()->isEnabled());
    dialog->systemPorts()->setCurrentItem(dialog->systemPorts()->topLevelItem(1));
    QVERIFY(dialog->assignButton()->isEnabled());
    // Its caption names the map entry that will receive the device.
    QCOMPARE(dialog->assignButton()->text(), QStringLiteral("Use for ") + mapped);
    QTest::mouseClick(dialog->assignButton(), Qt::LeftButton);

    // Turns the port name into its map row. For example, COM6: mid(3) gives 6, and minus one gives
    // row 5.
    const int mappedEntry = mapped.mid(3).toInt() - 1;
    QCOMPARE(dialog->portMap()->topLevelItem(mappedEntry)->text(SubDisp_comm::MapDevice),
             QStringLiteral("/dev/ttyS0"));
    QCOMPARE(m_settings.writes, 0);  // stored with OK only

    // Command1(0) is OK. Only now are the device under Devices/COMn, the Port key and the caller's
    // string written.
    QTest::mouseClick(dialog->Command1(0), Qt::LeftButton);
    QCOMPARE(m_settings.values.value(QStringLiteral("Devices/") + mapped),
             QStringLiteral("/dev/ttyS0"));
    QCOMPARE(m_settings.values.value(QStringLiteral("Port")), mapped);
    QCOMPARE(m_port, mapped);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void tst_subdispcomm::mappingCancelledStoresNothing()
{
    auto dialog = open(&twoPorts);
    QTRY_VERIFY(dialog->scanFinished());
    // Picks COM4, entry 3, as the row the mapping goes to.
    dialog->selectEntry(3);
    dialog->systemPorts()->setCurrentItem(dialog->systemPorts()->topLevelItem(0));
    // A double click on a system port maps it as the button does.
    const QRect place =
        dialog->systemPorts()->visualItemRect(dialog->systemPorts()->topLevelItem(0));
    // A real double click: a click, then the second press arrives as a double click.
    QTest::mouseClick(dialog->systemPorts()->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(dialog->systemPorts()->viewport(), Qt::LeftButton, {}, place.center());
    // deviceFor(3) is the device now shown for COM4; so far it has changed in the dialog only.
    QCOMPARE(dialog->deviceFor(3), QStringLiteral("/dev/ttyUSB0"));
    // Command1(1) is Cancel: the mapping is dropped, with no settings write, and the caller's port
    // stays COM1.
    QTest::mouseClick(dialog->Command1(1), Qt::LeftButton);
    QCOMPARE(m_settings.writes, 0);
    QCOMPARE(m_port, QStringLiteral("COM1"));
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void tst_subdispcomm::captions_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void tst_subdispcomm::captions()
{
    QFETCH(bool, japanese);
    // The language is set before open(), so the dialog is built with that catalogue's captions.
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    auto dialog = open(&twoPorts);
    QTRY_VERIFY(dialog->scanFinished());
    // Captions are compared with the catalogue text for the active language rather than with
    // literals, so one test body covers both data rows.
    QCOMPARE(dialog->windowTitle(), MessageCatalogue::text(MessageId::PortSelection));
    QCOMPARE(dialog->portMap()->headerItem()->text(SubDisp_comm::MapDevice),
             MessageCatalogue::text(MessageId::Device));
    QCOMPARE(dialog->systemPorts()->headerItem()->text(SubDisp_comm::SystemMaker),
             MessageCatalogue::text(MessageId::PortMaker));
    QCOMPARE(dialog->portMap()->topLevelItem(2)->text(SubDisp_comm::MapState),
             MessageCatalogue::text(MessageId::PortAbsent));
    // Each message id in this closed range must have text in both languages, and the two texts
    // must differ.
    for (quint16 id = 945; id <= 957; ++id) {
        const QString en = MessageCatalogue::text(id, MessageCatalogue::Language::English);
        const QString ja = MessageCatalogue::text(id, MessageCatalogue::Language::Japanese);
        QVERIFY2(!en.isEmpty() && !ja.isEmpty() && en != ja, qPrintable(QString::number(id)));
    }
    // Whole captions: every header fits its dialog.
    QVERIFY(dialog->width() >= dialog->minimumSizeHint().width());
}

// The system's own list (perhaps empty here) comes in without help.
void tst_subdispcomm::realScanFinishes()
{
    auto dialog = std::make_unique<SubDisp_comm>(m_beeper, m_settings, m_port);
    dialog->show();
    // The real system scan gets up to ten seconds. Once it finishes, either ports are listed or
    // the status label holds a message.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->scanFinished(), 10000);
    QVERIFY(!dialog->scanState()->text().isEmpty() ||
            dialog->systemPorts()->topLevelItemCount() > 0);
}

QTEST_MAIN(tst_subdispcomm)
#include "tst_subdispcomm.moc"

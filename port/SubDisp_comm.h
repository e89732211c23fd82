#pragma once

#include "port/SerialPortScan.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QMap>

class Beeper;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class SettingsStore;

// The port selection dialog: choose COM1 to COM8 and store it as the persisted port; see the
// device each stands for and the serial ports the system has, and map a port name to one.
class SubDisp_comm : public QDialog {
    Q_OBJECT
public:
    // Columns of the two lists.
    enum MapColumn { MapPort, MapDevice, MapState };
    enum SystemColumn {
        SystemDevice,
        SystemDescription,
        SystemMaker,
        SystemUsbId,
        SystemStableName,
        SystemSerial
    };

    SubDisp_comm(Beeper &beeper, SettingsStore &settings, QString &portText,
                 QWidget *parent = nullptr);
    ~SubDisp_comm() override;

    QComboBox *Cmb_port() const { return m_cmbPort; }
    QPushButton *Command1(int index) const { return index == 0 ? m_ok : m_cancel; }
    // COM1..COM8 with their devices and whether each is present.
    QTreeWidget *portMap() const { return m_portMap; }
    // The serial ports the system reports.
    QTreeWidget *systemPorts() const { return m_systemPorts; }
    QLabel *scanState() const { return m_scanState; }
    QPushButton *assignButton() const { return m_assign; }

    // Preselect a list entry (-1: none); later only a choice from the list changes it.
    void selectEntry(int index);
    int selectedEntry() const { return m_selected; }

    // Replaces the system's port list (tests); takes effect for a scan not yet started.
    void setScanner(SerialPortScan::Scanner scanner) { m_scanner = std::move(scanner); }
    // True once the system's list has come in.
    bool scanFinished() const { return m_scanFinished; }
    // The device a port name stands for, with a mapping made here and not yet stored.
    QString deviceFor(int entry) const;

    // Maps the selected port name (COM1 when none) to the chosen system port; stored with OK.
    void assignChosenPort();
    void Command1_Click(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startScan();
    void showScan(const QList<SerialPortScan::Port> &ports);
    void refreshPortMap();
    void refreshAssignButton();
    int targetEntry() const;

    Beeper &m_beeper;
    SettingsStore &m_settings;
    QString &m_portText;
    QGroupBox *m_frame1 = nullptr;
    QComboBox *m_cmbPort = nullptr;
    QTreeWidget *m_portMap = nullptr;
    QTreeWidget *m_systemPorts = nullptr;
    QLabel *m_scanState = nullptr;
    QPushButton *m_assign = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_selected = -1;
    bool m_typed = false;

    SerialPortScan::Scanner m_scanner = &SerialPortScan::systemPorts;
    QFutureWatcher<QList<SerialPortScan::Port>> *m_scan = nullptr;
    bool m_scanStarted = false;
    bool m_scanFinished = false;
    QStringList m_systemDevices;
    // Mappings chosen in this dialog, by list entry, stored only with OK.
    QMap<int, QString> m_pendingDevices;
};

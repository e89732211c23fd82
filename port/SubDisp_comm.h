#pragma once

#include <QDialog>

class Beeper;
class QComboBox;
class QGroupBox;
class QPushButton;
class SettingsStore;

// The port selection dialog: choose COM1 to COM8 and store it as the persisted port.
class SubDisp_comm : public QDialog {
    Q_OBJECT
public:
    SubDisp_comm(Beeper &beeper, SettingsStore &settings, QString &portText,
                 QWidget *parent = nullptr);

    QComboBox *Cmb_port() const { return m_cmbPort; }
    QPushButton *Command1(int index) const { return index == 0 ? m_ok : m_cancel; }

    // Preselect a list entry (-1: none); later only a choice from the list changes it.
    void selectEntry(int index);
    int selectedEntry() const { return m_selected; }

    void Command1_Click(int index);

private:
    Beeper &m_beeper;
    SettingsStore &m_settings;
    QString &m_portText;
    QGroupBox *m_frame1 = nullptr;
    QComboBox *m_cmbPort = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_selected = -1;
    bool m_typed = false;
};

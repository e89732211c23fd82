#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
struct Services;

// The opening screen: confirm or change the port before the main window opens.
class OpeningDisp : public QDialog {
    Q_OBJECT
public:
    // Accepted: OK (port stored); rejected: the operator chose to leave the program.
    OpeningDisp(Services &services, QString &portText, QWidget *parent = nullptr);

    QComboBox *Cmb_port() const { return m_cmbPort; }
    QPushButton *Cmd_OK(int index) const { return index == 0 ? m_ok : m_exit; }
    QLabel *Lbl_Type0() const { return m_lblType0; }
    QLabel *Lbl_Port() const { return m_lblPort; }

    void Cmd_OK_Click(int index);

protected:
    // Closing by the frame counts as Exit answered with Yes.
    void closeEvent(QCloseEvent *event) override;
    // Escape would close the screen without a decision; it is ignored.
    void reject() override {}

private:
    void leave();

    Services &m_services;
    QString &m_portText;
    QLabel *m_lblType0 = nullptr;
    QLabel *m_lblPort = nullptr;
    QComboBox *m_cmbPort = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_exit = nullptr;
    bool m_leaving = false;
};

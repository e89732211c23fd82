#pragma once

#include <QDialog>

class Beeper;
class PrinterSystem;
class Prompter;
class QComboBox;
class QLabel;
class QPushButton;

// The printer selection dialog: reports the chosen printer through PrinterIndex
// (0 or more: index in the printer list, -1: no such printer, -2: cancelled).
class prnselect : public QDialog {
    Q_OBJECT
public:
    static constexpr qint16 kNoSuchPrinter = -1;
    static constexpr qint16 kCancelled = -2;

    // Loads at once: captions, the current printer's name and the list of printers.
    prnselect(Beeper &beeper, Prompter &prompter, PrinterSystem &printers, qint16 &printerIndex,
              QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label1; }
    QComboBox *prnName() const { return m_prnName; }
    QPushButton *prnOK() const { return m_prnOK; }
    QPushButton *prnCancel() const { return m_prnCancel; }

    void prnOK_Click();
    void prnCancel_Click();
    // Closing by the frame or Escape counts as Cancel.
    void reject() override;

private:
    void Form_Load();

    Beeper &m_beeper;
    Prompter &m_prompter;
    PrinterSystem &m_printers;
    qint16 &m_printerIndex;
    QLabel *m_label1 = nullptr;
    QComboBox *m_prnName = nullptr;
    QPushButton *m_prnOK = nullptr;
    QPushButton *m_prnCancel = nullptr;
};

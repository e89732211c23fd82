#pragma once

#include <QDialog>

class Beeper;
class QLabel;
class QPushButton;

// The version dialog: product name and the program's version, major.minor.revision.
class SubDisp_About : public QDialog {
    Q_OBJECT
public:
    explicit SubDisp_About(Beeper &beeper, QWidget *parent = nullptr);

    // "1.0.4" for version 1.00.0004: plain decimals, no leading zeros.
    static QString versionText();

    QLabel *Label4() const { return m_label4; }
    QPushButton *Command1() const { return m_command1; }

private:
    Beeper &m_beeper;
    QLabel *m_label4 = nullptr;
    QPushButton *m_command1 = nullptr;
};

#pragma once

#include "platform/MessageId.h"

#include <QDialog>
#include <array>

class Beeper;
class EntryLogic;
class Prompter;
class QLabel;
class SpokenLine;
class QLineEdit;
class QPushButton;

// The modal ten-key dialog in which the operator types one linearizer value.
class Setting_Disp : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDigitKeys = 10;

    Setting_Disp(Prompter &prompter, Beeper &beeper, QWidget *parent = nullptr);

    // Range checked by the sign key and OK, in 0.1 %, both ends allowed.
    void setLimits(int lowerLimit, int upperLimit);
    // What is edited, "Y5 output": names the window and the value field for a screen reader.
    void setItemName(const QString &itemName);
    QString itemName() const { return m_itemName; }

    QLabel *Label1() const { return m_label1; }
    QLabel *Now_data() const { return m_nowData; }
    QLabel *Label2() const { return m_label2; }
    QLabel *Limit_data() const { return m_limitData; }
    // The raw entry lives in this hidden label's text.
    QLabel *change_data() const { return m_changeData; }
    QLineEdit *Disp_setdata() const { return m_dispSetdata; }
    // The one-line hint under the field: values are typed without a decimal point.
    QLabel *entryHint() const { return m_entryHint; }
    QPushButton *Ten_key(int index) const;
    QPushButton *Command1() const { return m_command1; }
    QPushButton *Command2() const { return m_command2; }
    QPushButton *Command3() const { return m_command3; }
    QPushButton *Command4() const { return m_command4; }

    // Valid after the dialog closed with Accepted: the value in 0.1 % and the field's text.
    int acceptedValue() const { return m_acceptedValue; }
    QString acceptedText() const { return m_acceptedText; }

    void Ten_key_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // Key filter of the value field; the typed character never reaches the field itself.
    void Disp_setdata_KeyPress(QChar typed);
    // The entry starts with a minus that the digits typed next take (opened by the minus key).
    void startNegative();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    EntryLogic entry() const;
    void apply(const EntryLogic &entry);
    void outOfRange();
    void notify(MessageId messageId);
    // The field's name and its description: the current value and the range beside it.
    void describeEntry();

    Prompter &m_prompter;
    Beeper &m_beeper;
    int m_lowerLimit = 0;
    int m_upperLimit = 0;
    int m_acceptedValue = 0;
    QString m_acceptedText;
    QString m_itemName;

    QLabel *m_label1 = nullptr;
    QLabel *m_nowData = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_limitData = nullptr;
    QLabel *m_changeData = nullptr;
    QLineEdit *m_dispSetdata = nullptr;
    QLabel *m_entryHint = nullptr;
    SpokenLine *m_spoken = nullptr;
    std::array<QPushButton *, kDigitKeys> m_tenKey{};
    QPushButton *m_command1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QPushButton *m_command3 = nullptr;
    QPushButton *m_command4 = nullptr;
};

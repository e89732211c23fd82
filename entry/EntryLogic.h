#pragma once

#include <QString>

// The set-value dialog's entry: the raw digits typed so far, the value field, and what each key
// and button does to them.
//
// The raw entry is the whole number of 0.1 % steps typed so far as decimal text, without leading
// zeros, at most five characters counting a minus sign, or empty when nothing is typed (value 0).
// The field shows it divided by ten as "###0.0", or is empty after a clear.
//
// Negating an empty or zero entry leaves a plain 0: minus zero is zero, a remembered minus would
// be invisible in the 0.0 shown, and the sign is meant to be applied after the digits. Only an
// entry started negative (the dialog opened by the minus key on a cell) holds a lone "-", shown
// as such, which the digits that follow take.
class EntryLogic {
public:
    static constexpr int kMaxLength = 5;
    static constexpr char16_t kEnter = 13;
    static constexpr char16_t kBackspace = 8;

    // What the value field's key filter does with a typed character.
    enum class Key { Digit, Negate, Ok, Clear, Render };
    // Outcome of the sign key and of OK.
    enum class Verdict { Stay, Accepted, EmptyField, OutOfRange };

    EntryLogic(int lowerLimit, int upperLimit, const QString &raw = QString(),
               const QString &field = QString());

    QString raw() const { return m_raw; }
    QString field() const { return m_field; }
    // The raw entry's number; 0 when empty.
    int value() const;

    void appendDigit(int digit);
    void negate();
    // A lone minus that the digits typed next take: "-" then 2 5 is -2.5.
    void startNegative();
    bool signOnly() const { return m_raw == QLatin1String("-"); }
    // Shows the raw entry's value in the field.
    void render();
    // Empties raw entry and field.
    void clear();

    static Key classify(QChar typed);
    // Applies the filter to a typed character. Ok leaves everything as is: the caller then runs
    // ok() exactly as the OK button does.
    Key keyPress(QChar typed);
    // Negates; outside the limits the entry is cleared and OutOfRange returned, else Stay.
    Verdict signKey();
    // EmptyField when the field is empty or holds the sign alone; OutOfRange (entry cleared) above
    // the upper limit, which is tested first, or below the lower one; else Accepted.
    Verdict ok();

private:
    int m_lower = 0;
    int m_upper = 0;
    QString m_raw;
    QString m_field;
};

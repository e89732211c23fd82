/*
 * Keeps the set-value dialog's raw entry and its field as two strings and edits them one key at a
 * time. keyPress sorts a character with classify and applies the matching edit. signKey and ok
 * check value() against the limits and clear both strings when it falls outside them. An edit
 * leaves m_field as it was until render formats value() through PointTable::formatValue, or shows
 * a lone minus unchanged.
 */
#include "entry/EntryLogic.h"

#include "model/PointTable.h"

EntryLogic::EntryLogic(int lowerLimit, int upperLimit, const QString &raw, const QString &field)
    : m_lower(lowerLimit),
      m_upper(upperLimit),
      m_raw(raw),
      m_field(field)
{
}

int EntryLogic::value() const
{
    bool ok = false;
    const int v = m_raw.toInt(&ok);
    // An empty entry or a lone "-" does not parse, so it reads as 0.
    return ok ? v : 0;
}

void EntryLogic::appendDigit(int digit)
{
    // The length counts the sign: "-1234" is full, so a further digit is dropped.
    if (m_raw.size() >= kMaxLength || digit < 0 || digit > 9)
        return;
    // A leading zero after a lone minus changes nothing, and must not drop the sign.
    if (signOnly() && digit == 0)
        return;
    // Reading the number back drops leading zeros: "0" then 5 is 5, "-12" then 3 is -123.
    bool ok = false;
    const int v = (m_raw + QString::number(digit)).toInt(&ok);
    m_raw = QString::number(ok ? v : digit);
}

// An empty or lone "-" entry negates 0 and becomes "0", dropping the minus.
void EntryLogic::negate() { m_raw = QString::number(-value()); }

void EntryLogic::startNegative()
{
    m_raw = QStringLiteral("-");
    m_field = m_raw;
}

void EntryLogic::render() { m_field = signOnly() ? m_raw : PointTable::formatValue(value()); }

void EntryLogic::clear()
{
    m_raw.clear();
    m_field.clear();
}

EntryLogic::Key EntryLogic::classify(QChar typed)
{
    if (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'))
        return Key::Digit;
    if (typed == QLatin1Char('-'))
        return Key::Negate;
    if (typed.unicode() == kEnter)
        return Key::Ok;
    // A typed decimal point clears the entry just as Backspace does, since the field already shows
    // the point.
    if (typed.unicode() == kBackspace || typed == QLatin1Char('.'))
        return Key::Clear;
    // Any other character only redraws the field from the raw entry, which is left unchanged.
    return Key::Render;
}

EntryLogic::Key EntryLogic::keyPress(QChar typed)
{
    const Key key = classify(typed);
    switch (key) {
    case Key::Digit:
        appendDigit(typed.digitValue());
        render();
        break;
    case Key::Negate:
        negate();
        render();
        break;
    case Key::Ok:
        break;
    case Key::Clear:
        clear();
        break;
    case Key::Render:
        render();
        break;
    }
    return key;
}

EntryLogic::Verdict EntryLogic::signKey()
{
    negate();
    const int v = value();
    // Limits 0 to 1000 with raw "5": negating gives -5, below 0, so the entry is cleared and
    // OutOfRange is returned.
    if (v < m_lower || v > m_upper) {
        clear();
        return Verdict::OutOfRange;
    }
    render();
    return Verdict::Stay;
}

EntryLogic::Verdict EntryLogic::ok()
{
    // After a clear the field is empty, and an entry started negative with no digits holds only
    // "-"; neither is a value.
    if (m_field.isEmpty() || signOnly())
        return Verdict::EmptyField;
    const int v = value();
    if (v > m_upper || v < m_lower) {
        clear();
        return Verdict::OutOfRange;
    }
    return Verdict::Accepted;
}

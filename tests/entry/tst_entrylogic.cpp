/*
 * Qt Test cases that fix how EntryLogic turns keys into a signed entry, kept as a raw digit string
 * and shown in a field with one implied decimal place, so raw "123" shows as "12.3". Each row
 * builds a fresh object with the limits below and replays a key script through run(). It then
 * compares the verdict letters, raw(), field() and value(). classify checks key mapping on its
 * own. The button test checks that appendDigit plus render matches typing, and startedNegative
 * repeats the script checks after startNegative() has been called first.
 */
#include "entry/EntryLogic.h"

#include <QtTest>

namespace {
// Limits are in raw units, so on screen they read -10.0 to 110.0; the rows show -100 and 1100
// accepted while -101 and 1101 are rejected.
constexpr int kLower = -100;
constexpr int kUpper = 1100;

// Runs a key script: typed characters go through the key filter (Enter runs OK), and three
// capitals stand for buttons: S the sign key, C the clear key, O the OK button. Returns one
// letter per OK and sign key: A accepted, E empty field, R out of range, s sign key stays.
QString run(EntryLogic &entry, const QString &script)
{
    // Verdict letters build up in script order, so "RA" means a rejected OK followed by an
    // accepted one.
    QString verdicts;
    // Each Verdict adds exactly one letter; clear() returns nothing to record, so a C in the
    // script never adds a letter.
    const auto record = [&verdicts](EntryLogic::Verdict v) {
        switch (v) {
        case EntryLogic::Verdict::Accepted:
            verdicts += QLatin1Char('A');
            break;
        case EntryLogic::Verdict::EmptyField:
            verdicts += QLatin1Char('E');
            break;
        case EntryLogic::Verdict::OutOfRange:
            verdicts += QLatin1Char('R');
            break;
        case EntryLogic::Verdict::Stay:
            verdicts += QLatin1Char('s');
            break;
        }
    };
    // For a typed character only a Key::Ok result matters here; run then calls ok() itself, so
    // Enter and the O button reach the same verdict path.
    for (const QChar c : script) {
        if (c == QLatin1Char('S'))
            record(entry.signKey());
        else if (c == QLatin1Char('C'))
            entry.clear();
        else if (c == QLatin1Char('O'))
            record(entry.ok());
        else if (entry.keyPress(c) == EntryLogic::Key::Ok)
            record(entry.ok());
    }
    // An empty result means no OK or sign key was reached, not that every key failed.
    return verdicts;
}
}  // namespace

// QTest runs each private slot, and each foo_data slot supplies the rows for the slot named foo.
class tst_entrylogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classify_data();
    void classify();
    void keys_data();
    void keys();
    void digitButtonMatchesTypedDigit();
    void startedNegative_data();
    void startedNegative();
};

// Maps single characters to the Key they must classify as; the enum is stored as int so the column
// needs no metatype.
void tst_entrylogic::classify_data()
{
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<int>("key");
    // Only the ten ASCII digits form Digit rows; the full-width row below shows other Unicode
    // digits are not treated as digits.
    for (char d = '0'; d <= '9'; ++d)
        QTest::addRow("digit %c", d) << QChar(QLatin1Char(d)) << int(EntryLogic::Key::Digit);
    QTest::newRow("minus") << QChar(QLatin1Char('-')) << int(EntryLogic::Key::Negate);
    // Carriage return (13) is Enter; backspace (8) and the period both map to Clear rather than
    // deleting one character.
    QTest::newRow("enter") << QChar(13) << int(EntryLogic::Key::Ok);
    QTest::newRow("backspace") << QChar(8) << int(EntryLogic::Key::Clear);
    QTest::newRow("period") << QChar(QLatin1Char('.')) << int(EntryLogic::Key::Clear);
    QTest::newRow("letter") << QChar(QLatin1Char('a')) << int(EntryLogic::Key::Render);
    // Escape, letters, plus, comma and space all fall into Render, the catch-all class.
    QTest::newRow("escape") << QChar(27) << int(EntryLogic::Key::Render);
    QTest::newRow("plus") << QChar(QLatin1Char('+')) << int(EntryLogic::Key::Render);
    QTest::newRow("comma") << QChar(QLatin1Char(',')) << int(EntryLogic::Key::Render);
    QTest::newRow("space") << QChar(QLatin1Char(' ')) << int(EntryLogic::Key::Render);
    QTest::newRow("full-width digit") << QChar(0xff11) << int(EntryLogic::Key::Render);
}

void tst_entrylogic::classify()
{
    QFETCH(QChar, typed);
    QFETCH(int, key);
    // The enum is cast to int to match the int column filled in classify_data.
    QCOMPARE(int(EntryLogic::classify(typed)), key);
}

// Columns: the script, the expected raw string including any sign, the displayed field text, the
// verdict letters and value().
void tst_entrylogic::keys_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<int>("value");

    // With no keys the field stays empty; it only reads "0.0" after a render, as the letter rows
    // show.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "" << 0;
    QTest::newRow("123") << "123"
                         << "123"
                         << "12.3"
                         << "" << 123;
    QTest::newRow("123 OK") << "123O"
                            << "123"
                            << "12.3"
                            << "A" << 123;
    // A leading zero is dropped when the next digit arrives, so "005" keeps only "5".
    QTest::newRow("leading zeros vanish") << "005"
                                          << "5"
                                          << "0.5"
                                          << "" << 5;
    QTest::newRow("zero then zero") << "00"
                                    << "0"
                                    << "0.0"
                                    << "" << 0;
    // Digits stop at five; the sixth is ignored, not shifted in.
    QTest::newRow("sixth digit ignored") << "123456"
                                         << "12345"
                                         << "1234.5"
                                         << "" << 12345;
    // 12345 is above 1100, so OK rejects it; a rejection empties raw and field, and value() drops
    // to 0.
    QTest::newRow("sixth digit then OK") << "123456O"
                                         << ""
                                         << ""
                                         << "R" << 0;
    // The minus key negates what is already typed: 100 becomes -100, exactly the lower limit.
    QTest::newRow("100 minus") << "100-"
                               << "-100"
                               << "-10.0"
                               << "" << -100;
    QTest::newRow("100 minus OK") << "100-O"
                                  << "-100"
                                  << "-10.0"
                                  << "A" << -100;
    QTest::newRow("upper limit") << "1100O"
                                 << "1100"
                                 << "110.0"
                                 << "A" << 1100;
    QTest::newRow("above upper") << "1101O"
                                 << ""
                                 << ""
                                 << "R" << 0;
    QTest::newRow("below lower") << "101-O"
                                 << ""
                                 << ""
                                 << "R" << 0;
    // The minus key does no range check, so -500 stays shown until OK rejects it.
    QTest::newRow("minus key has no range check") << "500-"
                                                  << "-500"
                                                  << "-50.0"
                                                  << "" << -500;
    QTest::newRow("minus key then OK") << "500-O"
                                       << ""
                                       << ""
                                       << "R" << 0;
    // The sign key checks the range at once: -500 is below -100, so it rejects and clears with no
    // OK.
    QTest::newRow("sign key out of range") << "500S"
                                           << ""
                                           << ""
                                           << "R" << 0;
    QTest::newRow("sign key in range") << "50S"
                                       << "-50"
                                       << "-5.0"
                                       << "s" << -50;
    // The sign key toggles, so pressing it twice gives back 50 and two 's' letters.
    QTest::newRow("sign key twice") << "50SS"
                                    << "50"
                                    << "5.0"
                                    << "ss" << 50;
    QTest::newRow("negative grows") << "5-3"
                                    << "-53"
                                    << "-5.3"
                                    << "" << -53;
    // The sign counts toward the five characters: "-1234" is full, so the 5 is ignored.
    QTest::newRow("negative five characters") << "1234-5"
                                              << "-1234"
                                              << "-123.4"
                                              << "" << -1234;
    // Negating five digits is still allowed, giving six characters, "-12345".
    QTest::newRow("negate five digits") << "12345-"
                                        << "-12345"
                                        << "-1234.5"
                                        << "" << -12345;
    // Period and backspace clear the whole entry, not one digit.
    QTest::newRow("period clears") << "12."
                                   << ""
                                   << ""
                                   << "" << 0;
    QTest::newRow("backspace clears") << "12\b"
                                      << ""
                                      << ""
                                      << "" << 0;
    QTest::newRow("clear key") << "12C"
                               << ""
                               << ""
                               << "" << 0;
    QTest::newRow("digits after clear") << "12.7"
                                        << "7"
                                        << "0.7"
                                        << "" << 7;
    // A letter renders an empty raw as "0.0" and leaves raw empty.
    QTest::newRow("letter renders empty") << "x"
                                          << ""
                                          << "0.0"
                                          << "" << 0;
    // The only difference from "OK on empty" is the rendered "0.0" field, and here OK accepts with
    // value 0 instead of reporting an empty field.
    QTest::newRow("letter then OK stores 0") << "xO"
                                             << ""
                                             << "0.0"
                                             << "A" << 0;
    QTest::newRow("letter keeps entry") << "12x"
                                        << "12"
                                        << "1.2"
                                        << "" << 12;
    QTest::newRow("escape renders") << "\x1b"
                                    << ""
                                    << "0.0"
                                    << "" << 0;
    QTest::newRow("OK on empty") << "O"
                                 << ""
                                 << ""
                                 << "E" << 0;
    QTest::newRow("enter on empty") << "\r"
                                    << ""
                                    << ""
                                    << "E" << 0;
    QTest::newRow("enter accepts") << "12\r"
                                   << "12"
                                   << "1.2"
                                   << "A" << 12;
    QTest::newRow("OK after clear") << "12CO"
                                    << ""
                                    << ""
                                    << "E" << 0;
    // The rejection clears the entry, so 5 starts fresh and is then accepted.
    QTest::newRow("rejected then retyped") << "1101O5O"
                                           << "5"
                                           << "0.5"
                                           << "RA" << 5;
    // Negating nothing or zero gives a plain zero; later digits are positive.
    QTest::newRow("minus on empty") << "-"
                                    << "0"
                                    << "0.0"
                                    << "" << 0;
    // The zero left by minus on an empty entry is replaced like a leading zero, so the 5 is
    // positive.
    QTest::newRow("minus on empty then digit") << "-5"
                                               << "5"
                                               << "0.5"
                                               << "" << 5;
    // The sign key on an empty entry gives a plain zero but still reports Stay.
    QTest::newRow("sign key on empty") << "S"
                                       << "0"
                                       << "0.0"
                                       << "s" << 0;
    QTest::newRow("minus on zero") << "0-"
                                   << "0"
                                   << "0.0"
                                   << "" << 0;
}

// A new object for each row keeps state from leaking between rows; verdicts are compared before
// the final state.
void tst_entrylogic::keys()
{
    QFETCH(QString, script);
    QFETCH(QString, raw);
    QFETCH(QString, field);
    QFETCH(QString, verdicts);
    QFETCH(int, value);
    EntryLogic entry(kLower, kUpper);
    QCOMPARE(run(entry, script), verdicts);
    QCOMPARE(entry.raw(), raw);
    QCOMPARE(entry.field(), field);
    QCOMPARE(entry.value(), value);
}

// Trace: the leading 0 is dropped, then 7,0,3,9,1 fill five places and the final 4 is ignored,
// giving "70391".
void tst_entrylogic::digitButtonMatchesTypedDigit()
{
    EntryLogic typed(kLower, kUpper);
    EntryLogic pressed(kLower, kUpper);
    for (int d : {0, 7, 0, 3, 9, 1, 4}) {
        typed.keyPress(QChar(QLatin1Char(char('0' + d))));
        pressed.appendDigit(d);
        // The typed path uses keyPress alone, while the button path calls render() after
        // appendDigit before the field is compared.
        pressed.render();
        QCOMPARE(pressed.raw(), typed.raw());
        QCOMPARE(pressed.field(), typed.field());
    }
    QCOMPARE(typed.raw(), QStringLiteral("70391"));
}

// The same columns as keys_data, for an entry that begins with startNegative().
void tst_entrylogic::startedNegative_data()
{
    QTest::addColumn<QString>("script");  // keys after the minus that opened the dialog
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<int>("value");
    // startNegative shows a bare "-" in both raw and field, and value() is 0.
    QTest::newRow("the minus alone is shown") << ""
                                              << "-"
                                              << "-"
                                              << "" << 0;
    QTest::newRow("2 5 gives -2.5") << "25"
                                    << "-25"
                                    << "-2.5"
                                    << "" << -25;
    QTest::newRow("2 5 Enter accepts -2.5") << "25\r"
                                            << "-25"
                                            << "-2.5"
                                            << "A" << -25;
    // After the starting sign, a leading zero is dropped but the sign stays.
    QTest::newRow("a leading zero keeps the sign") << "05"
                                                   << "-5"
                                                   << "-0.5"
                                                   << "" << -5;
    // A letter renders the field but does not drop the starting sign.
    QTest::newRow("other keys keep the sign") << "x7"
                                              << "-7"
                                              << "-0.7"
                                              << "" << -7;
    // A second minus removes the starting sign, so later digits are positive.
    QTest::newRow("minus again drops it") << "-25"
                                          << "25"
                                          << "2.5"
                                          << "" << 25;
    // A bare sign counts as an empty field, so OK reports E and leaves "-" in place.
    QTest::newRow("the sign alone is no value") << "O"
                                                << "-"
                                                << "-"
                                                << "E" << 0;
    QTest::newRow("clear drops it") << "C25"
                                    << "25"
                                    << "2.5"
                                    << "" << 25;
    // -105 is below -100: OK rejects it and clears the entry, sign included.
    QTest::newRow("below the lower limit") << "105O"
                                           << ""
                                           << ""
                                           << "R" << 0;
    QTest::newRow("the lower limit") << "100O"
                                     << "-100"
                                     << "-10.0"
                                     << "A" << -100;
}

void tst_entrylogic::startedNegative()
{
    QFETCH(QString, script);
    QFETCH(QString, raw);
    QFETCH(QString, field);
    QFETCH(QString, verdicts);
    QFETCH(int, value);
    EntryLogic entry(kLower, kUpper);
    // startNegative must run before the script so the script's keys follow the opening minus.
    entry.startNegative();
    QCOMPARE(run(entry, script), verdicts);
    QCOMPARE(entry.raw(), raw);
    QCOMPARE(entry.field(), field);
    QCOMPARE(entry.value(), value);
}

// QTEST_MAIN provides main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_entrylogic)
#include "tst_entrylogic.moc"

/*
 * Exercises the Setting_Disp entry dialog through its public widgets, a FakePrompter and a
 * FakeBeeper. init builds a fresh dialog in English before every test. open() gives it limits of
 * -100 to 1100 tenths, fills the two display labels and shows it, and tests that need focus or key
 * handling call it first. Typed digits are shown with one implied decimal while change_data keeps
 * the raw integer, so typing 1, 2, 3 shows 12.3 and stores 123. Accepting checks the range, beeps
 * once and closes; a refused value is reported through the prompter, clears the field and keeps
 * the dialog open.
 */
#include "entry/Setting_Disp.h"
#include "platform/MessageCatalogue.h"
#include "platform/Twips.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

class tst_settingdisp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void captions();
    void layout_data();
    void layout();
    void tabOrderAndFocus();
    void typedDigitsThenEnterAccept();
    void enterOnEmptyFieldWarnsOnce();
    void outOfRangeStaysOpen_data();
    void outOfRangeStaysOpen();
    void signKeyChecksRange();
    void tenKeysAndClear();
    void keysNeverEditTheField();
    void escapeDoesNotClose();
    void cancelAndCloseReject();
    void hintUnderField_data();
    void hintUnderField();

private:
    // Puts the dialog into the state it is in just before the operator sees it; must run before
    // any test that sends keys or checks focus, since events only reach an exposed window.
    void open();
    // Text the operator sees in the entry field, with the decimal point already placed.
    QString field() const { return m_dialog->Disp_setdata()->text(); }

    // init resets the fakes by assignment, so anything holding a reference to these members keeps
    // pointing at the same objects.
    FakePrompter m_prompter;
    FakeBeeper m_beeper;
    // Owned through a pointer so hintUnderField can rebuild the dialog after switching language;
    // cleanup destroys it after each test.
    std::unique_ptr<Setting_Disp> m_dialog;
};

void tst_settingdisp::init()
{
    // Reset every time because captions and hintUnderField switch the catalogue to Japanese.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    m_prompter = FakePrompter();
    m_beeper = FakeBeeper();
    // Built after the language is set, because the dialog takes its captions from the catalogue
    // when it is constructed.
    m_dialog = std::make_unique<Setting_Disp>(m_prompter, m_beeper);
}

void tst_settingdisp::cleanup() { m_dialog.reset(); }

void tst_settingdisp::open()
{
    // Limits are in tenths: -100 and 1100 match the -10.0 to 110.0 text put into Limit_data below.
    m_dialog->setLimits(-100, 1100);
    m_dialog->Now_data()->setText(QStringLiteral("50.5"));
    m_dialog->Limit_data()->setText(QStringLiteral("-10.0 to 110.0"));
    // change_data starts empty, like the entry field, so the raw value builds up from nothing.
    m_dialog->change_data()->setText(QString());
    m_dialog->show();
    // Waiting until the window is exposed lets focus and key events reach the dialog.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void tst_settingdisp::captions()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Set value setting display"));
    QCOMPARE(m_dialog->Label1()->text(), QStringLiteral("Current set value"));
    QCOMPARE(m_dialog->Label2()->text(), QStringLiteral("Setting range"));
    QCOMPARE(m_dialog->Command4()->text(), QStringLiteral("Cancel"));
    QCOMPARE(m_dialog->Command3()->text(), QStringLiteral("OK"));
    QCOMPARE(m_dialog->Command1()->text(), QStringLiteral("+/-"));
    QCOMPARE(m_dialog->Command2()->text(), QStringLiteral("CE"));
    // Ten_key(d) is indexed by the digit the key types, 0 to 9.
    for (int d = 0; d <= 9; ++d)
        QCOMPARE(m_dialog->Ten_key(d)->text(), QString::number(d));
    QVERIFY(m_dialog->isModal());

    // Only the language changes before a second dialog is built, so a differing title proves the
    // texts come from the catalogue at construction; m_dialog, built in English, keeps its English
    // title.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::Japanese);
    Setting_Disp japanese(m_prompter, m_beeper);
    QCOMPARE(japanese.windowTitle(), MessageCatalogue::text(MessageId::SettingTitle));
    QCOMPARE(japanese.Command4()->text(), MessageCatalogue::text(MessageId::Cancel));
    QVERIFY(japanese.windowTitle() != m_dialog->windowTitle());
}

void tst_settingdisp::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // Places are given in twips and converted with Twips::rect, the same scale the dialog uses;
    // only the corner keys and the middle key of the pad are listed.
    QTest::newRow("Label1") << "Label1" << Twips::rect(120, 240, 1815, 255);
    QTest::newRow("Now_data") << "Now_data" << Twips::rect(2040, 240, 1215, 255);
    QTest::newRow("Label2") << "Label2" << Twips::rect(120, 600, 1320, 255);
    QTest::newRow("Limit_data") << "Limit_data" << Twips::rect(1440, 600, 3015, 255);
    QTest::newRow("Disp_setdata") << "Disp_setdata" << Twips::rect(360, 1080, 1935, 495);
    QTest::newRow("Ten_key 7") << "Ten_key_7" << Twips::rect(360, 1800, 495, 495);
    QTest::newRow("Ten_key 9") << "Ten_key_9" << Twips::rect(1320, 1800, 495, 495);
    QTest::newRow("Ten_key 5") << "Ten_key_5" << Twips::rect(840, 2280, 495, 495);
    QTest::newRow("Ten_key 1") << "Ten_key_1" << Twips::rect(360, 2760, 495, 495);
    QTest::newRow("Ten_key 3") << "Ten_key_3" << Twips::rect(1320, 2760, 495, 495);
    QTest::newRow("Ten_key 0") << "Ten_key_0" << Twips::rect(360, 3240, 495, 495);
    QTest::newRow("Command1") << "Command1" << Twips::rect(840, 3240, 495, 495);
    QTest::newRow("Command2") << "Command2" << Twips::rect(1320, 3240, 495, 495);
    QTest::newRow("Command3") << "Command3" << Twips::rect(2640, 2520, 1215, 495);
    QTest::newRow("Command4") << "Command4" << Twips::rect(2640, 3240, 1215, 495);
}

void tst_settingdisp::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // Widgets are found by object name, so each row also checks the name the dialog gives that
    // child.
    auto *widget = m_dialog->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
    // These checks do not depend on the row and simply run once per row.
    QCOMPARE(m_dialog->size(), QSize(Twips::px(4500), Twips::px(4305)));
    QVERIFY(m_dialog->Disp_setdata()->alignment() & Qt::AlignRight);
    QVERIFY(m_dialog->Disp_setdata()->font().bold());
    // change_data holds the raw value but is never shown.
    QVERIFY(m_dialog->change_data()->isHidden());
}

void tst_settingdisp::tabOrderAndFocus()
{
    open();
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
    // Command2 (CE) comes last, after OK and Cancel, although it sits inside the key pad.
    const QStringList expected{"Disp_setdata", "Ten_key_0", "Ten_key_1", "Ten_key_2", "Ten_key_3",
                               "Ten_key_4",    "Ten_key_5", "Ten_key_6", "Ten_key_7", "Ten_key_8",
                               "Ten_key_9",    "Command1",  "Command3",  "Command4",  "Command2"};
    QStringList order;
    QWidget *w = m_dialog->Disp_setdata();
    // Walks the whole focus chain once, starting and stopping at the entry field, and keeps only
    // widgets that take Tab focus, so labels in the chain are skipped.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != m_dialog->Disp_setdata());
    QCOMPARE(order, expected);
}

void tst_settingdisp::typedDigitsThenEnterAccept()
{
    open();
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("123"));
    QCOMPARE(field(), QStringLiteral("12.3"));
    QCOMPARE(m_dialog->change_data()->text(), QStringLiteral("123"));
    // Typing alone does not beep; the one beep counted later comes with accepting.
    QCOMPARE(m_beeper.count, 0);
    QTest::keyClick(m_dialog->Disp_setdata(), Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // The accepted value is the integer in tenths; the accepted text is what the field showed.
    QCOMPARE(m_dialog->acceptedValue(), 123);
    QCOMPARE(m_dialog->acceptedText(), QStringLiteral("12.3"));
    QCOMPARE(m_beeper.count, 1);
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_settingdisp::enterOnEmptyFieldWarnsOnce()
{
    open();
    int beepsWhenShown = -1;
    // Runs while the message is up, so it records how many beeps had happened before the message
    // appeared.
    m_prompter.whileShown = [this, &beepsWhenShown](const FakePrompter::Shown &) {
        beepsWhenShown = m_beeper.count;
    };
    // The keypad Enter, with its keypad modifier, triggers the same check as Return.
    QTest::keyClick(m_dialog->Disp_setdata(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, QStringLiteral("Check the input value."));
    QCOMPARE(m_prompter.shown.at(0).title, MessageCatalogue::text(MessageId::Title));
    QCOMPARE(m_prompter.shown.at(0).icon, Prompter::Icon::None);
    QVERIFY(!m_prompter.shown.at(0).question);
    // The message comes first, then the beep.
    QCOMPARE(beepsWhenShown, 0);
    QCOMPARE(m_beeper.count, 1);
    QVERIFY(m_dialog->isVisible());
    // After the warning the field keeps focus, ready for new digits.
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
}

void tst_settingdisp::outOfRangeStaysOpen_data()
{
    QTest::addColumn<QString>("typed");
    // Digits are typed as on the pad with a trailing minus for negatives: 1101 reads 110.1 and
    // 101- reads -10.1, just past the limits, while 123456 and 500- lie far outside.
    QTest::newRow("110.1") << "1101";
    QTest::newRow("1234.5") << "123456";
    QTest::newRow("-50.0") << "500-";
    QTest::newRow("-10.1") << "101-";
}

void tst_settingdisp::outOfRangeStaysOpen()
{
    QFETCH(QString, typed);
    open();
    QTest::keyClicks(m_dialog->Disp_setdata(), typed);
    // The field takes the digits; the range is checked only when OK is clicked.
    QVERIFY(!field().isEmpty());
    QTest::mouseClick(m_dialog->Command3(), Qt::LeftButton);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, QStringLiteral("Out of the setting range."));
    QCOMPARE(m_prompter.shown.at(0).icon, Prompter::Icon::None);
    QVERIFY(m_dialog->isVisible());
    // A refused value clears both the shown and the raw value, with no beep.
    QCOMPARE(field(), QString());
    QCOMPARE(m_dialog->change_data()->text(), QString());
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
    QCOMPARE(m_beeper.count, 0);

    // The same dialog then takes the upper limit itself, 1100, which is accepted.
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("1100"));
    QTest::mouseClick(m_dialog->Command3(), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->acceptedValue(), 1100);
    QCOMPARE(m_dialog->acceptedText(), QStringLiteral("110.0"));
}

void tst_settingdisp::signKeyChecksRange()
{
    open();
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("50"));
    // The sign key turns 5.0 into -5.0, which lies inside the range, so no message appears.
    QTest::mouseClick(m_dialog->Command1(), Qt::LeftButton);
    QCOMPARE(field(), QStringLiteral("-5.0"));
    QVERIFY(m_prompter.shown.isEmpty());

    QTest::mouseClick(m_dialog->Command1(), Qt::LeftButton);
    QCOMPARE(field(), QStringLiteral("5.0"));
    // 5.0 followed by 0 becomes 50.0; flipping it gives -50.0, below -10.0, so the sign key itself
    // reports the range and clears the field.
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("0"));
    QTest::mouseClick(m_dialog->Command1(), Qt::LeftButton);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, QStringLiteral("Out of the setting range."));
    QCOMPARE(field(), QString());
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
    QVERIFY(m_dialog->isVisible());
}

void tst_settingdisp::tenKeysAndClear()
{
    open();
    // Leading zeros do not enter the raw value: 0, 0, 5 shows 0.5 while change_data keeps 5.
    for (int d : {0, 0, 5})
        QTest::mouseClick(m_dialog->Ten_key(d), Qt::LeftButton);
    QCOMPARE(field(), QStringLiteral("0.5"));
    QCOMPARE(m_dialog->change_data()->text(), QStringLiteral("5"));
    // Clicking a key hands focus back to the entry field so typing can carry on.
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
    // CE clears both values but neither closes the dialog nor beeps.
    QTest::mouseClick(m_dialog->Command2(), Qt::LeftButton);
    QCOMPARE(field(), QString());
    QCOMPARE(m_dialog->change_data()->text(), QString());
    QCOMPARE(m_dialog->focusWidget(), m_dialog->Disp_setdata());
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_beeper.count, 0);
}

void tst_settingdisp::keysNeverEditTheField()
{
    open();
    QLineEdit *edit = m_dialog->Disp_setdata();
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Cursor, delete and modifier keys leave the text as it is, and letters are ignored while
    // digits are present.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Delete, Qt::Key_Shift})
        QTest::keyClick(edit, key);
    QCOMPARE(field(), QStringLiteral("1.2"));
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QCOMPARE(field(), QStringLiteral("1.2"));
    // Backspace empties the whole field rather than dropping the last digit.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(field(), QString());
    // On an empty field a letter leaves 0.0 showing.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(field(), QStringLiteral("0.0"));
    // After 0.0, a 7 followed by a point ends with the field empty again.
    QTest::keyClicks(edit, QStringLiteral("7."));
    QCOMPARE(field(), QString());
    QVERIFY(m_dialog->isVisible());
}

void tst_settingdisp::escapeDoesNotClose()
{
    open();
    // Escape in the field neither closes nor prompts, and the field shows 0.0 afterwards.
    QTest::keyClick(m_dialog->Disp_setdata(), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(field(), QStringLiteral("0.0"));
    m_dialog->Command1()->setFocus();
    QTest::keyClick(m_dialog->Command1(), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
    // Escape sent to the dialog itself, rather than to a child, is ignored too.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_settingdisp::cancelAndCloseReject()
{
    open();
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("77"));
    // Cancel closes with Rejected even with digits typed, and without a beep.
    QTest::mouseClick(m_dialog->Command4(), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(m_beeper.count, 0);

    // A second dialog tests closing from the window: close() succeeds and replaces a result preset
    // to Accepted with Rejected.
    Setting_Disp other(m_prompter, m_beeper);
    other.setLimits(-100, 1100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTest::keyClicks(other.Disp_setdata(), QStringLiteral("77"));
    other.setResult(QDialog::Accepted);
    QVERIFY(other.close());
    QCOMPARE(other.result(), int(QDialog::Rejected));
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_settingdisp::hintUnderField_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// The hint sits whole between the field and the keys, and what it promises the keys do.
void tst_settingdisp::hintUnderField()
{
    QFETCH(bool, japanese);
    MessageCatalogue::setLanguage(japanese ? MessageCatalogue::Language::Japanese
                                           : MessageCatalogue::Language::English);
    // Rebuilt after the language is set so the hint comes from that language's catalogue.
    m_dialog = std::make_unique<Setting_Disp>(m_prompter, m_beeper);
    QLabel *hint = m_dialog->entryHint();
    QVERIFY(hint);
    QCOMPARE(hint->text(), MessageCatalogue::text(MessageId::EntryHint));
    // The hint's two examples are checked against the keys at the end: 5 5 5 gives 55.5, and 5 5
    // then minus gives -5.5.
    QVERIFY(hint->text().contains(QStringLiteral("5 5 5")));
    QVERIFY(hint->text().contains(QStringLiteral("55.5")));
    QVERIFY(hint->text().contains(QStringLiteral("5 5 - ")));
    QVERIFY(hint->text().contains(QStringLiteral("-5.5")));
    const QRect place = hint->geometry();
    // The hint must lie below the field's bottom edge, above the top row of keys and inside the
    // dialog width.
    QVERIFY(place.top() >= m_dialog->Disp_setdata()->geometry().bottom());
    QVERIFY(place.bottom() < m_dialog->Ten_key(7)->geometry().top());
    QVERIFY(place.right() < m_dialog->width());
    const QFontMetrics metrics(hint->font());
    // The whole text must fit the label on one line in the label's own font; on failure the
    // message prints the measured width against the label width.
    QVERIFY2(metrics.horizontalAdvance(hint->text()) <= place.width(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(metrics.horizontalAdvance(hint->text()))
                            .arg(place.width())));
    QVERIFY2(metrics.height() <= place.height(),
             qPrintable(QStringLiteral("%1 > %2").arg(metrics.height()).arg(place.height())));

    // Shown only now, after the geometry checks on the dialog before it was shown.
    open();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(m_dialog->Ten_key(5), Qt::LeftButton);
    QCOMPARE(field(), QStringLiteral("55.5"));
    // A negative value as the hint tells it: the digits, then the minus.
    m_dialog->Command2_Click();
    QTest::keyClicks(m_dialog->Disp_setdata(), QStringLiteral("55-"));
    QCOMPARE(field(), QStringLiteral("-5.5"));
}

// A widget test needs a full QApplication, which QTEST_MAIN provides.
QTEST_MAIN(tst_settingdisp)
#include "tst_settingdisp.moc"

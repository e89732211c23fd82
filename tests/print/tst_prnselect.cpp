/*
 * Tests the printer-selection dialog and the name-to-index lookup beneath it, building each dialog
 * on a fake printer system, beeper and prompter held as fields. init replaces all three fakes
 * before every test function and data row, giving four printers, two of them differing only in
 * case, with the second one current. The dialog reports through the qint16 it gets by reference:
 * the current printer's index on load, the typed name's index or -1 on OK, and -2 on Cancel or
 * close. The beeper's count and the prompter's shown list record the side effects each case
 * expects.
 */
#include "platform/MessageCatalogue.h"
#include "print/FindPrinterIndex.h"
#include "print/prnselect.h"

#include "FakePrinterSystem.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class tst_prnselect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void findPrinterIndex_data();
    void findPrinterIndex();
    void loadShowsCurrentPrinter();
    void okReportsTypedName_data();
    void okReportsTypedName();
    void cancelAndClose_data();
    void cancelAndClose();
    void noPrinters();

private:
    // Reassigned in init, so a beep or prompt from one row never carries into the next.
    FakePrinterSystem m_printers;
    FakeBeeper m_beeper;
    FakePrompter m_prompter;
};

void tst_prnselect::init()
{
    m_printers = FakePrinterSystem();
    // "Office" and "office" differ only in case, which lets the lookup's case sensitivity show:
    // "office" must give 2, not 0.
    m_printers.names = QStringList{"Office", "KURVIX-PDF", "office", "Lab"};
    m_printers.current = QStringLiteral("KURVIX-PDF");
    m_beeper = FakeBeeper();
    m_prompter = FakePrompter();
}

void tst_prnselect::findPrinterIndex_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "Office" << 0;
    QTest::newRow("case counts") << "office" << 2;
    QTest::newRow("last") << "Lab" << 3;
    // "Lab " with a trailing space finds nothing: the name is not trimmed before the lookup.
    QTest::newRow("unknown") << "Lab " << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_prnselect::findPrinterIndex()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(int(FindPrinterIndex(m_printers, name)), index);
    // An empty printer system yields -1 for any name, the empty one included.
    QCOMPARE(int(FindPrinterIndex(FakePrinterSystem(), name)), -1);
}

void tst_prnselect::loadShowsCurrentPrinter()
{
    // -7 is no valid answer, so the comparison below proves the constructor overwrote it with the
    // current printer's position, the second entry (1).
    qint16 index = -7;
    prnselect dialog(m_beeper, m_prompter, m_printers, index);
    QCOMPARE(dialog.windowTitle(), MessageCatalogue::text(MessageId::PrinterSelection));
    QCOMPARE(dialog.Label1()->text(), MessageCatalogue::text(MessageId::PrinterName));
    QCOMPARE(dialog.prnCancel()->text(), MessageCatalogue::text(MessageId::Cancel));
    // The OK button's text is a literal, not taken from the message catalogue like the other
    // labels.
    QCOMPARE(dialog.prnOK()->text(), QStringLiteral("OK"));
    QCOMPARE(int(index), 1);
    QVERIFY(dialog.prnName()->isEditable());
    QCOMPARE(dialog.prnName()->currentText(), QStringLiteral("KURVIX-PDF"));
    QStringList listed;
    for (int i = 0; i < dialog.prnName()->count(); ++i)
        listed << dialog.prnName()->itemText(i);
    QCOMPARE(listed, m_printers.names);
    // With printers present, loading neither prompts nor beeps.
    QVERIFY(m_prompter.shown.isEmpty());
    QCOMPARE(m_beeper.count, 0);
}

void tst_prnselect::okReportsTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    // A null QString leaves the edit text as loaded, so the preselected current printer is
    // reported; the test tells null from empty with isNull.
    QTest::newRow("preselected") << QString() << 1;
    QTest::newRow("other entry") << "Lab" << 3;
    // "LAB" misses "Lab": typed text is matched case-sensitively, and a miss gives -1 while the
    // dialog still ends as accepted.
    QTest::newRow("wrong case") << "LAB" << -1;
    QTest::newRow("unknown") << "Nowhere" << -1;
}

void tst_prnselect::okReportsTypedName()
{
    QFETCH(QString, typed);
    QFETCH(int, index);
    qint16 printerIndex = 0;
    prnselect dialog(m_beeper, m_prompter, m_printers, printerIndex);
    if (!typed.isNull())
        dialog.prnName()->setEditText(typed);
    dialog.prnOK()->click();
    QCOMPARE(int(printerIndex), index);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // One beep per press of OK, whether or not the name was found.
    QCOMPARE(m_beeper.count, 1);
}

void tst_prnselect::cancelAndClose_data()
{
    QTest::addColumn<bool>("button");
    QTest::newRow("prnCancel") << true;
    // reject() stands in for the window frame or Escape, which end the dialog without a beep,
    // unlike the Cancel button.
    QTest::newRow("frame or Escape") << false;
}

void tst_prnselect::cancelAndClose()
{
    QFETCH(bool, button);
    qint16 printerIndex = 0;
    prnselect dialog(m_beeper, m_prompter, m_printers, printerIndex);
    if (button)
        dialog.prnCancel()->click();
    else
        dialog.reject();
    // -2 marks a cancelled choice, kept apart from -1, a name that was not found.
    QCOMPARE(int(printerIndex), -2);
    QCOMPARE(m_beeper.count, button ? 1 : 0);
}

void tst_prnselect::noPrinters()
{
    m_printers.names.clear();
    m_printers.current.clear();
    qint16 printerIndex = 3;
    prnselect dialog(m_beeper, m_prompter, m_printers, printerIndex);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::NoPrinter));
    QCOMPARE(int(printerIndex), 3);  // kept
    QCOMPARE(dialog.prnName()->count(), 0);
    QCOMPARE(dialog.windowTitle(), MessageCatalogue::text(MessageId::PrinterSelection));
    // With nothing listed the edit text stays empty, and OK then reports -1 in place of the kept
    // value.
    dialog.prnOK()->click();
    QCOMPARE(int(printerIndex), -1);
}

QTEST_MAIN(tst_prnselect)
#include "tst_prnselect.moc"

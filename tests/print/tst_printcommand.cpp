/*
 * Exercises the print command's flow with fakes. The menu command shows the printer-selection
 * dialog, whose answers come from a scripted runner. A name that exactly matches a listed printer
 * makes that printer current and arms the one-second, single-shot Timer2. The tick then captures
 * the host's window, hands the picture to the host and prints it fitted. A missing printer, a
 * refused makeCurrent or a failed print each reaches the prompter as the no-printer message.
 */
#include "commands/PrintCommand.h"
#include "commands/WindowForPrinting.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "print/prnselect.h"

#include "FakePrinterSystem.h"
#include "support/FakeBeeper.h"
#include "support/FakePrompter.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

namespace {

// A wide window with a recognisable picture: blue with a red top-left square.
class PaintedWindow : public QWidget {
public:
    PaintedWindow() { resize(863, 636); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::blue);
        p.fillRect(QRect(0, 0, 50, 50), Qt::red);
    }
};

// Host for the command: it supplies the window to capture and no dialog parent, and keeps the last
// picture passed to setPicture2().
class FakeWindowForPrinting : public WindowForPrinting {
public:
    void setPicture2(const QImage &image) override { picture2 = image; }
    QWidget *windowToCapture() override { return window; }
    QWidget *dialogParent() override { return nullptr; }

    QWidget *window = nullptr;
    QImage picture2;
};

}  // namespace

class tst_printcommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void timer2Settings();
    void cancelPrintsNothing();
    void okArmsTimer2();
    void unknownNameShowsDialogAgain();
    void noPrinterUntilCancel();
    void makeCurrentFails();
    void tickCapturesAndPrints();
    void printErrorTells();
    void twoCommandsTwoPages();
    void hiddenWindowPrintsNothing();

private:
    // Each dialog shown takes the next action: a name to type and OK, or an empty text to cancel.
    void script(const QStringList &actions);

    FakePrinterSystem m_printers;
    FakeBeeper m_beeper;
    FakePrompter m_prompter;
    Services m_services;
    FakeWindowForPrinting m_host;
    std::unique_ptr<PaintedWindow> m_window;
    std::unique_ptr<PrintCommand> m_command;
    QStringList m_actions;
    QStringList m_shownTexts;  // prnName text each time the dialog appeared
};

void tst_printcommand::init()
{
    m_printers = FakePrinterSystem();
    m_printers.names = QStringList{"Office", "KURVIX-PDF"};
    m_printers.current = QStringLiteral("Office");
    m_beeper = FakeBeeper();
    m_prompter = FakePrompter();
    // A fresh Services is pointed at this test's fakes each time.
    m_services = Services();
    m_services.beeper = &m_beeper;
    m_services.prompter = &m_prompter;
    m_services.printers = &m_printers;
    // The window must be exposed before a tick can capture it.
    m_window = std::make_unique<PaintedWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_host = FakeWindowForPrinting();
    m_host.window = m_window.get();
    m_command = std::make_unique<PrintCommand>(m_host, m_services);
    m_actions.clear();
    m_shownTexts.clear();
    // Replaces the modal run of the dialog: it records the name preselected in the combo box, then
    // applies the next scripted action. An exhausted script cancels, so a dialog shown more often
    // than scripted ends the loop.
    m_command->setDialogRunner([this](prnselect &dialog) {
        m_shownTexts << dialog.prnName()->currentText();
        if (m_actions.isEmpty()) {
            dialog.prnCancel()->click();
            return;
        }
        const QString action = m_actions.takeFirst();
        if (action.isEmpty()) {
            dialog.prnCancel()->click();
        } else {
            dialog.prnName()->setEditText(action);
            dialog.prnOK()->click();
        }
    });
}

void tst_printcommand::cleanup()
{
    // The command is destroyed before the window its host points at.
    m_command.reset();
    m_window.reset();
}

void tst_printcommand::script(const QStringList &actions) { m_actions = actions; }

void tst_printcommand::timer2Settings()
{
    QTimer *timer = m_command->Timer2();
    // Timer2 is the delay between choosing a printer and capturing the window: one shot of one
    // second, idle until armed.
    QCOMPARE(timer->intervalAsDuration(), std::chrono::milliseconds(1000));
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());
}

void tst_printcommand::cancelPrintsNothing()
{
    script({QString()});
    m_command->mnuFilePrint_Click();
    QCOMPARE(m_shownTexts, QStringList{"Office"});
    QCOMPARE(int(m_command->PrinterIndex()), -2);
    QVERIFY(!m_command->Timer2()->isActive());
    QVERIFY(m_printers.madeCurrent.isEmpty());
    QCOMPARE(m_beeper.count, 2);  // the command, then Cancel
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_printcommand::okArmsTimer2()
{
    script({QStringLiteral("KURVIX-PDF")});
    m_command->mnuFilePrint_Click();
    QCOMPARE(int(m_command->PrinterIndex()), 1);
    QCOMPARE(m_printers.madeCurrent, QList<int>{1});
    QCOMPARE(m_printers.current, QStringLiteral("KURVIX-PDF"));
    QVERIFY(m_command->Timer2()->isActive());
    QVERIFY(m_printers.printed.isEmpty());  // not before the tick
}

void tst_printcommand::unknownNameShowsDialogAgain()
{
    // Nowhere and office match no name exactly, so the dialog returns each time until Office,
    // index 0.
    script({QStringLiteral("Nowhere"), QStringLiteral("office"), QStringLiteral("Office")});
    m_command->mnuFilePrint_Click();
    QCOMPARE(m_shownTexts.size(), 3);
    QCOMPARE(m_printers.madeCurrent, QList<int>{0});
    QVERIFY(m_command->Timer2()->isActive());
}

void tst_printcommand::noPrinterUntilCancel()
{
    m_printers.names.clear();
    m_printers.current.clear();
    // The second action cancels, so the third is never used.
    script({QStringLiteral("Office"), QStringLiteral(""), QStringLiteral("never")});
    m_command->mnuFilePrint_Click();
    QCOMPARE(m_shownTexts.size(), 2);
    QCOMPARE(m_prompter.shown.size(), 2);  // 57 on every load
    for (const FakePrompter::Shown &shown : m_prompter.shown)
        QCOMPARE(shown.text, MessageCatalogue::text(MessageId::NoPrinter));
    QVERIFY(!m_command->Timer2()->isActive());
    QVERIFY(m_printers.madeCurrent.isEmpty());
}

void tst_printcommand::makeCurrentFails()
{
    // A refused makeCurrent leaves the timer idle and reports no printer once.
    m_printers.failMakeCurrent = true;
    script({QStringLiteral("Office")});
    m_command->mnuFilePrint_Click();
    QVERIFY(!m_command->Timer2()->isActive());
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::NoPrinter));
}

void tst_printcommand::tickCapturesAndPrints()
{
    script({QStringLiteral("KURVIX-PDF")});
    m_command->mnuFilePrint_Click();
    QVERIFY(m_command->Timer2()->isActive());
    m_command->Timer2_Timer();  // the tick, without waiting for it
    QVERIFY(!m_command->Timer2()->isActive());

    QCOMPARE(m_printers.printed.size(), 1);
    QCOMPARE(m_printers.printedOn, QStringList{"KURVIX-PDF"});
    const QImage printed = m_printers.printed.first();
    // The host receives the same picture that is printed.
    QCOMPARE(printed, m_host.picture2);
    // The window's picture, frame included where the platform can show one.
    const qreal dpr = printed.devicePixelRatio();
    // Sizes are in device pixels: at a ratio of 2, the 863 x 636 window gives at least 1726 x
    // 1272.
    QVERIFY(printed.width() >= qRound(863 * dpr));
    QVERIFY(printed.height() >= qRound(636 * dpr));
    QVERIFY(printed.width() > printed.height());
    const QPoint centre(printed.width() / 2, printed.height() / 2);
    // The centre lies in the blue fill, well away from the red 50 x 50 square and any frame.
    QCOMPARE(QColor(printed.pixel(centre)), QColor(Qt::blue));
    QVERIFY(m_prompter.shown.isEmpty());
}

void tst_printcommand::printErrorTells()
{
    m_printers.failPrint = true;
    script({QStringLiteral("Office")});
    m_command->mnuFilePrint_Click();
    // The print is attempted and recorded even though it fails, and the failure becomes one
    // prompt.
    m_command->Timer2_Timer();
    QCOMPARE(m_printers.printed.size(), 1);
    QCOMPARE(m_prompter.shown.size(), 1);
    QCOMPARE(m_prompter.shown.at(0).text, MessageCatalogue::text(MessageId::NoPrinter));
}

void tst_printcommand::twoCommandsTwoPages()
{
    script({QStringLiteral("KURVIX-PDF"), QString()});
    m_command->mnuFilePrint_Click();
    QTRY_COMPARE_WITH_TIMEOUT(m_printers.printed.size(), 1, 10000);  // the real timer fires
    // The printer chosen stays current and is preselected next time.
    m_shownTexts.clear();
    script({QStringLiteral("KURVIX-PDF")});
    m_command->mnuFilePrint_Click();
    // The second dialog opens with the printer chosen the first time.
    QCOMPARE(m_shownTexts, QStringList{"KURVIX-PDF"});
    QTRY_COMPARE_WITH_TIMEOUT(m_printers.printed.size(), 2, 10000);
    QCOMPARE(m_printers.printedOn, (QStringList{"KURVIX-PDF", "KURVIX-PDF"}));
}

void tst_printcommand::hiddenWindowPrintsNothing()
{
    script({QStringLiteral("Office")});
    m_command->mnuFilePrint_Click();
    // Hidden after the printer was chosen and before the tick, the window leads to no print and no
    // prompt.
    m_window->hide();
    m_command->Timer2_Timer();
    QVERIFY(m_printers.printed.isEmpty());
    QVERIFY(m_prompter.shown.isEmpty());
}

QTEST_MAIN(tst_printcommand)
#include "tst_printcommand.moc"

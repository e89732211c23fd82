/*
 * Lays out the printer selection dialog at fixed twip positions converted to pixels, and fills it
 * at once from PrinterSystem. The caller's printerIndex reference carries the outcome. Form_Load
 * sets it to the current printer's index, OK replaces it with the index of the shown name, and
 * every rejection sets kCancelled. Without printer information the user is told so, and the list
 * stays empty.
 */
#include "print/prnselect.h"

#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Twips.h"
#include "platform/gui/PrinterSystem.h"
#include "print/FindPrinterIndex.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr MessageId kMsgTitle = MessageId::Title;
constexpr MessageId kMsgCancel = MessageId::Cancel;
constexpr MessageId kMsgCaption = MessageId::PrinterSelection;
constexpr MessageId kMsgPrinterName = MessageId::PrinterName;
constexpr MessageId kMsgNoPrinter = MessageId::NoPrinter;
// The client area around the controls.
constexpr int kWidthTwips = 5655;
constexpr int kHeightTwips = 1815;
}  // namespace

prnselect::prnselect(Beeper &beeper, Prompter &prompter, PrinterSystem &printers,
                     qint16 &printerIndex, QWidget *parent)
    : QDialog(parent),
      m_beeper(beeper),
      m_prompter(prompter),
      m_printers(printers),
      m_printerIndex(printerIndex)
{
    setObjectName(QStringLiteral("prnselect"));
    // The dialog's size is fixed, so the children's twip geometry never has to follow a resize.
    setFixedSize(Twips::px(kWidthTwips), Twips::px(kHeightTwips));

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::rect(240, 120, 2355, 255));

    m_prnName = new QComboBox(this);
    m_prnName->setObjectName(QStringLiteral("prnName"));
    m_prnName->setEditable(true);
    m_prnName->setInsertPolicy(QComboBox::NoInsert);
    // adjusted adds four pixels to the bottom edge only, after the twips are converted.
    m_prnName->setGeometry(Twips::rect(240, 390, 5175, 300).adjusted(0, 0, 0, 4));

    m_prnOK = new QPushButton(QStringLiteral("OK"), this);
    m_prnOK->setObjectName(QStringLiteral("prnOK"));
    m_prnOK->setGeometry(Twips::rect(2520, 1050, 1215, 495));
    // As the default button, OK is what Enter presses in this dialog.
    m_prnOK->setDefault(true);

    m_prnCancel = new QPushButton(this);
    m_prnCancel->setObjectName(QStringLiteral("prnCancel"));
    m_prnCancel->setGeometry(Twips::rect(4080, 1050, 1215, 495));

    // The buddy lets a mnemonic in the label's text move focus to the printer list.
    m_label1->setBuddy(m_prnName);
    setTabOrder(m_prnName, m_prnOK);
    setTabOrder(m_prnOK, m_prnCancel);
    connect(m_prnOK, &QPushButton::clicked, this, &prnselect::prnOK_Click);
    connect(m_prnCancel, &QPushButton::clicked, this, &prnselect::prnCancel_Click);

    // This is called last, because it writes captions into widgets that must already exist.
    Form_Load();
}

void prnselect::Form_Load()
{
    setWindowTitle(MessageCatalogue::text(kMsgCaption));
    m_label1->setText(MessageCatalogue::text(kMsgPrinterName));
    m_prnCancel->setText(MessageCatalogue::text(kMsgCancel));

    // Without printer information the load stops here: empty list, PrinterIndex as it was.
    if (!m_printers.available()) {
        m_prompter.notify(MessageCatalogue::text(kMsgTitle), MessageCatalogue::text(kMsgNoPrinter),
                          Prompter::Icon::None);
        return;
    }
    const QString current = m_printers.currentPrinterName();
    // The index is found before the list is filled; it is -1 when the current printer is not among
    // the names.
    m_printerIndex = FindPrinterIndex(m_printers, current);
    m_prnName->clear();
    m_prnName->addItems(m_printers.printerNames());
    // findText gives -1 for a name that is not listed, which leaves no item current; setEditText
    // still shows that name.
    m_prnName->setCurrentIndex(
        m_prnName->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_prnName->setEditText(current);
}

void prnselect::prnOK_Click()
{
    m_beeper.beep();
    // The edit text is what counts, so a typed name that matches no printer gives kNoSuchPrinter
    // and the dialog is still accepted.
    m_printerIndex = FindPrinterIndex(m_printers, m_prnName->currentText());
    accept();
}

void prnselect::prnCancel_Click()
{
    m_beeper.beep();
    reject();
}

void prnselect::reject()
{
    // Cancel, Escape and the frame's close button all end here, so each overwrites the index found
    // at load with -2.
    m_printerIndex = kCancelled;
    QDialog::reject();
}

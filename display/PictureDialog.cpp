/*
 * Builds the picture options dialog: a format combo box listing each export format with its enum
 * value as item data, and two spin boxes for width and height bounded by the export's size limits.
 * setChoice writes a Choice into these widgets and choice() reads them back, so the widgets hold
 * the only state. The constructor ends by loading a default Choice.
 */
#include "display/PictureDialog.h"

#include "platform/MessageCatalogue.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr MessageId kMsgCancel = MessageId::Cancel;
constexpr MessageId kMsgTitle = MessageId::PictureTitle;
constexpr MessageId kMsgFormat = MessageId::PictureFormat;
constexpr MessageId kMsgWidth = MessageId::PictureWidth;
constexpr MessageId kMsgHeight = MessageId::PictureHeight;
constexpr MessageId kMsgPixels = MessageId::Pixels;

// Each side box spans PictureExport's allowed sizes, so setValue outside them is clamped to the
// nearest bound; 50 becomes kMinSide.
QSpinBox *makeSide(QWidget *parent, const char *name)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(PictureExport::kMinSide, PictureExport::kMaxSide);
    box->setSingleStep(100);
    box->setSuffix(QLatin1Char(' ') + MessageCatalogue::text(kMsgPixels));
    return box;
}
}  // namespace

PictureDialog::PictureDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PictureDialog"));
    setWindowTitle(MessageCatalogue::text(kMsgTitle));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("format"));
    for (PictureExport::Format format :
         {PictureExport::Format::Png, PictureExport::Format::Svg, PictureExport::Format::Pdf})
        m_format->addItem(PictureExport::suffix(format).toUpper(), int(format));
    m_width = makeSide(this, "width");
    m_height = makeSide(this, "height");

    auto *form = new QFormLayout;
    form->addRow(MessageCatalogue::text(kMsgFormat), m_format);
    form->addRow(MessageCatalogue::text(kMsgWidth), m_width);
    form->addRow(MessageCatalogue::text(kMsgHeight), m_height);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(MessageCatalogue::text(kMsgCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Loads the defaults, PNG at 1200 by 800, so a fresh dialog starts from those rather than the
    // spin boxes' lowest values.
    setChoice(Choice());
}

void PictureDialog::setChoice(const Choice &choice)
{
    // findData gives -1 for a format not in the list, which leaves the box with no current item.
    m_format->setCurrentIndex(m_format->findData(int(choice.format)));
    m_width->setValue(choice.size.width());
    m_height->setValue(choice.size.height());
}

PictureDialog::Choice PictureDialog::choice() const
{
    Choice choice;
    // The item data holds the enum as an int, so it is cast back here.
    choice.format = PictureExport::Format(m_format->currentData().toInt());
    choice.size = QSize(m_width->value(), m_height->value());
    return choice;
}

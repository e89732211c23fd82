/*
 * Stacks a line naming the sample count and file, a FitPlot given the data, the worst deviation in
 * bold, and Apply and Cancel buttons. Apply accepts the dialog and Cancel rejects it; nothing here
 * changes the table.
 */
#include "display/FitDialog.h"

#include "platform/MessageCatalogue.h"
#include "texts/FitText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FitDialog::FitDialog(const FitPlot::Data &data, double worstDeviation, double worstInput,
                     const QString &fileName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FitDialog"));
    setWindowTitle(MessageCatalogue::text(MessageId::FitTitle));
    auto *layout = new QVBoxLayout(this);

    // The first argument fills in the number of samples, the second the file name.
    auto *source = new QLabel(
        MessageCatalogue::text(MessageId::FitSampleCount).arg(data.samples.size()).arg(fileName),
        this);
    source->setObjectName(QStringLiteral("source"));
    layout->addWidget(source);

    m_plot = new FitPlot(this);
    m_plot->setData(data);
    // Stretch factor 1 gives the plot all extra height when the dialog grows.
    layout->addWidget(m_plot, 1);

    m_figure = new QLabel(FitText::figure(worstDeviation, worstInput), this);
    m_figure->setObjectName(QStringLiteral("figure"));
    QFont bold = m_figure->font();
    bold.setBold(true);
    m_figure->setFont(bold);
    layout->addWidget(m_figure);

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(MessageCatalogue::text(MessageId::FitApply),
                                 QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("apply"));
    m_cancel = buttons->addButton(MessageCatalogue::text(MessageId::FitCancel),
                                  QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Cancel first: a stray Return must not change the table.
    m_cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 600);
}

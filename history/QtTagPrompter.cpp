/*
 * Shows a modal dialog with two line edits, tag and note, filled in from the current answer. It
 * returns both texts trimmed when the operator accepts, and nothing when the operator cancels or
 * closes the dialog.
 */
#include "history/QtTagPrompter.h"

#include "history/HistoryTexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

std::optional<TagPrompter::Answer> QtTagPrompter::askTag(const Answer &current)
{
    using T = HistoryTexts;
    // The parent is held as a QPointer, so if the parent widget has already gone this is null and
    // the dialog opens as a top-level window.
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("TagDialog"));
    dialog.setWindowTitle(T::text(T::kMsgTagTitle));
    auto *form = new QFormLayout(&dialog);
    auto *tag = new QLineEdit(current.tag, &dialog);
    tag->setObjectName(QStringLiteral("TagEdit"));
    auto *note = new QLineEdit(current.note, &dialog);
    note->setObjectName(QStringLiteral("NoteEdit"));
    form->addRow(T::text(T::kMsgTag), tag);
    form->addRow(T::text(T::kMsgNote), note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The width is fixed at 420 pixels and the height comes from the layout's size hint, so only
    // the width is chosen here.
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The line edits are children of the dialog, which is still alive here, so their texts can be
    // read after exec returns.
    return Answer{tag->text().trimmed(), note->text().trimmed()};
}

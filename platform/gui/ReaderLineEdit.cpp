/*
 * Installs a factory the first time a ReaderLineEdit is constructed, so every ReaderLineEdit gets
 * ReaderLineEditAccessible as its accessibility interface.
 */
#include "platform/gui/ReaderLineEdit.h"

#include "platform/gui/ReaderLineEditAccessible.h"

#include <QAccessible>

namespace {
QAccessibleInterface *readerLineEditFactory(const QString &, QObject *object)
{
    if (auto *edit = qobject_cast<ReaderLineEdit *>(object))
        return new ReaderLineEditAccessible(edit);
    // Any other object is left to the other factories.
    return nullptr;
}
}  // namespace

ReaderLineEdit::ReaderLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // A function-local static installs the factory once per process, however many edits are made.
    static const bool installed = [] {
        QAccessible::installFactory(readerLineEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

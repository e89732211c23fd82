#include "platform/gui/ReaderFocus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

ReaderFocus::ReaderFocus(QWidget *watched, Kind kind)
    : QObject(watched),
      m_kind(kind)
{
    watched->installEventFilter(this);
}

void ReaderFocus::field(QWidget *field) { new ReaderFocus(field, Kind::Field); }

void ReaderFocus::table(QAbstractItemView *table)
{
    table->setTabKeyNavigation(false);
    new ReaderFocus(table, Kind::Table);
}

void ReaderFocus::tellCurrentCell(QAbstractItemView *table)
{
    const QModelIndex current = table->currentIndex();
    if (!QAccessible::isActive() || !table->hasFocus() || !current.isValid())
        return;
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface *cells = view ? view->tableInterface() : nullptr;
    QAccessibleInterface *cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool ReaderFocus::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    // Without a reader the focus comes as Qt gives it.
    if (event->type() == QEvent::FocusIn && QAccessible::isActive()) {
        if (m_kind == Kind::Field) {
            if (m_replaying)
                return false;
            // Qt tells the reader of the focus after the field's own focus-in has moved its caret
            // and selection, and Orca then takes the caret for the focus and names no field. The
            // field's focus-in waits until the focus has been told.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            QPointer<QWidget> field = widget;
            QTimer::singleShot(0, this, [this, field, reason] {
                if (!field || !field->hasFocus())
                    return;
                QFocusEvent focusIn(QEvent::FocusIn, reason);
                m_replaying = true;
                QCoreApplication::sendEvent(field, &focusIn);
                m_replaying = false;
            });
            return true;
        } else {
            // Qt tells the bare table last; the cell follows once the focus is settled.
            QPointer<QAbstractItemView> table = qobject_cast<QAbstractItemView *>(widget);
            QTimer::singleShot(0, this, [table] {
                if (table)
                    tellCurrentCell(table);
            });
        }
    } else if (m_kind == Kind::Table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && key->modifiers().testFlag(Qt::ControlModifier)) {
            // As a plain Tab or Shift+Tab, which leave the table for the next control.
            const bool back =
                key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &plain);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

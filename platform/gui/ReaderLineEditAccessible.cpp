/*
 * Reports a QLineEdit to assistive technology as editable text. Every text query is answered from
 * the displayed text, so a password edit yields its mask. Caret and selection queries go straight
 * to the edit, and attributes() reports one plain run over the whole text. Edits requested through
 * the reader all go through replaceText(), which does nothing when the edit is read-only.
 * interface_cast() hands out the text and editable-text interfaces that this object implements
 * itself.
 */
#include "platform/gui/ReaderLineEditAccessible.h"

#include <QLineEdit>

ReaderLineEditAccessible::ReaderLineEditAccessible(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

QLineEdit *ReaderLineEditAccessible::edit() const { return static_cast<QLineEdit *>(widget()); }

QString ReaderLineEditAccessible::shown() const { return edit()->displayText(); }

void *ReaderLineEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Without these casts no text interface reaches the reader; every other type goes to the
    // widget base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ReaderLineEditAccessible::text(QAccessible::Text t) const
{
    // The value is the shown text, so for a password the reader gets the mask, not the secret.
    if (t == QAccessible::Value)
        return shown();
    return QAccessibleWidget::text(t);
}

QAccessible::State ReaderLineEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !edit()->isReadOnly();
    s.readOnly = edit()->isReadOnly();
    s.selectableText = true;
    // Any echo mode other than Normal, such as Password or NoEcho, marks a password field.
    if (edit()->echoMode() != QLineEdit::Normal)
        s.passwordEdit = true;
    return s;
}

void ReaderLineEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Only selection 0 exists; any other index, or no selection, reports the empty range 0 to 0.
    // Selecting "2." in "12.3" reports 1 to 3.
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = *startOffset + int(edit()->selectedText().size());
}

// A line edit has at most one selection.
int ReaderLineEditAccessible::selectionCount() const { return edit()->hasSelectedText() ? 1 : 0; }

void ReaderLineEditAccessible::addSelection(int startOffset, int endOffset)
{
    // With one selection possible, adding a selection replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void ReaderLineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void ReaderLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Qt takes a start and a length: offsets 1 to 3 select two characters from position 1.
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int ReaderLineEditAccessible::cursorPosition() const { return edit()->cursorPosition(); }

void ReaderLineEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString ReaderLineEditAccessible::text(int startOffset, int endOffset) const
{
    // A reversed range gives empty, and mid() clamps an end past the text: 2 to 10 on "12.3" gives
    // ".3".
    if (startOffset > endOffset)
        return {};
    return shown().mid(startOffset, endOffset - startOffset);
}

QString ReaderLineEditAccessible::textAtOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    // One line: the line, and the whole text, are all of it wherever the caret is.
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::NoBoundary ||
        boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = 0;
        *endOffset = characterCount();
        return shown();
    }
    // Character, word and sentence boundaries go to Qt's default handling of the interface.
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

// The count is of the shown text, so a mask counts as many characters as it shows.
int ReaderLineEditAccessible::characterCount() const { return int(shown().size()); }

QRect ReaderLineEditAccessible::characterRect(int offset) const
{
    // Near enough to place the character on the screen: the text laid out from its alignment.
    QLineEdit *e = edit();
    const QFontMetrics metrics = e->fontMetrics();
    const QString all = shown();
    // The contents rectangle less 2 px on each side is taken as the text's area.
    const QRect box = e->contentsRect().adjusted(2, 0, -2, 0);
    const int width = metrics.horizontalAdvance(all);
    int left = box.left();
    // With right alignment the text ends at the area's right edge: a 40 px text in an area whose
    // right is 100 starts at 60.
    if (e->alignment() & Qt::AlignRight)
        left = box.right() - width;
    else if (e->alignment() & Qt::AlignHCenter)
        left = box.center().x() - width / 2;
    // The character's left edge is at the advance of the text before it, and its width is its own
    // advance, which is zero past the end.
    const int x = left + metrics.horizontalAdvance(all.left(offset));
    const QRect local(x, box.center().y() - metrics.height() / 2,
                      metrics.horizontalAdvance(all.mid(offset, 1)), metrics.height());
    // Readers work in screen coordinates, so the box is mapped to global.
    return QRect(e->mapToGlobal(local.topLeft()), local.size());
}

int ReaderLineEditAccessible::offsetAtPoint(const QPoint &point) const
{
    // A screen point is mapped into the edit and then to the nearest caret position.
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void ReaderLineEditAccessible::scrollToSubstring(int startIndex, int)
{
    // Moving the caret to the start lets the edit scroll it into view; the end index is not used.
    edit()->setCursorPosition(startIndex);
}

QString ReaderLineEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // The same empty-attribute run is given whatever offset is asked.
    Q_UNUSED(offset);
    // Plain text: one run over all of it.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void ReaderLineEditAccessible::deleteText(int startOffset, int endOffset)
{
    // Deletion is a replacement with empty text.
    replaceText(startOffset, endOffset, QString());
}

void ReaderLineEditAccessible::insertText(int offset, const QString &text)
{
    // Insertion is a replacement of an empty range.
    replaceText(offset, offset, text);
}

void ReaderLineEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (edit()->isReadOnly())
        return;
    // The whole text is set again, so the caret moves to the end and textChanged is emitted, not
    // textEdited.
    edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
}

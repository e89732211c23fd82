/*
 * Speaks a combo box's current text through a SpokenLine when the box gains focus and when that
 * text changes while the box has focus; every event still goes on to the box.
 */
#include "platform/gui/SpokenValue.h"

#include "platform/gui/SpokenLine.h"

#include <QComboBox>
#include <QEvent>

SpokenValue::SpokenValue(QComboBox *combo, SpokenLine *line)
    : QObject(combo),
      m_combo(combo),
      m_line(line)
{
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // A change made by code while focus is elsewhere stays silent.
        if (m_combo->hasFocus())
            m_line->say(text);
    });
}

bool SpokenValue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_combo && event->type() == QEvent::FocusIn)
        m_line->say(m_combo->currentText());
    return QObject::eventFilter(watched, event);
}

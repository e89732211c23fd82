/*
 * Declares the Clipboard that reads and replaces the system clipboard's plain text.
 */
#pragma once

#include "platform/Clipboard.h"

// Clipboard on QGuiApplication::clipboard().
class QtClipboard : public Clipboard {
public:
    QString text() const override;
    void setText(const QString &text) override;
};

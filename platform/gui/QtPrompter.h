#pragma once

#include "platform/Prompter.h"

// Prompter on QMessageBox, parented to the active window.
class QtPrompter : public Prompter {
public:
    bool askYesNo(const QString &title, const QString &text, Icon icon) override;
    void notify(const QString &title, const QString &text, Icon icon) override;
};

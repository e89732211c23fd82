#pragma once

#include <QString>

// Modal questions and notices to the operator; a recording fake stands in for tests.
class Prompter {
public:
    enum class Icon { None, Question, Exclamation, Critical, Information };

    virtual ~Prompter() = default;
    // True when the operator answers Yes.
    virtual bool askYesNo(const QString &title, const QString &text, Icon icon) = 0;
    virtual void notify(const QString &title, const QString &text, Icon icon) = 0;
};

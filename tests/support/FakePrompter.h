#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QQueue>
#include <functional>

// Records every question and notice and answers questions from a queue (Yes when it runs dry).
class FakePrompter : public Prompter {
public:
    struct Shown {
        bool question = false;
        QString title;
        QString text;
        Icon icon = Icon::None;
    };

    bool askYesNo(const QString &title, const QString &text, Icon icon) override;
    void notify(const QString &title, const QString &text, Icon icon) override;

    void queueAnswers(std::initializer_list<bool> answers);
    QList<Shown> shown;
    QQueue<bool> answers;
    // Runs inside each box, as if the operator acted while it was open.
    std::function<void(const Shown &)> whileShown;
};

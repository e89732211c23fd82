/*
 * Records each box as a Shown entry and runs whileShown on it.
 */
#include "support/FakePrompter.h"

bool FakePrompter::askYesNo(const QString &title, const QString &text, Icon icon)
{
    shown.append({true, title, text, icon});
    // whileShown runs before the answer is taken, so it can queue the answer to this very
    // question.
    if (whileShown)
        whileShown(shown.last());
    return answers.isEmpty() ? true : answers.dequeue();
}

void FakePrompter::notify(const QString &title, const QString &text, Icon icon)
{
    shown.append({false, title, text, icon});
    if (whileShown)
        whileShown(shown.last());
}

void FakePrompter::queueAnswers(std::initializer_list<bool> list)
{
    for (bool a : list)
        answers.enqueue(a);
}

#pragma once

#include "history/TagPrompter.h"

#include <QList>
#include <QQueue>

// Answers the tag question from a queue (cancel when it runs dry) and records what it offered.
class FakeTagPrompter : public TagPrompter {
public:
    std::optional<Answer> askTag(const Answer &current) override
    {
        offered << current;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.dequeue();
    }
    QQueue<std::optional<Answer>> answers;
    QList<Answer> offered;
};

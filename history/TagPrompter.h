#pragma once

#include <QString>
#include <optional>

// Asks the operator for the tag and note of the next job; a scripted fake stands in for tests.
class TagPrompter {
public:
    struct Answer {
        QString tag;
        QString note;
    };
    virtual ~TagPrompter() = default;
    // Nothing when the operator cancels.
    virtual std::optional<Answer> askTag(const Answer &current) = 0;
};

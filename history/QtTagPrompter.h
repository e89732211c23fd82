#pragma once

#include "history/TagPrompter.h"

#include <QPointer>
#include <QWidget>

// The tag question as a small dialog: a tag and a note line.
class QtTagPrompter : public TagPrompter {
public:
    explicit QtTagPrompter(QWidget *parent)
        : m_parent(parent)
    {
    }
    std::optional<Answer> askTag(const Answer &current) override;

private:
    QPointer<QWidget> m_parent;
};

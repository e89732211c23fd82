#pragma once

#include "platform/Clipboard.h"

// A clipboard of its own for tests: holds the text, counts the writes.
class FakeClipboard : public Clipboard {
public:
    QString text() const override { return content; }
    void setText(const QString &text) override
    {
        content = text;
        ++writes;
    }
    QString content;
    int writes = 0;
};

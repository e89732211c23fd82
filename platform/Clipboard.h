#pragma once

#include <QString>

// The system clipboard's text; a fake stands in where a test must not depend on the platform's.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

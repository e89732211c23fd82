#pragma once

#include <QString>

// How many terminal columns a text takes: East Asian wide and full-width characters two,
// combining marks none, everything else one. Lines up tables holding Japanese tags.
class TextWidth {
public:
    static int of(const QString &text);
    // The text and as many spaces after it as make it `width` columns wide.
    static QString padRight(const QString &text, int width);
    // As many spaces before it.
    static QString padLeft(const QString &text, int width);

private:
    static int ofCodePoint(char32_t c);
};

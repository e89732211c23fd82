#pragma once

#include <QString>

// Text made safe for HTML: every character that could open markup or end an attribute becomes
// its entity, so a tag "<script>" shows as text.
class Html {
public:
    static QString escape(const QString &text);
    // A URL's query value, percent-encoded, then escaped for an attribute.
    static QString queryValue(const QString &text);
};

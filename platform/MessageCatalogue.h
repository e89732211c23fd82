#pragma once

#include "platform/MessageId.h"

#include <QLocale>
#include <QString>

// Bilingual texts of the console, looked up by message id in the chosen language.
class MessageCatalogue {
public:
    enum class Language { English, Japanese };

    // Japanese when the locale's first UI language is Japanese, English otherwise.
    static Language languageFor(const QLocale &locale);

    static Language language();
    static void setLanguage(Language language);

    static QString text(MessageId id) { return text(quint16(id)); }
    static QString text(MessageId id, Language language) { return text(quint16(id), language); }
    // By number, for a walk over the table; empty for an id that is not in the catalogue.
    static QString text(quint16 id);
    static QString text(quint16 id, Language language);

private:
    static Language s_language;
};

/*
 * Holds the process-wide language and looks texts up by id in the built-in table, taking its
 * English or Japanese column.
 */
#include "platform/MessageCatalogue.h"

#include "platform/MessageTable.h"

MessageCatalogue::Language MessageCatalogue::s_language = MessageCatalogue::Language::English;

MessageCatalogue::Language MessageCatalogue::languageFor(const QLocale &locale)
{
    const QStringList ui = locale.uiLanguages();
    // With no UI languages the locale's name is used instead; a name such as ja_JP also starts
    // with "ja".
    const QString first = ui.isEmpty() ? locale.name() : ui.first();
    return first.startsWith(QLatin1String("ja"), Qt::CaseInsensitive) ? Language::Japanese
                                                                      : Language::English;
}

MessageCatalogue::Language MessageCatalogue::language() { return s_language; }

void MessageCatalogue::setLanguage(Language language) { s_language = language; }

QString MessageCatalogue::text(quint16 id) { return text(id, s_language); }

QString MessageCatalogue::text(quint16 id, Language language)
{
    // A linear search where the first entry with the id wins; an unknown id gives an empty text.
    for (std::size_t i = 0; i < kMessageTableSize; ++i) {
        const MessageEntry &e = kMessageTable[i];
        if (e.id == id)
            return QString::fromUtf8(language == Language::Japanese ? e.japanese : e.english);
    }
    return {};
}

/*
 * Chooses a page language from Accept-Language, and serializes use of the process-wide catalogue
 * language. A Scope locks a static mutex, switches the catalogue, and on destruction restores the
 * earlier language before its lock member is released.
 */
#include "web/WebLanguage.h"

#include <QList>

QMutex WebLanguage::s_mutex;

WebLanguage::Language WebLanguage::fromAcceptLanguage(const QByteArray &header)
{
    // "ja,en-US;q=0.9,en;q=0.8": the first of ja and en by weight; equal weights by order.
    double best = -1.0;
    Language chosen = Language::English;
    // A header over 512 bytes is not parsed and gives English.
    if (header.size() > 512)
        return chosen;
    for (const QByteArray &part : header.split(',')) {
        const QList<QByteArray> fields = part.trimmed().split(';');
        const QByteArray tag = fields.value(0).trimmed().toLower();
        double weight = 1.0;
        for (int i = 1; i < fields.size(); ++i) {
            const QByteArray f = fields.at(i).trimmed();
            if (f.startsWith("q=")) {
                bool ok = false;
                weight = f.mid(2).toDouble(&ok);
                // An unreadable or out-of-range q counts as 0, and the entry is skipped.
                if (!ok || weight < 0.0 || weight > 1.0)
                    weight = 0.0;
            }
        }
        if (weight <= 0.0)
            continue;
        const bool ja = tag == "ja" || tag.startsWith("ja-");
        const bool en = tag == "en" || tag.startsWith("en-") || tag == "*";
        // The comparison is strict, so an equal weight keeps the earlier tag. "*" counts as
        // English: "ja,en-US;q=0.9" gives Japanese, while "*,ja" gives English.
        if ((ja || en) && weight > best) {
            best = weight;
            chosen = ja ? Language::Japanese : Language::English;
        }
    }
    return chosen;
}

WebLanguage::Scope::Scope(Language language)
    : m_lock(&s_mutex),
      m_before(MessageCatalogue::language())
{
    MessageCatalogue::setLanguage(language);
}

WebLanguage::Scope::~Scope() { MessageCatalogue::setLanguage(m_before); }

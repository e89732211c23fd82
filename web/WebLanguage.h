#pragma once

#include "platform/MessageCatalogue.h"

#include <QByteArray>
#include <QMutex>

// The reader's language from the browser's Accept-Language, and the catalogue set to it while
// one page is drawn: the catalogue's language is one for the process, so pages that say its
// texts take turns.
class WebLanguage {
public:
    using Language = MessageCatalogue::Language;

    // Japanese when Japanese comes before English by the header's weights, else English.
    static Language fromAcceptLanguage(const QByteArray &header);

    // Holds the catalogue in `language` until it goes out of scope.
    class Scope {
    public:
        explicit Scope(Language language);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QMutexLocker<QMutex> m_lock;
        Language m_before;
    };

private:
    static QMutex s_mutex;
};

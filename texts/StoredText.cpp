/*
 * Picks one of three catalogue sentences by which of the user and the time are known, or empty
 * text when neither is.
 */
#include "texts/StoredText.h"

#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"

QString StoredText::line(const QString &serverUser, const QDateTime &insertedAt)
{
    // An invalid time becomes empty text and so counts as unknown below; a valid one is shown in
    // UTC to the second.
    const QString at = insertedAt.isValid()
                           ? insertedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                                 QStringLiteral(" UTC")
                           : QString();
    if (!serverUser.isEmpty() && !at.isEmpty())
        return MessageCatalogue::text(JobMessageId::StoredByAt).arg(serverUser, at);
    if (!serverUser.isEmpty())
        return MessageCatalogue::text(JobMessageId::StoredBy).arg(serverUser);
    if (!at.isEmpty())
        return MessageCatalogue::text(JobMessageId::StoredAt).arg(at);
    return {};
}

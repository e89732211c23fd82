/*
 * Gives a record's fields as words in the operator's language, each taken from the message
 * catalogue, and prints times always in UTC.
 */
#include "history/HistoryTexts.h"

#include "platform/MessageCatalogue.h"
#include "texts/VerdictText.h"

QString HistoryTexts::text(MessageId id) { return MessageCatalogue::text(id); }

QString HistoryTexts::outcome(JobRecord::Outcome outcome) { return VerdictText::outcome(outcome); }

QString HistoryTexts::operation(JobRecord::Operation operation)
{
    switch (operation) {
    case JobRecord::Operation::Read:
        return text(MessageId::OperationRead);
    case JobRecord::Operation::Write:
        return text(MessageId::OperationWrite);
    case JobRecord::Operation::Verify:
        return text(MessageId::OperationVerify);
    case JobRecord::Operation::Compare:
        return text(MessageId::OperationCompare);
    }
    // Empty for a value outside the enum.
    return {};
}

QString HistoryTexts::origin(JobRecord::Origin origin)
{
    switch (origin) {
    case JobRecord::Origin::Window:
        return text(MessageId::OriginWindow);
    case JobRecord::Origin::LineStation:
        return text(MessageId::OriginLineStation);
    case JobRecord::Origin::CommandLine:
        break;
    }
    // The command line, and any value outside the enum, both get the command-line text.
    return text(MessageId::OriginCommandLine);
}

QString HistoryTexts::time(const QDateTime &utc)
{
    // The time is converted to UTC first, so 10:15:02 at +02:00 prints as 08:15:02 UTC.
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

QString HistoryTexts::writtenHeading(JobRecord::Operation operation)
{
    return text(operation == JobRecord::Operation::Write ? kMsgWritten : kMsgFileValue);
}

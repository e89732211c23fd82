#include "history/HistoryTexts.h"

#include "platform/MessageCatalogue.h"

QString HistoryTexts::text(quint16 id) { return MessageCatalogue::text(id); }

QString HistoryTexts::outcome(JobRecord::Outcome outcome)
{
    switch (outcome) {
    case JobRecord::Outcome::Ok:
        return text(1876);
    case JobRecord::Outcome::Differences:
        return text(1877);
    case JobRecord::Outcome::ItemsFailed:
        return text(1878);
    case JobRecord::Outcome::Cancelled:
        return text(1879);
    case JobRecord::Outcome::KeysInUse:
        return text(1880);
    case JobRecord::Outcome::KeysDuringWrite:
        return text(1881);
    case JobRecord::Outcome::WrongModel:
        return text(1882);
    case JobRecord::Outcome::NoConnection:
        return text(1883);
    case JobRecord::Outcome::Ended:
        return text(1884);
    }
    return {};
}

QString HistoryTexts::operation(JobRecord::Operation operation)
{
    switch (operation) {
    case JobRecord::Operation::Read:
        return text(1885);
    case JobRecord::Operation::Write:
        return text(1886);
    case JobRecord::Operation::Verify:
        return text(1887);
    case JobRecord::Operation::Compare:
        return text(1888);
    }
    return {};
}

QString HistoryTexts::origin(JobRecord::Origin origin)
{
    return text(origin == JobRecord::Origin::Window ? 1893 : 1894);
}

QString HistoryTexts::time(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

QString HistoryTexts::writtenHeading(JobRecord::Operation operation)
{
    return text(operation == JobRecord::Operation::Write ? kMsgWritten : kMsgFileValue);
}

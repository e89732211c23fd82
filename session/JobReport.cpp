#include "session/JobReport.h"

#include "platform/MessageCatalogue.h"

QStringList JobReport::failureSpans(const std::array<Item, PointTable::kSize> &items,
                                    const std::array<QChar, PointTable::kSize> &codes)
{
    const auto t = [](quint16 id) { return MessageCatalogue::text(id); };
    auto reason = [&](int item) {
        switch (items.at(std::size_t(item))) {
        case Item::NoReply:
            return t(905);
        case Item::Refused: {
            const QChar code = codes.at(std::size_t(item));
            return t(906).arg(code.isNull() ? QStringLiteral("?") : QString(code));
        }
        case Item::BadData:
            return t(907);
        case Item::PortLost:
            return t(908);
        case Item::NotAttempted:
        case Item::Done:
            break;
        }
        return t(909);
    };
    QList<int> missing;
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (items.at(std::size_t(k)) != Item::Done)
            missing << k;
    }
    QStringList spans;
    for (int i = 0; i < missing.size();) {
        int j = i;
        while (j + 1 < missing.size() && missing.at(j + 1) == missing.at(j) + 1 &&
               reason(missing.at(j + 1)) == reason(missing.at(i)))
            ++j;
        const QString first = PointTable::itemName(missing.at(i));
        const QString span =
            i == j ? first : t(919).arg(first, PointTable::itemName(missing.at(j)));
        spans << span + QStringLiteral(": ") + reason(missing.at(i));
        i = j + 1;
    }
    return spans;
}

#pragma once

#include "job/JobEnd.h"
#include "job/JobVerdict.h"
#include "model/PointTable.h"

#include <QChar>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

// What a bulk job did with each of the 50 items and how it ended, for the operator's report
// and for the machine record.
struct JobReport {
    // Upload stores what it reads in the point table; ReadBack only reports it.
    enum class Job { Upload, Download, ReadBack };
    using End = JobEnd;
    enum class Item {
        NotAttempted,  // the request was never sent
        Done,          // read and stored, or written and acknowledged
        NoReply,       // a read that got no reply, or a cut one, within the reply time
        Unconfirmed,   // a write sent without a valid reply: the converter may hold it or not
        Refused,       // NAK, with its code
        BadData,       // accepted, but without a value
        PortLost,      // the port failed or closed
        InvalidReply,  // a read answered, but spoiled: a wrong BCC or a reply of no known form
    };
    // The report's groups of items, in the order they are told.
    enum class Group {
        NotRead,              // upload and read-back: items not read
        NotConfirmed,         // download: written without a valid reply, not settled by a read
        NotWritten,           // download: refused, or never sent
        ConfirmedByReadBack,  // download: no valid reply to the write, but read back as written
        NotReadBack,          // verified download: values the read-back did not get
    };
    // One group: its heading (empty for ConfirmedByReadBack) and its spans of neighbours with
    // the same reason, "X8 to Y25: communication port lost", in the user's language.
    struct Part {
        Group group = Group::NotRead;
        QString heading;
        QStringList spans;
        QList<int> spanSizes;  // items in each span
    };

    Job job = Job::Upload;
    End end = End::Completed;
    std::array<Item, PointTable::kSize> items{};
    std::array<QChar, PointTable::kSize> codes{};
    std::chrono::milliseconds duration{0};
    // Values read: by an upload or read-back, or by the read-back after a verified download.
    std::array<std::optional<qint16>, PointTable::kSize> values{};
    // The values a download sent.
    PointTable written;
    // A download read its values back afterwards; readItems are the outcomes of those reads.
    bool verified = false;
    std::array<Item, PointTable::kSize> readItems{};
    std::array<QChar, PointTable::kSize> readCodes{};

    // Items whose value was read and is not the expected one; a value not read is no
    // difference.
    QList<int> differences(const PointTable &expected) const
    {
        QList<int> list;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            const std::optional<qint16> &v = values.at(std::size_t(k));
            if (v && *v != expected.value(k))
                list << k;
        }
        return list;
    }

    // A write without a valid reply whose value was then read back as written.
    bool confirmedByReadBack(int item) const
    {
        const auto k = std::size_t(item);
        return job == Job::Download && verified && items.at(k) == Item::Unconfirmed &&
               readItems.at(k) == Item::Done && values.at(k) == written.value(item);
    }
    // Read, or known to be written: acknowledged or confirmed by the read-back.
    bool itemDone(int item) const
    {
        return items.at(std::size_t(item)) == Item::Done || confirmedByReadBack(item);
    }
    int doneCount() const
    {
        int count = 0;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            count += itemDone(k) ? 1 : 0;
        return count;
    }
    QList<int> notDone() const
    {
        QList<int> list;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            if (!itemDone(k))
                list << k;
        return list;
    }
    // Values read back after a verified download.
    int readBackCount() const
    {
        int count = 0;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            count += readItems.at(std::size_t(k)) == Item::Done ? 1 : 0;
        return count;
    }
    bool fullySucceeded() const
    {
        return end == End::Completed && notDone().isEmpty() &&
               (!verified || readBackCount() == PointTable::kLastItem);
    }
    // The groups that hold items, in the order the report tells them.
    QList<Part> parts() const;
    // The items not done, neighbours with the same reason on one line, in the user's language:
    // "X8 to Y25: communication port lost".
    static QStringList failureSpans(const std::array<Item, PointTable::kSize> &items,
                                    const std::array<QChar, PointTable::kSize> &codes);
    // Neighbouring items with the same reason on one span: "X3 to X7: <reason>". Items ascending.
    static QStringList spans(const QList<int> &items, const std::function<QString(int)> &reason,
                             QList<int> *sizes = nullptr);
    // Why an item was not done, as the report says it.
    static QString reason(Item item, QChar code);

    // The job core's judgement of this report, against the table expected (a write's, a
    // verify's or a compare's): each item's verdict, the outcome, the pass rule.
    JobVerdict verdict(const std::optional<PointTable> &expected) const;
    // The job core's step for what happened to one exchange.
    static JobStep stepOf(Item item);

    // The job got as far as its items (not stopped by the checks before it).
    bool reachedItems() const
    {
        return end != End::WrongModel && end != End::NoConnection && end != End::KeysAtProbe;
    }
};

Q_DECLARE_METATYPE(JobReport)

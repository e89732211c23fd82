#pragma once

#include "model/PointTable.h"

#include <QChar>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <array>
#include <chrono>
#include <optional>

// What a bulk job did with each of the 50 items and how it ended, for the operator's report
// and for the machine record.
struct JobReport {
    // Upload stores what it reads in the point table; ReadBack only reports it.
    enum class Job { Upload, Download, ReadBack };
    enum class End {
        Completed,        // every item was tried
        KeysAtProbe,      // the key-operation probe was refused: nothing written
        KeysDuringWrite,  // a write was refused for key operation: the job stopped there
        Cancelled,        // the operator stopped it
        WrongModel,       // the identification check read another model
        NoConnection,     // the port did not open or the converter did not answer
        Ended,            // the program ended during the job
    };
    enum class Item {
        NotAttempted,
        Done,      // read and stored, or written and acknowledged
        NoReply,   // no, cut or bad reply within the reply time
        Refused,   // NAK, with its code
        BadData,   // accepted, but without a value
        PortLost,  // the port failed or closed
    };

    Job job = Job::Upload;
    End end = End::Completed;
    std::array<Item, PointTable::kSize> items{};
    std::array<QChar, PointTable::kSize> codes{};
    std::chrono::milliseconds duration{0};
    // Values read: by an upload or read-back, or by the read-back after a verified download.
    std::array<std::optional<qint16>, PointTable::kSize> values{};
    // A download read its values back afterwards; readItems are the outcomes of those reads.
    bool verified = false;
    std::array<Item, PointTable::kSize> readItems{};
    std::array<QChar, PointTable::kSize> readCodes{};

    // Items whose value read back is missing or not the expected one.
    QList<int> differences(const PointTable &expected) const
    {
        QList<int> list;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
            const std::optional<qint16> &v = values.at(std::size_t(k));
            if (!v || *v != expected.value(k))
                list << k;
        }
        return list;
    }

    int doneCount() const
    {
        int count = 0;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            count += items.at(std::size_t(k)) == Item::Done ? 1 : 0;
        return count;
    }
    QList<int> notDone() const
    {
        QList<int> list;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            if (items.at(std::size_t(k)) != Item::Done)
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
    // The items not done, neighbours with the same reason on one line, in the user's language:
    // "X8 to Y25: communication port lost".
    static QStringList failureSpans(const std::array<Item, PointTable::kSize> &items,
                                    const std::array<QChar, PointTable::kSize> &codes);

    // The job got as far as its items (not stopped by the checks before it).
    bool reachedItems() const
    {
        return end != End::WrongModel && end != End::NoConnection && end != End::KeysAtProbe;
    }
};

Q_DECLARE_METATYPE(JobReport)

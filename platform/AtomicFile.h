#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Writes a file whole or not at all: the bytes go to a temporary file that replaces the old one
// only once every byte is on disk, so a failure leaves any old file as it was.
class AtomicFile {
public:
    enum class Failure {
        None,
        CannotOpen,   // the file cannot be created
        CannotWrite,  // writing or replacing the file failed
    };

    struct Result {
        Failure failure = Failure::None;
        QString detail;  // the system's error text; empty for a short write
        bool ok() const { return failure == Failure::None; }
    };

    // Called after each chunk written with the number of chunks written so far.
    using Progress = std::function<void(int written)>;

    static Result write(const QString &path, const QByteArray &bytes);

    // The result as a file type's own write result, whose Failure names CannotOpen and
    // CannotWrite too.
    template <typename WriteResult>
    static WriteResult as(const Result &result)
    {
        using TypeFailure = decltype(WriteResult::failure);
        WriteResult own;
        own.detail = result.detail;
        if (result.failure == Failure::CannotOpen)
            own.failure = TypeFailure::CannotOpen;
        else if (result.failure == Failure::CannotWrite)
            own.failure = TypeFailure::CannotWrite;
        return own;
    }
    // The chunks one after the other, progress after each.
    static Result write(const QString &path, const QList<QByteArray> &chunks,
                        const Progress &progress);
};

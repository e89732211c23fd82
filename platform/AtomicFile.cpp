#include "platform/AtomicFile.h"

#include <QList>
#include <QSaveFile>

AtomicFile::Result AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    return write(path, QList<QByteArray>{bytes}, {});
}

AtomicFile::Result AtomicFile::write(const QString &path, const QList<QByteArray> &chunks,
                                     const Progress &progress)
{
    Result result;
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows in the count of each write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.failure = Failure::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    int written = 0;
    for (const QByteArray &chunk : chunks) {
        if (file.write(chunk) != chunk.size()) {
            result.failure = Failure::CannotWrite;
            // A short write sets no error of its own.
            if (file.error() != QFileDevice::NoError)
                result.detail = file.errorString();
            file.cancelWriting();
            return result;
        }
        if (progress)
            progress(++written);
    }
    if (!file.commit()) {
        result.failure = Failure::CannotWrite;
        result.detail = file.errorString();
    }
    return result;
}

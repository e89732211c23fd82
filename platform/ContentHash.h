#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// The SHA-256 of bytes as lower-case hex: what a record keeps of the file a table came from.
class ContentHash {
public:
    static QString sha256Hex(const QByteArray &bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
};

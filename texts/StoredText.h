#pragma once

#include <QDateTime>
#include <QString>

// Who stored a record and when, as the database said: "Stored by alice at 2026-12-14 08:00:00
// UTC", beside who performed the job (the operating-system user of the computer).
class StoredText {
public:
    // Empty when the database said neither (a record stored before it kept them).
    static QString line(const QString &serverUser, const QDateTime &insertedAt);
};

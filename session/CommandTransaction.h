#pragma once

#include <QString>

class CommObject;

// The one place where the console exchanges a command with the converter.
class CommandTransaction {
public:
    // Normalises the addressing and the command kind in the caller's variables, hands the
    // command to the communication object and returns its reply unchanged (empty when the object
    // is missing or fails). stAdr and Subadr become " "; Commod "03" becomes " ", "q", "r", "`",
    // "a" and "b" stay, anything else becomes "P". retn is passed on untouched.
    static QString Sendcomm(CommObject *com, QString &stAdr, QString &Subadr, QString &Commod,
                            QString &CommNo, QString &Commdata, qint16 &retn);

    // Command kinds as callers give them.
    static inline const QString kRead = QStringLiteral("03");
    static inline const QString kWrite = QStringLiteral("06");
    static inline const QString kModelQuery = QStringLiteral("a");
};

#pragma once

#include <QString>

class CommObject;

// Sendcomm: one command exchanged through the communication object.
class CommandTransaction {
public:
    static QString Sendcomm(CommObject *com, QString &stAdr, QString &Subadr, QString &Commod,
                            QString &CommNo, QString &Commdata, qint16 &retn);
};

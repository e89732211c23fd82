#pragma once

#include <QByteArray>
#include <QString>

// One request frame as the converter side received it, with what was wrong with it.
struct LinkRequest {
    enum class Status { Ok, BadBcc, Malformed };

    Status status = Status::Malformed;
    QByteArray raw;  // the frame as received, BCC included
    // Valid when the frame had room for them (Malformed may leave them empty).
    char stAdr = 0;
    char subAdr = 0;
    char commod = 0;
    QString commNo;
    QString commData;
};

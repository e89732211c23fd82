#pragma once

#include <QByteArray>
#include <QString>

// One request to the converter, typed; it becomes bytes only when it goes on the line.
struct LinkCommand {
    enum class Kind { Read, Write, ModelQuery };

    Kind kind = Kind::Read;
    quint16 commNo = 0;
    qint16 data = 0;  // writes only

    static LinkCommand read(quint16 commNo) { return {Kind::Read, commNo, 0}; }
    static LinkCommand write(quint16 commNo, qint16 data) { return {Kind::Write, commNo, data}; }
    static LinkCommand modelQuery(quint16 commNo) { return {Kind::ModelQuery, commNo, 0}; }

    // The command kind as sent: " " read, "P" write, "a" model query.
    char kindChar() const;
    // Reads and model queries are answered with four data characters, writes with none.
    bool repliesWithData() const { return kind != Kind::Write; }
    QString commNoText() const;
    // Four hex digits for a write, empty otherwise.
    QString dataText() const;
    // STX, station and sub address (a space each), kind, number, data, ETX, BCC.
    QByteArray encode() const;

    bool operator==(const LinkCommand &other) const
    {
        return kind == other.kind && commNo == other.commNo &&
               (kind != Kind::Write || data == other.data);
    }
};

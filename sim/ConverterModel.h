#pragma once

#include "wire/LinkRequest.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>

// What an LNZP converter answers to each request: its 50 points, the enabling write, the model
// code, the key-operation state, and the faults a trainer can switch on.
class ConverterModel {
public:
    static constexpr int kPointCount = 50;
    static constexpr qint16 kDefaultModelCode = 1428;
    using Points = std::array<qint16, kPointCount>;

    // frame is empty when nothing is sent back; verdict is one word for the log:
    // "ack", "nak:<code>", "esc", "ignored" (other station), "dropped", "silent".
    struct Answer {
        QByteArray frame;
        QString verdict;
    };

    ConverterModel();

    Answer respond(const LinkRequest &request);

    // A rising characteristic: X evenly from 0.0 % to 100.0 %, Y an S-curve over the same span.
    static Points defaultPoints();
    // 1..25 for X1..X25 ("1001".."1019"), 26..50 for Y1..Y25 ("1101".."1119"), else 0.
    static int itemFor(const QString &commNo);

    const Points &points() const { return m_points; }
    void setPoints(const Points &points) { m_points = points; }
    void setModelCode(qint16 code) { m_modelCode = code; }
    void setStation(char station) { m_station = station; }
    char station() const { return m_station; }
    bool keyOperation() const { return m_keys; }
    void setKeyOperation(bool on) { m_keys = on; }
    bool writesEnabled() const { return m_enabled; }
    // Power off and on: writes must be enabled again.
    void powerCycle() { m_enabled = false; }

    bool silent() const { return m_silent; }
    void setSilent(bool on) { m_silent = on; }
    void setEscForModel(bool on) { m_escForModel = on; }
    void refuse(const QString &commNo, char code) { m_refused.insert(commNo, code); }
    void drop(const QString &commNo) { m_dropped.insert(commNo); }

    static inline const QString kEnableItem = QStringLiteral("0000");
    static inline const QString kModelItem = QStringLiteral("0030");
    static inline const QString kStatusItem = QStringLiteral("0050");
    static inline const QString kKeyProbeItem = QStringLiteral("0070");
    static inline const QString kEnableCode = QStringLiteral("4827");
    static inline const QString kKeyProbeData = QStringLiteral("0001");

private:
    Answer read(const LinkRequest &request);
    Answer write(const LinkRequest &request);
    Answer modelQuery(const LinkRequest &request);
    Answer ack(const QString &data = {}) const;
    Answer nak(char code) const;

    Points m_points = defaultPoints();
    qint16 m_modelCode = kDefaultModelCode;
    char m_station = ' ';
    bool m_keys = false;
    bool m_enabled = false;
    bool m_silent = false;
    bool m_escForModel = false;
    QHash<QString, char> m_refused;
    QSet<QString> m_dropped;
};

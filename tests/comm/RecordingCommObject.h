/*
 * A CommObject test double that appends each call's name to calls, and for Transact also copies
 * the arguments and the incoming retn into sent. Setters store their values for inspection. When
 * failing is set, Transact, PrepareFirst and PrepareSecond throw after being recorded, and
 * OpenPort returns false. ClosePort is always recorded and never fails.
 */
#pragma once

#include "session/CommObject.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// Records every call in order with the Transact arguments, and answers with a set reply.
class RecordingCommObject : public CommObject {
public:
    struct Sent {
        QString stAdr, Subadr, Commod, CommNo, Commdata;
        qint16 retn = 0;
    };

    // The call is recorded before the throw, so a failed exchange still appears in calls and sent.
    QString Transact(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                     QString &Commdata, qint16 &retn) override
    {
        calls << QStringLiteral("Transact");
        sent.append({stAdr, Subadr, Commod, CommNo, Commdata, retn});
        if (failing)
            throw std::runtime_error("port failure");
        return reply;
    }
    void PrepareFirst() override { record(QStringLiteral("PrepareFirst")); }
    void PrepareSecond() override { record(QStringLiteral("PrepareSecond")); }
    void ClosePort() override { calls << QStringLiteral("ClosePort"); }
    void setTimingValue(int milliseconds) override { timingValue = milliseconds; }
    bool OpenPort() override
    {
        calls << QStringLiteral("OpenPort");
        return !failing;
    }
    void setPortName(const QString &name) override { portName = name; }
    // Only position 1 of a reply of at least 7 characters gives a field: the four characters from
    // index 3. For example, "ABC1234X" gives "1234". Any other position or a shorter text gives an
    // empty string.
    QString ReplyField(QString &text, int position) override
    {
        return position == 1 && text.size() >= 7 ? text.mid(3, 4) : QString();
    }
    void setOpenOption(bool raise) override { openOption = raise; }

    QString reply;
    bool failing = false;  // every operation that can fail throws or reports failure
    QStringList calls;
    QList<Sent> sent;
    int timingValue = 0;
    QString portName;
    bool openOption = false;

private:
    void record(const QString &call)
    {
        calls << call;
        if (failing)
            throw std::runtime_error("port failure");
    }
};

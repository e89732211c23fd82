#pragma once

#include <QString>

// The operations the console uses on its communication object, in the object's interface order.
// Every text argument is passed by reference, as the console's callers expect.
class CommObject {
public:
    virtual ~CommObject() = default;

    // The reply from its leading control character up to and including ETX, BCC checked and
    // removed; an empty text when the exchange failed (no port, no or bad reply, time-out).
    virtual QString Transact(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                             QString &Commdata, qint16 &retn) = 0;
    // Discard whatever arrived and was not read (a late reply must not answer the next request).
    virtual void PrepareFirst() = 0;
    // Reset the reply assembly.
    virtual void PrepareSecond() = 0;
    // Harmless on a closed port.
    virtual void ClosePort() = 0;
    // Reply time in milliseconds for the whole reply, counted from the end of the request.
    virtual void setTimingValue(int milliseconds) = 0;
    // True when the port is open and usable; True again on a port that is already open.
    virtual bool OpenPort() = 0;
    // "COM1" to "COM8", or a device path.
    virtual void setPortName(const QString &portName) = 0;
    // The data field at the position (1: the four characters after an ACK reply's head); empty
    // when the reply has none.
    virtual QString ReplyField(QString &reply, int position) = 0;
    // True asks for DTR and RTS raised after opening.
    virtual void setOpenOption(bool raiseModemLines) = 0;
};

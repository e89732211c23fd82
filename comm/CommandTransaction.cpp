/*
 * Hands one command to the communication object after both prepare calls. On the way it rewrites
 * the caller's address and command arguments through their references.
 */
#include "comm/CommandTransaction.h"

#include "comm/CommObject.h"

QString CommandTransaction::Sendcomm(CommObject *com, QString &stAdr, QString &Subadr,
                                     QString &Commod, QString &CommNo, QString &Commdata,
                                     qint16 &retn)
{
    // With no object it returns an empty string and leaves every argument as it was.
    if (!com)
        return {};
    com->PrepareFirst();
    com->PrepareSecond();
    stAdr = QStringLiteral(" ");
    Subadr = QStringLiteral(" ");
    // "03" becomes a single space; q, r, `, a and b pass unchanged; any other value becomes "P".
    if (Commod == QLatin1String("03"))
        Commod = QStringLiteral(" ");
    else if (Commod != QLatin1String("q") && Commod != QLatin1String("r") &&
             Commod != QLatin1String("`") && Commod != QLatin1String("a") &&
             Commod != QLatin1String("b"))
        Commod = QStringLiteral("P");
    return com->Transact(stAdr, Subadr, Commod, CommNo, Commdata, retn);
}

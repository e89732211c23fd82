#include "session/CommandTransaction.h"

#include "session/CommObject.h"

namespace {
const QString kSpace = QStringLiteral(" ");
const QString kWriteOnLine = QStringLiteral("P");
// Kinds that travel as given, in the order they are compared.
const QString kPassedKinds[] = {QStringLiteral("q"), QStringLiteral("r"), QStringLiteral("`"),
                                QStringLiteral("a"), QStringLiteral("b")};

// A failure of the communication object must not cross into the callers: it is absorbed and the
// next step runs.
template <typename Step>
void absorbed(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

QString sentKind(const QString &given)
{
    if (given == CommandTransaction::kRead)
        return kSpace;
    for (const QString &kind : kPassedKinds) {
        if (given == kind)
            return given;
    }
    return kWriteOnLine;
}
}  // namespace

QString CommandTransaction::Sendcomm(CommObject *com, QString &stAdr, QString &Subadr,
                                     QString &Commod, QString &CommNo, QString &Commdata,
                                     qint16 &retn)
{
    if (com) {
        absorbed([com] { com->PrepareFirst(); });
        absorbed([com] { com->PrepareSecond(); });
    }
    stAdr = kSpace;
    Subadr = kSpace;
    Commod = sentKind(Commod);

    QString reply;
    if (com)
        absorbed([&] { reply = com->Transact(stAdr, Subadr, Commod, CommNo, Commdata, retn); });
    return reply;
}

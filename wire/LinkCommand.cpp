#include "wire/LinkCommand.h"

#include "wire/LinkFrame.h"

char LinkCommand::kindChar() const
{
    switch (kind) {
    case Kind::Read:
        return ' ';
    case Kind::Write:
        return 'P';
    case Kind::ModelQuery:
        return 'a';
    }
    // Not a kind of this link: unprintable, so encode() sends nothing rather than a bare write.
    return '\0';
}

QString LinkCommand::commNoText() const { return LinkFrame::hexValue(qint16(commNo)); }

QString LinkCommand::dataText() const
{
    return kind == Kind::Write ? LinkFrame::hexValue(data) : QString();
}

QByteArray LinkCommand::encode() const
{
    const QString space = QStringLiteral(" ");
    return LinkFrame::encodeRequest(space, space, QString(QLatin1Char(kindChar())), commNoText(),
                                    dataText());
}

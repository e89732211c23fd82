/*
 * Builds the port messages in a long and a short form; both add the catalogue's access hint when
 * the system's reason mentions permission.
 */
#include "texts/PortText.h"

#include "platform/MessageCatalogue.h"

QString PortText::accessHint(const QString &why)
{
    // Matching "ermission" catches "Permission" and "permission"; reasons in any other words give
    // no hint.
    return why.contains(QLatin1String("ermission"))
               ? MessageCatalogue::text(MessageId::DeviceAccessHint)
               : QString();
}

QString PortText::detail(const QString &device, const QString &why)
{
    // Either part missing gives empty text rather than a half-filled sentence.
    if (device.isEmpty() || why.isEmpty())
        return {};
    QString text = MessageCatalogue::text(MessageId::DeviceTried).arg(device, why);
    const QString hint = accessHint(why);
    if (!hint.isEmpty())
        text += QStringLiteral("\r\n") + hint;
    return text;
}

QString PortText::oneLine(const QString &device, const QString &why)
{
    // Unlike detail, the short form is built even when the device or the reason is empty.
    QString text = QStringLiteral("(%1: %2)").arg(device, why);
    const QString hint = accessHint(why);
    if (!hint.isEmpty())
        text += QLatin1Char(' ') + hint;
    return text;
}

/*
 * Formats the listed serial ports: with --json, one compact JSON object per line holding all six
 * fields, empty ones included; otherwise the device on its own line followed by indented
 * label-value lines for the non-empty fields only.
 */
#include "cli/PortsRun.h"

#include <QJsonDocument>
#include <QJsonObject>

QString PortsRun::run(const CliOptions &options, const QList<SerialPortList::Port> &ports)
{
    QString out;
    for (const SerialPortList::Port &p : ports) {
        if (options.json) {
            const QJsonObject o{{QStringLiteral("device"), p.device},
                                {QStringLiteral("by_id"), p.byId},
                                {QStringLiteral("by_path"), p.byPath},
                                {QStringLiteral("description"), p.description},
                                {QStringLiteral("serial"), p.serial},
                                {QStringLiteral("maker"), p.maker}};
            out += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                   QLatin1Char('\n');
            continue;
        }
        out += p.device + QLatin1Char('\n');
        const auto field = [&out](const char *name, const QString &value) {
            if (!value.isEmpty())
                out += QStringLiteral("  %1 %2\n").arg(QLatin1String(name), -12).arg(value);
        };
        field("by-id:", p.byId);
        field("by-path:", p.byPath);
        field("description:", p.description);
        field("serial:", p.serial);
        field("maker:", p.maker);
    }
    // Only text output says nothing was found; JSON output and --quiet leave the output empty.
    if (ports.isEmpty() && !options.json && !options.quiet)
        out = QStringLiteral("No serial port found.\n");
    return out;
}

/*
 * Runs the fit command. It reads measured samples, optionally reads the output values to keep from
 * a data file, fits them, writes the fitted table and reports the worst deviation. The JSON object
 * starts with the command and file names, so every refusal carries them. Each failure goes through
 * Run::refuse, which returns at once with exit code 2. Timing comes from two clocks: one for the
 * whole run and one around the fit alone.
 */
#include "cli/FitRun.h"

#include "cli/OutcomeJudge.h"

#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"
#include "model/DataFile.h"
#include "platform/MessageCatalogue.h"
#include "texts/DataFileCheck.h"
#include "texts/FileErrorText.h"
#include "texts/FitText.h"
#include "texts/FittedTable.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// State of one run. options is only referenced, so the caller's options must outlive the Run. json
// collects fields as they become known and is printed only on refusal or at the end.
struct Run {
    const CliOptions &options;
    QElapsedTimer clock;
    FitRun::Output output;
    QJsonObject json;

    // Refused: the reason on standard error, and with --json the object saying so.
    FitRun::Output refuse(const QString &outcome, const QString &message)
    {
        // Every refusal, a refused fit included, gives exit code 2. The message always goes to
        // standard error, and with --json the object goes to standard output as well.
        output.code = ExitCode::UsageOrFile;
        output.err = message + QLatin1Char('\n');
        if (options.json) {
            json.insert(QStringLiteral("outcome"), outcome);
            json.insert(QStringLiteral("exit"), int(output.code));
            json.insert(QStringLiteral("message"), message);
            json.insert(QStringLiteral("duration_ms"), clock.elapsed());
            output.out = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) +
                         QLatin1Char('\n');
        }
        return output;
    }
};

}  // namespace

FitRun::Output FitRun::run(const CliOptions &options)
{
    Run r{options, {}, {}, {}};
    r.clock.start();
    r.json.insert(QStringLiteral("command"), CliOptions::commandName(CliOptions::Command::Fit));
    r.json.insert(QStringLiteral("file"), options.file);
    r.json.insert(QStringLiteral("output"), options.output);
    if (!options.keepInputs.isEmpty())
        r.json.insert(QStringLiteral("keep_inputs"), options.keepInputs);

    const MeasuredData::Result data = MeasuredData::read(options.file);
    if (!data.ok())
        return r.refuse(OutcomeJudge::fileErrorWord(),
                        QStringLiteral("%1: %2 %3")
                            .arg(options.file, MessageCatalogue::text(MessageId::FitDataRefused),
                                 FitText::dataRefused(data)));

    QVector<qint16> kept;
    // With --keep-inputs, the values come from items 1 to kPointsPerAxis of a data file checked
    // against the settable range. Without it, kept stays empty and the plain fit is used.
    if (!options.keepInputs.isEmpty()) {
        const DataFileCheck::Result file =
            DataFileCheck::read(options.keepInputs, DataFileCheck::Range::Settable);
        if (!file.ok)
            return r.refuse(OutcomeJudge::fileErrorWord(),
                            DataFileCheck::oneLine(options.keepInputs, file));
        for (int k = 1; k <= PointTable::kPointsPerAxis; ++k)
            kept << file.table.value(k);
    }

    QElapsedTimer fitClock;
    fitClock.start();
    const LinearizerFit::Result fit = kept.isEmpty()
                                          ? LinearizerFit::fit(data.samples)
                                          : LinearizerFit::fitOutputs(data.samples, kept);
    const qint64 fitMs = fitClock.elapsed();
    // The refusal text may span several lines. Its newlines become spaces, so standard error gets
    // one line and the JSON message one string.
    if (!fit.ok())
        return r.refuse(QStringLiteral("fit-refused"),
                        QStringLiteral("%1: %2")
                            .arg(options.file, FitText::fitRefused(fit))
                            .replace(QLatin1Char('\n'), QLatin1Char(' ')));

    const PointTable table = FittedTable::of(fit);
    const DataFile::WriteResult written = DataFile::write(options.output, table);
    if (!written.ok())
        return r.refuse(OutcomeJudge::fileErrorWord(),
                        FileErrorText::oneLine(options.output, FileErrorText::write(written)));

    const QString figure = FitText::figure(fit.worstDeviation, fit.worstInput);
    if (options.json) {
        QJsonArray values;
        // values lists every item of the table as it was written, from kFirstItem to kLastItem, as
        // integers.
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            values.append(int(table.value(k)));
        r.json.insert(QStringLiteral("outcome"), QStringLiteral("ok"));
        r.json.insert(QStringLiteral("exit"), int(ExitCode::Success));
        r.json.insert(QStringLiteral("message"), figure);
        r.json.insert(QStringLiteral("samples"), int(data.samples.size()));
        r.json.insert(QStringLiteral("deviation"), fit.worstDeviation);
        r.json.insert(QStringLiteral("input"), fit.worstInput);
        r.json.insert(QStringLiteral("values"), values);
        r.json.insert(QStringLiteral("fit_ms"), fitMs);
        r.json.insert(QStringLiteral("duration_ms"), r.clock.elapsed());
        r.output.out = QString::fromUtf8(QJsonDocument(r.json).toJson(QJsonDocument::Compact)) +
                       QLatin1Char('\n');
    } else {
        // The figure is the command's result; --quiet drops only the line about the file.
        r.output.out = figure + QLatin1Char('\n');
        // The written line is filled with the sample count, the fit time in milliseconds and the
        // output path, in that order.
        if (!options.quiet)
            r.output.out += MessageCatalogue::text(MessageId::FitWritten)
                                .arg(data.samples.size())
                                .arg(fitMs)
                                .arg(options.output) +
                            QLatin1Char('\n');
    }
    return r.output;
}

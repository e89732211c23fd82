/*
 * Words the fit from measured data: dataRefused the failures of the measured file, fitRefused the
 * fit's own refusals, and figure the worst deviation. Each refusal text is empty on success, so
 * callers can test isEmpty.
 */
#include "texts/FitText.h"

#include "platform/MessageCatalogue.h"

namespace {
QString text(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

QString FitText::dataRefused(const MeasuredData::Result &result)
{
    using F = MeasuredData::Failure;
    switch (result.failure) {
    case F::None:
        return {};
    case F::CannotOpen:
        // The core's text carries the system's reason.
        return text(MessageId::FitCannotRead) + QLatin1Char('\n') + result.message;
    case F::TooLarge:
        return text(MessageId::FitTooLarge).arg(MeasuredData::kMaxFileSize);
    case F::NoHeader:
    case F::NoData:
        // A file without a header and one without data rows get the same message.
        return text(MessageId::FitNoData);
    case F::TooMany:
        // The first placeholder takes the line where the limit was passed, the second the most
        // samples the fit takes.
        return text(MessageId::FitTooMany).arg(result.line).arg(LinearizerFit::kMaxSamples);
    case F::FieldCount:
        return text(MessageId::FitFieldCount).arg(result.line);
    case F::UnclosedQuote:
        return text(MessageId::FitUnclosedQuote).arg(result.line);
    case F::NotANumber:
        return text(MessageId::FitNotANumber).arg(result.line);
    case F::OutOfRange:
        return text(MessageId::FitOutOfRange).arg(result.line);
    }
    // A failure value no case names falls back to the core's own message.
    return result.message;
}

QString FitText::fitRefused(const LinearizerFit::Result &result)
{
    using E = LinearizerFit::Error;
    QString why;
    switch (result.error) {
    case E::None:
        return {};
    case E::TooFewInputs:
        why = text(MessageId::FitTooFewInputs);
        break;
    case E::RangeTooNarrow:
        why = text(MessageId::FitRangeTooNarrow);
        break;
    case E::BadInputs:
    case E::InputsNotCovering:
        // Both input faults share one catalogue text.
        why = text(MessageId::FitBadInputs);
        break;
    default:
        break;
    }
    // The core's own words carry the figures (which X, which span); they are English only.
    if (why.isEmpty() || MessageCatalogue::language() == MessageCatalogue::Language::English)
        why = result.message;
    // The core's message replaces the catalogue text when no case matched or the catalogue is
    // English, so those readers get its figures. The heading always comes first, the reason on the
    // line under it.
    return text(MessageId::FitRefused) + QLatin1Char('\n') + why;
}

QString FitText::figure(double worstDeviation, double worstInput)
{
    // The deviation has three decimals, the input two: 0.12345 and 45.678 show as "0.123" and
    // "45.68". Both fill their placeholders in one pass.
    return text(MessageId::FitFigure)
        .arg(QString::number(worstDeviation, 'f', 3), QString::number(worstInput, 'f', 2));
}

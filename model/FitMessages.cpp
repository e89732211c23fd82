/*
 * Turns refusals from the measured-data reader and the linearizer fit, and the fit's worst
 * deviation, into catalogue texts in the current language. Each text is looked up at call time, so
 * a change of language shows on the next call. Limits and line numbers fill the catalogue's
 * placeholders through arg.
 */
#include "model/FitMessages.h"

#include "platform/MessageCatalogue.h"

namespace {
QString text(MessageId id) { return MessageCatalogue::text(id); }
}  // namespace

QString FitMessages::dataRefused(const MeasuredData::Result &result)
{
    using F = MeasuredData::Failure;
    switch (result.failure) {
    case F::None:
        return {};
    case F::CannotOpen:
        // The core's text carries the system's reason.
        return text(kMsgCannotRead) + QLatin1Char('\n') + result.message;
    case F::TooLarge:
        return text(kMsgTooLarge).arg(MeasuredData::kMaxFileSize);
    case F::NoHeader:
    case F::NoData:
        return text(kMsgNoData);
    case F::TooMany:
        // Two placeholders in order: the line the reader reports, then LinearizerFit::kMaxSamples.
        return text(kMsgTooMany).arg(result.line).arg(LinearizerFit::kMaxSamples);
    case F::FieldCount:
        return text(kMsgFieldCount).arg(result.line);
    case F::UnclosedQuote:
        return text(kMsgUnclosedQuote).arg(result.line);
    case F::NotANumber:
        return text(kMsgNotANumber).arg(result.line);
    case F::OutOfRange:
        return text(kMsgOutOfRange).arg(result.line);
    }
    // Reached only for a failure value that no case names; the reader's own text is then shown as
    // it stands.
    return result.message;
}

QString FitMessages::fitRefused(const LinearizerFit::Result &result)
{
    using E = LinearizerFit::Error;
    QString why;
    switch (result.error) {
    case E::None:
        return {};
    case E::TooFewInputs:
        why = text(kMsgTooFewInputs);
        break;
    case E::RangeTooNarrow:
        why = text(kMsgRangeTooNarrow);
        break;
    case E::BadInputs:
    case E::InputsNotCovering:
        why = text(kMsgBadInputs);
        break;
    default:
        break;
    }
    // The core's own words carry the figures (which X, which span); they are English only.
    if (why.isEmpty() || MessageCatalogue::language() == MessageCatalogue::Language::English)
        why = result.message;
    // For a named error in Japanese the catalogue's reason follows the head line; for English or
    // an unnamed error, result.message does.
    return text(kMsgFitRefused) + QLatin1Char('\n') + why;
}

QString FitMessages::figure(double worstDeviation, double worstInput)
{
    // QString::number always writes a period, whatever the locale: three decimals for the
    // deviation, two for the input.
    return text(kMsgFigure)
        .arg(QString::number(worstDeviation, 'f', 3), QString::number(worstInput, 'f', 2));
}

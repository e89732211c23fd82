#pragma once

#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"
#include "platform/MessageId.h"

#include <QString>

// The texts of the fit from measured data, in the catalogue's language, for window and tool.
class FitMessages {
public:
    static constexpr MessageId kMsgMenu = MessageId::MenuFit;
    static constexpr MessageId kMsgTitle = MessageId::FitTitle;
    static constexpr MessageId kMsgDataRefused = MessageId::FitDataRefused;
    static constexpr MessageId kMsgCannotRead = MessageId::FitCannotRead;
    static constexpr MessageId kMsgNoData = MessageId::FitNoData;
    static constexpr MessageId kMsgTooMany = MessageId::FitTooMany;
    static constexpr MessageId kMsgFieldCount = MessageId::FitFieldCount;
    static constexpr MessageId kMsgUnclosedQuote = MessageId::FitUnclosedQuote;
    static constexpr MessageId kMsgNotANumber = MessageId::FitNotANumber;
    static constexpr MessageId kMsgOutOfRange = MessageId::FitOutOfRange;
    static constexpr MessageId kMsgFitRefused = MessageId::FitRefused;
    static constexpr MessageId kMsgTooFewInputs = MessageId::FitTooFewInputs;
    static constexpr MessageId kMsgRangeTooNarrow = MessageId::FitRangeTooNarrow;
    static constexpr MessageId kMsgBadInputs = MessageId::FitBadInputs;
    static constexpr MessageId kMsgFitting = MessageId::FitRunning;
    static constexpr MessageId kMsgFigure = MessageId::FitFigure;
    static constexpr MessageId kMsgMeasured = MessageId::FitMeasured;
    static constexpr MessageId kMsgFittedLine = MessageId::FitLine;
    static constexpr MessageId kMsgDeviation = MessageId::FitDeviation;
    static constexpr MessageId kMsgApply = MessageId::FitApply;
    static constexpr MessageId kMsgCancel = MessageId::FitCancel;
    static constexpr MessageId kMsgSampleCount = MessageId::FitSampleCount;
    static constexpr MessageId kMsgTooLarge = MessageId::FitTooLarge;

    // Why the measured data was refused, naming the line where there is one; empty when ok.
    static QString dataRefused(const MeasuredData::Result &result);
    // Why the fit was refused: the head line, then the reason; empty when ok.
    static QString fitRefused(const LinearizerFit::Result &result);
    // "Worst deviation 0.123 % at input 45.67 %".
    static QString figure(double worstDeviation, double worstInput);
};

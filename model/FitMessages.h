#pragma once

#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"

#include <QString>

// The texts of the fit from measured data, in the catalogue's language, for window and tool.
class FitMessages {
public:
    static constexpr quint16 kMsgMenu = 990;
    static constexpr quint16 kMsgTitle = 991;
    static constexpr quint16 kMsgDataRefused = 992;
    static constexpr quint16 kMsgCannotRead = 993;
    static constexpr quint16 kMsgNoData = 994;
    static constexpr quint16 kMsgTooMany = 995;
    static constexpr quint16 kMsgFieldCount = 996;
    static constexpr quint16 kMsgUnclosedQuote = 997;
    static constexpr quint16 kMsgNotANumber = 998;
    static constexpr quint16 kMsgOutOfRange = 999;
    static constexpr quint16 kMsgFitRefused = 1000;
    static constexpr quint16 kMsgTooFewInputs = 1001;
    static constexpr quint16 kMsgRangeTooNarrow = 1002;
    static constexpr quint16 kMsgBadInputs = 1003;
    static constexpr quint16 kMsgFitting = 1004;
    static constexpr quint16 kMsgFigure = 1005;
    static constexpr quint16 kMsgMeasured = 1006;
    static constexpr quint16 kMsgFittedLine = 1007;
    static constexpr quint16 kMsgDeviation = 1008;
    static constexpr quint16 kMsgApply = 1009;
    static constexpr quint16 kMsgCancel = 1010;
    static constexpr quint16 kMsgSampleCount = 1011;
    static constexpr quint16 kMsgTooLarge = 1012;

    // Why the measured data was refused, naming the line where there is one; empty when ok.
    static QString dataRefused(const MeasuredData::Result &result);
    // Why the fit was refused: the head line, then the reason; empty when ok.
    static QString fitRefused(const LinearizerFit::Result &result);
    // "Worst deviation 0.123 % at input 45.67 %".
    static QString figure(double worstDeviation, double worstInput);
};

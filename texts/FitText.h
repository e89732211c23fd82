#pragma once

#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"

#include <QString>

// The texts of the fit from measured data, in the catalogue's language, for window and tool.
class FitText {
public:
    // Why the measured data was refused, naming the line where there is one; empty when ok.
    static QString dataRefused(const MeasuredData::Result &result);
    // Why the fit was refused: the head line, then the reason; empty when ok.
    static QString fitRefused(const LinearizerFit::Result &result);
    // "Worst deviation 0.123 % at input 45.67 %".
    static QString figure(double worstDeviation, double worstInput);
};

#pragma once

#include "fit/LinearizerFit.h"

#include <QString>
#include <QVector>

// A converter curve known by its formula: output % for input % over 0..100 %.
class ReferenceCurve {
public:
    enum class Kind { Tank, Flow, Pt100 };

    explicit ReferenceCurve(Kind kind);

    QString name() const;
    double outputAt(double input) const;
    // count samples; the tank and flow evenly in input, the Pt100 evenly in resistance.
    QVector<LinearizerFit::Sample> samples(int count) const;

private:
    Kind m_kind = Kind::Tank;
};

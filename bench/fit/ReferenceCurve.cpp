#include "ReferenceCurve.h"

#include <cmath>

namespace {

// IEC 60751 above 0 degC, R0 = 100 ohm.
constexpr double kA = 3.9083e-3;
constexpr double kB = -5.775e-7;
constexpr double kR0 = 100.0;
constexpr double kTopC = 400.0;

double resistance(double celsius) { return kR0 * (1.0 + kA * celsius + kB * celsius * celsius); }

double celsius(double ohm)
{
    return (-kA + std::sqrt(kA * kA - 4.0 * kB * (1.0 - ohm / kR0))) / (2.0 * kB);
}

}  // namespace

ReferenceCurve::ReferenceCurve(Kind kind)
    : m_kind(kind)
{
}

QString ReferenceCurve::name() const
{
    switch (m_kind) {
    case Kind::Tank:
        return QStringLiteral("tank");
    case Kind::Flow:
        return QStringLiteral("flow");
    case Kind::Pt100:
        return QStringLiteral("pt100");
    }
    return {};
}

double ReferenceCurve::outputAt(double input) const
{
    switch (m_kind) {
    case Kind::Tank: {
        // Lying cylinder: filled share of the cross-section at a level share h.
        const double c = 1.0 - 2.0 * input / 100.0;
        return (std::acos(c) - c * std::sqrt(std::max(0.0, 1.0 - c * c))) / M_PI * 100.0;
    }
    case Kind::Flow:
        return 100.0 * std::sqrt(std::max(0.0, input) / 100.0);
    case Kind::Pt100: {
        const double r0 = resistance(0.0);
        const double ohm = r0 + input / 100.0 * (resistance(kTopC) - r0);
        return celsius(ohm) / kTopC * 100.0;
    }
    }
    return 0.0;
}

QVector<LinearizerFit::Sample> ReferenceCurve::samples(int count) const
{
    QVector<LinearizerFit::Sample> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Evenly in input is evenly in resistance for the Pt100: the input is linear in it.
        const double input = 100.0 * i / (count - 1);
        result.append({input, outputAt(input)});
    }
    return result;
}

// Fits three reference curves and prints the worst deviation against evenly spaced inputs,
// and the time taken, as a table and as one JSON line.
#include "ReferenceCurve.h"
#include "fit/LinearizerFit.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cmath>

namespace {

// Inputs 0, 4.2, 8.3, ... 100 % on the grid, outputs the curve's values rounded to the grid.
double evenDeviation(const ReferenceCurve &curve, const QVector<LinearizerFit::Sample> &samples)
{
    // The grid is kept in tenths of a percent: xs[k] = round(1000k / 24), so k = 1 gives 42 and k
    // = 2 gives 83. ys holds the curve's output, also rounded to tenths.
    constexpr int kGaps = 24;
    double xs[kGaps + 1];
    double ys[kGaps + 1];
    for (int k = 0; k <= kGaps; ++k) {
        xs[k] = std::round(1000.0 * k / kGaps);
        ys[k] = std::round(10.0 * curve.outputAt(xs[k] / 10.0));
    }
    double worst = 0.0;
    int segment = 0;
    // The segment only ever moves forward, so the samples must rise in input, as
    // ReferenceCurve::samples produces them.
    for (const LinearizerFit::Sample &s : samples) {
        const double u = s.input * 10.0;
        // The cap at kGaps - 1 keeps segment + 1 inside the arrays; an input of 100 % (u = 1000)
        // lands on the end of the last segment.
        while (segment < kGaps - 1 && u > xs[segment + 1])
            ++segment;
        const double line = ys[segment] + (ys[segment + 1] - ys[segment]) * (u - xs[segment]) /
                                              (xs[segment + 1] - xs[segment]);
        // The interpolated value is divided back to percent before it is compared with the
        // sample's exact output.
        worst = std::max(worst, std::abs(line / 10.0 - s.output));
    }
    return worst;
}

struct Run {
    double deviation = 0.0;
    double seconds = 0.0;
    bool ok = false;
};

// Only the fit itself is timed; building the samples happens before the call.
Run timedFit(const QVector<LinearizerFit::Sample> &samples)
{
    QElapsedTimer timer;
    timer.start();
    const LinearizerFit::Result result = LinearizerFit::fit(samples);
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.ok = result.ok();
    run.deviation = result.worstDeviation;
    return run;
}

}  // namespace

int main()
{
    QTextStream out(stdout);
    const int small = 2001;
    // The large run uses the most samples the fit accepts.
    const int large = LinearizerFit::kMaxSamples;
    // A negative field width left-justifies the curve name; the others are right-aligned to their
    // widths.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("curve"), -6)
               .arg(QStringLiteral("fit %"), 10)
               .arg(QStringLiteral("even %"), 10)
               .arg(QStringLiteral("s @2001"), 9)
               .arg(QStringLiteral("fit %@100k"), 11)
               .arg(QStringLiteral("s @100k"), 9)
               .arg(QStringLiteral("points"), 6);
    QJsonArray curves;
    bool allOk = true;
    for (ReferenceCurve::Kind kind :
         {ReferenceCurve::Kind::Tank, ReferenceCurve::Kind::Flow, ReferenceCurve::Kind::Pt100}) {
        const ReferenceCurve curve(kind);
        const QVector<LinearizerFit::Sample> few = curve.samples(small);
        const Run fewRun = timedFit(few);
        // The large sample set gives the fit's own deviation and its time only; the grid
        // comparison uses the 2001 samples.
        const Run manyRun = timedFit(curve.samples(large));
        const double even = evenDeviation(curve, few);
        // A failing fit still prints its row; it only turns the exit code to 1 at the end.
        allOk = allOk && fewRun.ok && manyRun.ok;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(curve.name(), -6)
                   .arg(fewRun.deviation, 10, 'f', 4)
                   .arg(even, 10, 'f', 4)
                   .arg(fewRun.seconds, 9, 'f', 3)
                   .arg(manyRun.deviation, 11, 'f', 4)
                   .arg(manyRun.seconds, 9, 'f', 3)
                   .arg(25, 6);
        out.flush();
        QJsonObject figures;
        figures[QStringLiteral("curve")] = curve.name();
        figures[QStringLiteral("fitPercent")] = fewRun.deviation;
        figures[QStringLiteral("evenPercent")] = even;
        figures[QStringLiteral("seconds2001")] = fewRun.seconds;
        figures[QStringLiteral("fitPercent100k")] = manyRun.deviation;
        figures[QStringLiteral("seconds100k")] = manyRun.seconds;
        curves.append(figures);
    }
    QJsonObject all;
    all[QStringLiteral("fitBench")] = curves;
    out << QJsonDocument(all).toJson(QJsonDocument::Compact) << "\n";
    return allOk ? 0 : 1;
}

/*
 * Turns the table's X and Y values into graph-unit drawing steps and keeps every coordinate inside
 * the safe box. toGraph maps a value linearly, rounding half to even, and plottedCount decides how
 * many leading points form the rising run. primitives() emits the background, grid and axes first.
 * It then joins each plotted point to the previous one, starting from the lower-left corner, and
 * finally to the upper-right corner. safeLine cuts segments to the box and safeMarker clamps
 * centres onto it.
 */
#include "display/GraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// 1200 tenths of a percent, -10.0 % to 110.0 %, spread over kUnits.
constexpr double kValueRange = 1200.0;
// Far beyond any coordinate a 16-bit value can give, still well inside int.
constexpr double kCoordinateCap = 1.0e9;

int toCoordinate(double units)
{
    // NaN compares false with everything, so clamp cannot place it; it becomes 0.
    if (std::isnan(units))
        return 0;
    // Clamping before the cast keeps the conversion to int defined for infinities and huge values.
    return static_cast<int>(std::clamp(units, -kCoordinateCap, kCoordinateCap));
}

GraphGeometry::Primitive line(QPoint from, QPoint to, QRgb colour)
{
    return {GraphGeometry::Primitive::Kind::Line, from, to, colour};
}
}  // namespace

double GraphGeometry::roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    // 2.5 gives below 2 and fraction 0.5, and 2 is even, so 2; 3.5 gives 4; -2.5 gives below -3
    // and fraction 0.5, -3 is odd, so -2.
    const double fraction = value - below;  // exact for every finite double
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1.0;
    // fmod of an odd negative gives -1, not 1, so the test against 0 also holds for negatives.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

int GraphGeometry::toGraph(double value)
{
    // v = 250 gives 350 / 1200 * 12000 = 3500; v = -100 gives 0.
    return toCoordinate(roundHalfEven((value - kRunFloor) / kValueRange * kUnits));
}

int GraphGeometry::plottedCount(const QList<qint16> &xValues)
{
    // Starting at the floor lets a first X at the floor count as rising.
    int previous = kRunFloor;
    int n = 0;
    const int count = std::min<int>(kPointsPerAxis, static_cast<int>(xValues.size()));
    for (int i = 0; i < count; ++i) {
        const int x = xValues.at(i);
        // A floor value counts only while every earlier X is also at the floor: X = -100, -100, 0,
        // 50 gives 4; X = 0, -100 gives 1; X = 10, 10 gives 1.
        const bool rises = x == kRunFloor ? previous <= kRunFloor : previous < x;
        if (!rises)
            break;
        ++n;
        previous = x;
    }
    // Point 1 is always plotted, even when X1 lies below the floor and n stays 0.
    return std::max(n, 1);
}

QPoint GraphGeometry::clampToSafe(QPoint p)
{
    return QPoint(std::clamp(p.x(), kSafeMin, kSafeMax), std::clamp(p.y(), kSafeMin, kSafeMax));
}

GraphGeometry::Primitive GraphGeometry::safeMarker(QPoint centre, QRgb colour)
{
    return {Primitive::Kind::Marker, clampToSafe(centre), QPoint(), colour};
}

GraphGeometry::Primitive GraphGeometry::safeLine(QPoint from, QPoint to, QRgb colour)
{
    // Liang-Barsky: keep the part of the segment inside the safe box.
    const double x0 = from.x();
    const double y0 = from.y();
    const double dx = double(to.x()) - x0;
    const double dy = double(to.y()) - y0;
    double t0 = 0.0;
    double t1 = 1.0;
    // p < 0 is where the segment enters across an edge, p > 0 is where it leaves; p == 0 is
    // parallel to the edge and is inside only if q >= 0.
    const auto edge = [&t0, &t1](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    // The edges are left, right, top and bottom; the first one that rejects the segment ends the
    // test.
    const bool inside = edge(-dx, x0 - kSafeMin) && edge(dx, kSafeMax - x0) &&
                        edge(-dy, y0 - kSafeMin) && edge(dy, kSafeMax - y0);
    // A segment wholly outside still yields one primitive, a zero-length line, so the step count
    // does not depend on the values.
    if (!inside) {
        const QPoint parked = clampToSafe(from);
        return line(parked, parked, colour);
    }
    const auto at = [&](double t) {
        return clampToSafe(
            QPoint(toCoordinate(std::round(x0 + t * dx)), toCoordinate(std::round(y0 + t * dy))));
    };
    return line(at(t0), at(t1), colour);
}

QList<GraphGeometry::Primitive> GraphGeometry::primitives(const PointTable &points)
{
    QList<Primitive> out;
    // Clear comes first so every later step paints over the background.
    out.append({Primitive::Kind::Clear, QPoint(), QPoint(), kBackground});

    // Graph y grows downward, so (0, kUnits) is the bottom-left corner at -10.0 %, -10.0 %.
    const QPoint lowerLeft(0, kUnits);
    const QPoint upperRight(kUnits, 0);
    out.append(line(lowerLeft, upperRight, kGrey));
    // d runs from 500 to 12000, so the last pair lies on the top and right edges.
    for (int k = 1; k <= kGridLines; ++k) {
        const int d = kGridPitch * k;
        out.append(line(QPoint(0, kUnits - d), QPoint(kUnits, kUnits - d), kGrey));
        out.append(line(QPoint(d, kUnits), QPoint(d, 0), kGrey));
    }
    // kZeroAxis is g(0): 1000 units in from the left and bottom edges.
    out.append(line(QPoint(0, kUnits - kZeroAxis), QPoint(kUnits, kUnits - kZeroAxis), kBlack));
    out.append(line(QPoint(kZeroAxis, kUnits), QPoint(kZeroAxis, 0), kBlack));

    QList<qint16> xs;
    QList<qint16> ys;
    for (int i = 0; i < kPointsPerAxis; ++i) {
        // X values are the 25 items from kFirstItem; Y values are the 25 items after them.
        xs.append(points.value(PointTable::kFirstItem + i));
        ys.append(points.value(PointTable::kFirstItem + PointTable::kPointsPerAxis + i));
    }
    const int n = plottedCount(xs);
    QPoint previous = lowerLeft;
    for (int i = 0; i < n; ++i) {
        // Y is flipped because graph y counts from the top.
        const QPoint p(toGraph(xs.at(i)), kUnits - toGraph(ys.at(i)));
        out.append(safeMarker(p, kDarkBlue));
        const bool first = i == 0;
        const bool last = i == n - 1;
        // A lone point at 0 %, 0 % draws the corner-to-corner diagonal instead of its two segments
        // and the corner marker.
        if (first && last && xs.at(i) == kOrigin && ys.at(i) == kOrigin) {
            out.append(safeLine(lowerLeft, upperRight, kDarkBlue));
        } else {
            out.append(safeLine(previous, p, kDarkBlue));
            // The last plotted point is joined to the upper-right corner, which gets a marker too.
            if (last) {
                out.append(safeMarker(upperRight, kDarkBlue));
                out.append(safeLine(p, upperRight, kDarkBlue));
            }
        }
        previous = p;
    }
    return out;
}

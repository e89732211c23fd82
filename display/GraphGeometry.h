#pragma once

#include <QColor>
#include <QList>
#include <QPoint>

#include "model/PointTable.h"

// Turns the 50 point values into the characteristic graph's drawing steps, in graph units.
//
// The plot is 12000 x 12000 graph units, x from the left edge, y from the top edge; a value v
// in 0.1 % sits at g(v) = 10 * (v + 100), so -10.0 % is 0 and 110.0 % is 12000.
//
// A value can be anything from -3276.8 to 3276.7 %, far outside the plot. Every coordinate
// handed out therefore lies in the safe box of one plot size beyond each edge (-12000 to 24000):
// a line is cut where it leaves the box, so its visible part keeps its true slope, and a line or
// marker wholly outside is pulled onto the box, where it stays out of sight. The painter clips
// the rest to the plot.
class GraphGeometry {
public:
    static constexpr int kUnits = 12000;
    static constexpr int kGridPitch = 500;
    static constexpr int kGridLines = 24;
    static constexpr int kZeroAxis = 1000;
    static constexpr int kMarkerRadius = 25;
    static constexpr int kSafeMin = -kUnits;
    static constexpr int kSafeMax = 2 * kUnits;
    static constexpr int kPointsPerAxis = PointTable::kPointsPerAxis;
    // X values at the bottom of the range may repeat at the start of the plotted run.
    static constexpr int kRunFloor = PointTable::kLowestValue;
    // A single point at this X and Y draws the identity line and no corner marker.
    static constexpr int kOrigin = 0;

    static constexpr QRgb kBackground = qRgb(255, 255, 255);
    // Reference diagonal and grid.
    static constexpr QRgb kGrey = qRgb(224, 224, 224);
    // The two 0 % axes.
    static constexpr QRgb kBlack = qRgb(0, 0, 0);
    // Characteristic lines and point markers.
    static constexpr QRgb kDarkBlue = qRgb(0, 0, 128);

    struct Primitive {
        enum class Kind { Clear, Line, Marker };
        Kind kind = Kind::Clear;
        QPoint from;  // start of a line, centre of a marker
        QPoint to;    // end of a line
        QRgb colour = kBackground;

        bool operator==(const Primitive &o) const
        {
            return kind == o.kind && from == o.from && to == o.to && colour == o.colour;
        }
        bool operator!=(const Primitive &o) const { return !(*this == o); }
    };

    // Round half to even.
    static double roundHalfEven(double value);

    // g(v): the graph coordinate of a value in 0.1 %, (v + 100) / 1200 * 12000 rounded half to
    // even. Whole values give 10 * (v + 100).
    static int toGraph(double value);

    // How many leading points are plotted: the run of strictly rising X values, where any number
    // of leading points may sit at -10.0 %; at least 1.
    static int plottedCount(const QList<qint16> &xValues);

    // All drawing steps in order: clear, diagonal, grid, zero axes, then each plotted point's
    // marker and lines, from X1..X25 and Y1..Y25 of the table.
    static QList<Primitive> primitives(const PointTable &points);

    // A line cut to the safe box; a line that misses the box collapses onto its clamped start.
    static Primitive safeLine(QPoint from, QPoint to, QRgb colour);
    static Primitive safeMarker(QPoint centre, QRgb colour);
    static QPoint clampToSafe(QPoint p);
};

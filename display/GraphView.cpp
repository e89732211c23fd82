/*
 * A widget that paints the characteristic graph and lets keyboard and mouse pick a focus point.
 * draw() is static: it frames the plot, replays the GraphGeometry steps through toDevice and then
 * adds the focus ring. paintEvent passes the focus point only while focusMarkShown() is true.
 * scale() and drawWithScale() lay out axis numbers and titles around the same drawing for
 * pictures. Keys and clicks all go through setFocusPoint, which clamps the point, repaints, tells
 * the screen reader and emits focusPointChanged.
 */
#include "display/GraphView.h"

#include "display/GraphAccessible.h"
#include "display/GraphGeometry.h"
#include "platform/MessageCatalogue.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr MessageId kMsgName = MessageId::GraphName;
constexpr MessageId kMsgPoint = MessageId::GraphPointName;

// The scale's font against the target: about the table's row text in the picture.
constexpr int kScaleFontDivisor = 46;
constexpr int kScaleFontMinPx = 7;
// Steps between shown numbers, in kScaleStep, tried in turn until neighbours keep apart.
constexpr std::array<int, 4> kThinning{1, 2, 5, 10};

// The box a text takes when drawn in one line, with the height of any fallback font it needs
// (Japanese titles are taller than the numbers' face).
QSizeF textSize(const QFont &font, const QString &text)
{
    // A single line with no width limit gives the natural width of the whole text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return QSizeF(line.naturalTextWidth(), line.height());
}
}  // namespace

GraphView::GraphView(QWidget *parent)
    : QWidget(parent)
{
    // Installed here so that any accessibility query for this widget reaches GraphAccessible.
    GraphAccessible::install();
    setObjectName(QStringLiteral("Picture1"));
    // draw() paints every pixel of the widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(MessageCatalogue::text(kMsgName));
}

void GraphView::setPoints(const PointTable &points)
{
    // The same characteristic again (an upload of unchanged values) needs no repaint.
    if (points == m_points)
        return;
    m_points = points;
    update();
    // NameChanged, because the focused point's values, and so its spoken name, may have changed.
    if (hasFocus())
        announcePoint(false);
}

QRect GraphView::plotRect(const QSize &size)
{
    return QRect(QPoint(0, 0), size).adjusted(kBorderPx, kBorderPx, -kBorderPx, -kBorderPx);
}

QPointF GraphView::toDevice(const QRect &plot, QPoint graphPoint)
{
    // Whole pixels, then the pixel centre: grid and axes stay one crisp pixel wide.
    const double sx = (plot.width() - 1) / double(GraphGeometry::kUnits);
    const double sy = (plot.height() - 1) / double(GraphGeometry::kUnits);
    return QPointF(plot.left() + std::round(graphPoint.x() * sx) + 0.5,
                   plot.top() + std::round(graphPoint.y() * sy) + 0.5);
}

void GraphView::draw(QPainter &painter, const QSize &size, const PointTable &points, int focusPoint)
{
    const QRect plot = plotRect(size);
    // With under two pixels, width - 1 leaves no room to scale into, so only the background is
    // filled.
    if (plot.width() < 2 || plot.height() < 2) {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(GraphGeometry::kBackground));
        return;
    }
    painter.save();
    // The sunken panel covers the full target; the plot is its kBorderPx inset.
    qDrawWinPanel(&painter, QRect(QPoint(0, 0), size), QPalette(), true);
    // Lines reaching into the safe box beyond the plot are cut here instead of covering the frame.
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing);
    // Circles are round on screen: the radius follows the horizontal scale.
    const double markerRadius =
        GraphGeometry::kMarkerRadius * (plot.width() - 1) / double(GraphGeometry::kUnits);

    for (const GraphGeometry::Primitive &step : GraphGeometry::primitives(points)) {
        const QColor colour(step.colour);
        switch (step.kind) {
        case GraphGeometry::Primitive::Kind::Clear:
            painter.fillRect(plot, colour);
            break;
        case GraphGeometry::Primitive::Kind::Line:
            painter.setPen(QPen(colour, 1.0));
            painter.drawLine(toDevice(plot, step.from), toDevice(plot, step.to));
            break;
        case GraphGeometry::Primitive::Kind::Marker:
            painter.setPen(QPen(colour, 1.0));
            painter.setBrush(colour);
            painter.drawEllipse(toDevice(plot, step.from), markerRadius, markerRadius);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    if (focusPoint >= 1 && focusPoint <= PointTable::kPointsPerAxis) {
        // A ring round the point and dashed guides to both axes, to read its values off.
        const QPoint at = focusPosition(points, focusPoint);
        const QPointF centre = toDevice(plot, at);
        const QPointF xAxis =
            toDevice(plot, QPoint(at.x(), GraphGeometry::kUnits - GraphGeometry::kZeroAxis));
        const QPointF yAxis = toDevice(plot, QPoint(GraphGeometry::kZeroAxis, at.y()));
        QPen guide(QColor(kFocusColour), 1.0, Qt::DashLine);
        painter.setPen(guide);
        painter.drawLine(centre, xAxis);
        painter.drawLine(centre, yAxis);
        painter.setPen(QPen(QColor(kFocusColour), kFocusPenPx));
        painter.setBrush(Qt::NoBrush);
        // At least kFocusRingPx, growing to three marker radii on a large plot.
        const double ring = std::max<double>(kFocusRingPx, 3 * markerRadius);
        painter.drawEllipse(centre, ring, ring);
    }
    painter.restore();
}

QPoint GraphView::focusPosition(const PointTable &points, int point)
{
    // Clamped to the plot, not the safe box, so the ring and pointRect stay in sight for values
    // beyond -10.0 to 110.0 %.
    const auto clamp = [](int g) { return std::clamp(g, 0, int(GraphGeometry::kUnits)); };
    const int x = GraphGeometry::toGraph(points.value(point));
    const int y = GraphGeometry::toGraph(points.value(point + PointTable::kPointsPerAxis));
    return QPoint(clamp(x), GraphGeometry::kUnits - clamp(y));
}

void GraphView::setFocusPoint(int point)
{
    // Stepping past either end stops at 1 or 25; an unchanged point sends no repaint, announcement
    // or signal.
    point = std::clamp(point, 1, int(PointTable::kPointsPerAxis));
    if (point == m_focusPoint)
        return;
    m_focusPoint = point;
    update();
    if (hasFocus())
        announcePoint(true);
    Q_EMIT focusPointChanged(point);
}

void GraphView::setFocusMarkShown(bool shown)
{
    if (m_markAllowed == shown)
        return;
    m_markAllowed = shown;
    update();
}

// The mark needs both the permission and the keyboard focus.
bool GraphView::focusMarkShown() const { return m_markAllowed && hasFocus(); }

QString GraphView::pointName(int point) const
{
    // The point number first, then the formatted X item and its Y item 25 further on.
    return MessageCatalogue::text(kMsgPoint).arg(point).arg(
        m_points.FormatPointValue(point),
        m_points.FormatPointValue(point + PointTable::kPointsPerAxis));
}

QRect GraphView::pointRect(int point) const
{
    const QPointF centre = toDevice(plotRect(size()), focusPosition(m_points, point));
    const int r = kFocusRingPx;
    // A square of side 2 * 7 + 1 = 15 pixels centred on the point's pixel.
    return QRect(centre.toPoint() - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
}

void GraphView::announcePoint(bool moved)
{
    QAccessibleEvent event(this, moved ? QAccessible::Focus : QAccessible::NameChanged);
    // The accessibility child index is 0-based, one below the point number.
    event.setChild(m_focusPoint - 1);
    QAccessible::updateAccessibility(&event);
}

void GraphView::keyPressEvent(QKeyEvent *event)
{
    // Any modifier other than the keypad flag passes the key on, so Ctrl, Alt or Shift
    // combinations reach shortcuts, while keypad arrows still step.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setFocusPoint(m_focusPoint - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setFocusPoint(m_focusPoint + 1);
        break;
    case Qt::Key_Home:
        setFocusPoint(1);
        break;
    case Qt::Key_End:
        setFocusPoint(PointTable::kPointsPerAxis);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Only the handled keys are accepted; the others have already gone to the base class.
    event->accept();
}

void GraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        int nearest = m_focusPoint;
        // -1 means no distance yet; squared distances are enough to compare, and a tie keeps the
        // lower point number.
        double best = -1;
        for (int point = 1; point <= PointTable::kPointsPerAxis; ++point) {
            const QPointF d = QRectF(pointRect(point)).center() - event->position();
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (best < 0 || distance < best) {
                best = distance;
                nearest = point;
            }
        }
        setFocusPoint(nearest);
    }
    QWidget::mousePressEvent(event);
}

void GraphView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    // After the graph's own focus event, so the point is what is heard last.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again, because the focus may have moved on before the queued call runs.
            if (hasFocus())
                announcePoint(true);
        },
        Qt::QueuedConnection);
}

void GraphView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// One decimal: -100 gives "-10.0", 1100 gives "110.0".
QString GraphView::scaleText(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

GraphView::Scale GraphView::scale(const QSize &size)
{
    Scale s;
    s.font.setPixelSize(
        std::max(kScaleFontMinPx, std::min(size.width(), size.height()) / kScaleFontDivisor));
    const QSizeF low = textSize(s.font, scaleText(kScaleLowY));
    const QSizeF high = textSize(s.font, scaleText(kScaleHigh));
    const double numberWidth = std::max(low.width(), high.width());
    const double numberHeight = std::max(low.height(), high.height());
    // At least 2 px between a number and the graph.
    const double gap = std::max(2.0, numberHeight / 4);
    const QString output = MessageCatalogue::text(kMsgOutputTitle);
    const QString input = MessageCatalogue::text(kMsgInputTitle);
    const QSizeF outputSize = textSize(s.font, output);
    const QSizeF inputSize = textSize(s.font, input);
    // Left: the Y numbers. Above: the Output title, then half the top number. Right: half the
    // last X number. Below: the X numbers, then the Input title.
    const int left = int(std::ceil(numberWidth + gap));
    const int top = int(std::ceil(outputSize.height() + numberHeight / 2));
    const int right = int(std::ceil(numberWidth / 2));
    const int bottom = int(std::ceil(gap + numberHeight + inputSize.height()));
    // On a small target this rect can be empty or negative; callers check its size.
    s.graph = QRect(left, top, size.width() - left - right, size.height() - top - bottom);
    const QRect plot = plotRect(s.graph.size()).translated(s.graph.topLeft());
    // Without room to plot, no captions are made, titles included.
    if (plot.width() < 2 || plot.height() < 2)
        return s;

    // The first multiple in kThinning whose spacing reaches the room needed; if none does, 10,
    // even though numbers may still touch.
    const auto thinning = [](double pitch, double room) {
        for (int k : kThinning) {
            if (k * pitch >= room)
                return k;
        }
        return kThinning.back();
    };
    // Pixels between neighbouring numbers.
    const double units = GraphGeometry::toGraph(kScaleStep) - GraphGeometry::toGraph(0);
    // With a plot 601 wide: 600 * 1000 / 12000 = 50 px between X numbers.
    const double pitchX = (plot.width() - 1) * units / GraphGeometry::kUnits;
    const double pitchY = (plot.height() - 1) * units / GraphGeometry::kUnits;
    // A pixel more for the ticks' rounding to whole pixels.
    const int everyX = kScaleStep * thinning(pitchX, numberWidth + gap + 1);
    const int everyY = kScaleStep * thinning(pitchY, numberHeight + 1);

    for (int v = kScaleLowX; v <= kScaleHigh; v += kScaleStep) {
        // With everyX 200, the numbers 0.0, 20.0, 40.0 and so on remain; on Y, -10.0 is kept only
        // when everyY is 100, since -100 % 200 is not 0.
        if (v % everyX != 0)
            continue;
        const QString text = scaleText(v);
        const QSizeF box = textSize(s.font, text);
        const double x = toDevice(plot, QPoint(GraphGeometry::toGraph(v), 0)).x();
        s.captions.append(
            {text, QRectF(QPointF(x - box.width() / 2, s.graph.bottom() + 1 + gap), box)});
    }
    for (int v = kScaleLowY; v <= kScaleHigh; v += kScaleStep) {
        if (v % everyY != 0)
            continue;
        const QString text = scaleText(v);
        const QSizeF box = textSize(s.font, text);
        const double y =
            toDevice(plot, QPoint(0, GraphGeometry::kUnits - GraphGeometry::toGraph(v))).y();
        // Right-aligned gap pixels left of the graph, centred on its tick.
        s.captions.append(
            {text, QRectF(QPointF(left - gap - box.width(), y - box.height() / 2), box)});
    }
    // The Output title sits in the top-left corner and the Input title in the bottom-right corner.
    s.captions.append({output, QRectF(QPointF(0, 0), outputSize)});
    s.captions.append({input, QRectF(QPointF(size.width() - inputSize.width(),
                                             size.height() - inputSize.height()),
                                     inputSize)});
    return s;
}

void GraphView::drawWithScale(QPainter &painter, const QSize &size, const PointTable &points)
{
    const Scale s = scale(size);
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(GraphGeometry::kBackground));
    // On a tiny target the graph is skipped, but the captions are still drawn.
    if (s.graph.width() > 0 && s.graph.height() > 0) {
        painter.save();
        painter.translate(s.graph.topLeft());
        draw(painter, s.graph.size(), points);
        painter.restore();
    }
    painter.setFont(s.font);
    painter.setPen(QColor(GraphGeometry::kBlack));
    for (const Caption &caption : s.captions)
        painter.drawText(caption.box, Qt::AlignCenter, caption.text);
    painter.restore();
}

void GraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // 0 draws no mark.
    draw(painter, size(), m_points, focusMarkShown() ? m_focusPoint : 0);
}

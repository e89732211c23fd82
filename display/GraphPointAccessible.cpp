/*
 * One list item per graph point, tied to the widget through a QPointer, so it turns invalid and
 * returns empty values once the widget is gone. Name, box and state are read from the widget on
 * every call. They therefore follow the values and the focus point with nothing stored here but
 * the point number.
 */
#include "display/GraphPointAccessible.h"

#include "display/GraphView.h"

#include <QWidget>
#include <QWindow>

GraphPointAccessible::GraphPointAccessible(GraphView *graph, int point)
    : m_graph(graph),
      m_point(point)
{
}

bool GraphPointAccessible::isValid() const { return !m_graph.isNull(); }

QWindow *GraphPointAccessible::window() const
{
    return m_graph ? m_graph->window()->windowHandle() : nullptr;
}

QAccessibleInterface *GraphPointAccessible::parent() const
{
    // The parent is whatever interface the accessibility framework holds for the graph widget.
    return m_graph ? QAccessible::queryAccessibleInterface(m_graph.data()) : nullptr;
}

QString GraphPointAccessible::text(QAccessible::Text t) const
{
    // Only the Name has text; every other text kind is empty.
    if (!m_graph || t != QAccessible::Name)
        return {};
    return m_graph->pointName(m_point);
}

QRect GraphPointAccessible::rect() const
{
    if (!m_graph)
        return {};
    const QRect local = m_graph->pointRect(m_point);
    // pointRect is widget-local; the top-left is mapped to screen coordinates and the size is
    // kept.
    return QRect(m_graph->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State GraphPointAccessible::state() const
{
    QAccessible::State s;
    if (!m_graph)
        return s;
    s.focusable = true;
    s.selectable = true;
    // Selected follows the arrow-key point at all times; focused needs the widget to hold the
    // focus as well.
    const bool on = m_graph->focusPoint() == m_point;
    s.focused = on && m_graph->hasFocus();
    s.selected = on;
    s.invisible = !m_graph->isVisible();
    return s;
}

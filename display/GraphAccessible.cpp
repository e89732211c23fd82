/*
 * Presents the graph widget to screen readers as a list with one item per point, each item made
 * only when first asked for. Once install() has registered the factory, every GraphView gets a
 * GraphAccessible. child() creates a GraphPointAccessible for index i, which is point i + 1. It
 * registers that item and caches its id; indexOfChild searches those ids and the destructor
 * deletes them. Focus and hit tests ask the widget: focusChild turns its focus point into a child
 * index, and childAt tests each point's box.
 */
#include "display/GraphAccessible.h"

#include "display/GraphPointAccessible.h"
#include "display/GraphView.h"
#include "model/PointTable.h"

GraphAccessible::GraphAccessible(GraphView *graph)
    : QAccessibleWidget(graph, QAccessible::List)
{
}

GraphAccessible::~GraphAccessible()
{
    // Ids still 0 were never created, so only registered children are deleted.
    for (QAccessible::Id id : std::as_const(m_childIds)) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface *GraphAccessible::factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("GraphView")) {
        // The name match is cheap; the cast then turns away any object of that name that is not a
        // GraphView.
        if (auto *graph = qobject_cast<GraphView *>(object))
            return new GraphAccessible(graph);
    }
    return nullptr;
}

void GraphAccessible::install() { QAccessible::installFactory(&GraphAccessible::factory); }

GraphView *GraphAccessible::graph() const { return static_cast<GraphView *>(widget()); }

int GraphAccessible::childCount() const { return PointTable::kPointsPerAxis; }

QAccessibleInterface *GraphAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Sized on first use with one zero per point, so a zero marks a child not yet made.
    if (m_childIds.isEmpty())
        m_childIds.fill(0, childCount());
    QAccessible::Id &id = m_childIds[index];
    // Child index 0 is point 1, because points are numbered from 1.
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new GraphPointAccessible(graph(), index + 1));
    return QAccessible::accessibleInterface(id);
}

int GraphAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    for (int index = 0; index < m_childIds.size(); ++index) {
        if (m_childIds.at(index) != 0 &&
            QAccessible::accessibleInterface(m_childIds.at(index)) == child)
            return index;
    }
    return -1;
}

QAccessibleInterface *GraphAccessible::focusChild() const
{
    if (!graph()->hasFocus())
        return nullptr;
    // focusPoint is 1-based, so point 7 gives child index 6.
    return child(graph()->focusPoint() - 1);
}

QAccessibleInterface *GraphAccessible::childAt(int x, int y) const
{
    // x and y arrive in screen coordinates, while pointRect is in widget coordinates.
    const QPoint local = graph()->mapFromGlobal(QPoint(x, y));
    // Where boxes overlap, the lowest point number wins.
    for (int point = 1; point <= childCount(); ++point) {
        if (graph()->pointRect(point).contains(local))
            return child(point - 1);
    }
    return nullptr;
}

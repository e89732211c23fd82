#pragma once

#include <QAccessibleWidget>
#include <QList>

class GraphView;

// The characteristic graph to a screen reader: a list named "Characteristic graph" of its 25
// points, the one the arrow keys are on holding the focus. A list, as readers name a list (not a
// chart) when the focus enters it, and say "7 of 25" with each point.
class GraphAccessible : public QAccessibleWidget {
public:
    explicit GraphAccessible(GraphView *graph);
    ~GraphAccessible() override;

    static QAccessibleInterface *factory(const QString &className, QObject *object);
    static void install();

    GraphView *graph() const;

    QAccessible::Role role() const override { return QAccessible::List; }
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    // Made when first asked for, owned by the accessibility cache, removed with the graph's.
    mutable QList<QAccessible::Id> m_childIds;
};

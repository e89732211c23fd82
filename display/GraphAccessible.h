#pragma once

#include <QAccessibleWidget>
#include <QList>

class GraphView;

// The characteristic graph to a screen reader: a chart named "Characteristic graph" with its 25
// points as children, the one the arrow keys are on holding the focus.
class GraphAccessible : public QAccessibleWidget {
public:
    explicit GraphAccessible(GraphView *graph);
    ~GraphAccessible() override;

    static QAccessibleInterface *factory(const QString &className, QObject *object);
    static void install();

    GraphView *graph() const;

    QAccessible::Role role() const override { return QAccessible::Chart; }
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    // Made when first asked for, owned by the accessibility cache, removed with the graph's.
    mutable QList<QAccessible::Id> m_childIds;
};

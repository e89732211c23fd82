#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class GraphView;

// One point of the characteristic graph to a screen reader: "point 7: input 25.0 %, output
// 12.3 %", focused when the graph has the focus and the arrow keys are on it.
class GraphPointAccessible : public QAccessibleInterface {
public:
    // point: 1 to 25.
    GraphPointAccessible(GraphView *graph, int point);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    QPointer<GraphView> m_graph;
    int m_point = 0;
};

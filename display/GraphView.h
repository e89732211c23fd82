#pragma once

#include <QStringList>
#include <QWidget>

// Picture1: the characteristic graph, drawn from the value cells' texts.
class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget *parent = nullptr);

    // Store the 25 X and 25 Y cell texts and repaint.
    void setCellTexts(const QStringList &xTexts, const QStringList &yTexts);
    QStringList xTexts() const { return m_x; }
    QStringList yTexts() const { return m_y; }

    // Draws the whole graph into a target of the given size; shared by screen and tests.
    static void draw(QPainter &painter, const QSize &size, const QStringList &xTexts,
                     const QStringList &yTexts);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_x;
    QStringList m_y;
};

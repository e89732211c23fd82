#pragma once

#include <QLabel>

// A bordered value cell of the point table that reports double-clicks.
class ValueCell : public QLabel {
    Q_OBJECT
public:
    explicit ValueCell(QWidget *parent = nullptr);

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

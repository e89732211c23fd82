#pragma once

#include <QLabel>

// A bordered value cell of the point table that reports double-clicks.
class ValueCell : public QLabel {
    Q_OBJECT
public:
    explicit ValueCell(QWidget *parent = nullptr);

    // A value that did not come from the converter in the last upload shows on amber; the text
    // stays as it is, so files, prints and the graph are unchanged.
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }
    static QColor markColor();

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_marked = false;
};

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QPushButton;

// One slot's tile, readable from two metres: number and port, state, tag, progress, and the
// verdict in large letters on green or red with its reason. It shows what it is given.
class SlotTile : public QWidget {
    Q_OBJECT
public:
    enum class Verdict { None, Pass, Fail };
    struct View {
        int number = 0;
        QString port;
        QString state;
        QString tag;
        QString detail;     // phase and item, model code, or the last verdict
        int progress = -1;  // 0 to 100 while running, -1 otherwise
        Verdict verdict = Verdict::None;
        QString verdictText;
        QString reason;
        bool chosen = false;  // the next scan goes here
        bool cancellable = false;
        bool disconnected = false;
        // What a screen reader says of the tile: slot, port, tag, state or verdict, once each.
        QString name;

        bool operator==(const View &o) const;
        bool operator!=(const View &o) const { return !(*this == o); }
    };

    explicit SlotTile(QWidget *parent = nullptr);

    // Repaints only when the view differs from the one shown.
    void setView(const View &view);
    const View &view() const { return m_view; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The verdicts' colours, for whatever else shows a verdict.
    static QColor passColor();
    static QColor failColor();
    // The tile as it is painted on screen, for export and tests too.
    static void draw(QPainter &painter, const QRect &rect, const View &view);
    QSize sizeHint() const override { return {360, 200}; }

Q_SIGNALS:
    void cancelClicked(int number);
    void chosen(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    View m_view;
    bool m_shown = false;  // a view was set
    QPushButton *m_cancel = nullptr;
};

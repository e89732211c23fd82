#pragma once

#include <QLabel>
#include <QStringList>
#include <QTimer>

// A line a screen reader speaks when it changes, wherever the focus is: the station's verdicts,
// the end of a transfer. Qt 6.4 has no announcement event; the line is a notification (its
// role) shown again at each text, which Orca speaks as "notification" and the text.
class SpokenLine : public QLabel {
    Q_OBJECT
public:
    explicit SpokenLine(QWidget *parent = nullptr);

    // Lines said within a moment of each other are spoken as one, so the second does not cut
    // the first off.
    void say(const QString &text);
    // What was last spoken, for the window that shows it and for tests.
    QString lastSaid() const { return text(); }

Q_SIGNALS:
    void said(const QString &text);

private:
    void speak();

    QStringList m_pending;
    QTimer m_gather;
};

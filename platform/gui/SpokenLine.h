#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// A line a screen reader speaks when it changes, wherever the focus is: the station's verdicts,
// the end of a transfer. Qt 6.4 has no announcement event; each line is told as a notification
// of its own being shown, which Orca speaks. The label shows the last line to the eye.
class SpokenLine : public QLabel {
    Q_OBJECT
public:
    // Notifications kept for a reader that reads them late; older ones are deleted.
    static constexpr int kKept = 8;

    explicit SpokenLine(QWidget *parent = nullptr);
    ~SpokenLine() override;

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
    QList<QPointer<QWidget>> m_notices;
    QWidget *m_shelf = nullptr;  // in a dialog, where the notices are told to be
};

#pragma once

#include <QObject>

class QComboBox;
class SpokenLine;

// Makes a screen reader say a closed combo box's value: Orca names a Qt combo box without it.
// The value is spoken when the box takes the focus and when the keys change it.
class SpokenValue : public QObject {
    Q_OBJECT
public:
    SpokenValue(QComboBox *combo, SpokenLine *line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_combo = nullptr;
    SpokenLine *m_line = nullptr;
};

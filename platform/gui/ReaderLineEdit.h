#pragma once

#include <QLineEdit>

// A line edit a screen reader reads whole. Qt 6.4 tells its text attributes as empty runs, from
// which Orca reads the text up to its last character: "12." for "12.3".
class ReaderLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ReaderLineEdit(QWidget *parent = nullptr);
};

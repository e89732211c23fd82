/*
 * Declares the dialog that gathers a picture's format and pixel size as a Choice and exposes its
 * three input widgets. A Choice defaults to PNG at 1200 by 800.
 */
#pragma once

#include "display/PictureExport.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// Asks for the picture's format and size before it is saved.
class PictureDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        PictureExport::Format format = PictureExport::Format::Png;
        QSize size{1200, 800};
    };

    explicit PictureDialog(QWidget *parent = nullptr);

    QComboBox *formatBox() const { return m_format; }
    QSpinBox *widthBox() const { return m_width; }
    QSpinBox *heightBox() const { return m_height; }

    void setChoice(const Choice &choice);
    Choice choice() const;

private:
    QComboBox *m_format = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
};

#pragma once

class QImage;
class QWidget;

// What the print command needs from the main window.
class WindowForPrinting {
public:
    virtual ~WindowForPrinting() = default;

    // Keeps the captured image (Picture2) until the next print.
    virtual void setPicture2(const QImage &image) = 0;
    // The window captured when none of the program's windows is in front.
    virtual QWidget *windowToCapture() = 0;
    // Parent of the printer dialog.
    virtual QWidget *dialogParent() = 0;
};

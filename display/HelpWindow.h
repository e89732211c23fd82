#pragma once

#include <QDialog>

class QTextBrowser;

// The program's own help viewer: one HTML help page in a browser pane.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(const QString &path, QWidget *parent = nullptr);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};

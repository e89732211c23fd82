/*
 * Shows one local HTML file in a text browser that fills a dialog. The title joins the program
 * title and the help menu entry's text, and the dialog deletes itself when closed.
 */
#include "display/HelpWindow.h"

#include "platform/MessageCatalogue.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString &path, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // The menu text's "(&P)" marker is removed so the title reads without it.
    setWindowTitle(MessageCatalogue::text(MessageId::Title) + QStringLiteral(" - ") +
                   QString(MessageCatalogue::text(MessageId::MenuHelpContents))
                       .remove(QStringLiteral("(&P)")));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 640);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(path));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

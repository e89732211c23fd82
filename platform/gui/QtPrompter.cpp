/*
 * Shows modal Yes/No questions and OK notices as QMessageBox dialogs over the active window,
 * mapping the prompter's icon kinds onto Qt's.
 */
#include "platform/gui/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon toQt(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Exclamation:
        // Exclamation is shown with Qt's warning icon.
        return QMessageBox::Warning;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::None:
        // None, and any value outside the enum, falls through to no icon.
        break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

bool QtPrompter::askYesNo(const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Enter answers Yes; any result other than Yes, including closing the box, returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompter::notify(const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

/*
 * Saves a picture of the point table. The steps are a format-and-size choice, then a file name,
 * the overwrite question and PictureExport's save, and any failure is told to the operator. m_last
 * keeps the last accepted choice so the next dialog starts from it. A Chooser set with setChooser
 * replaces the dialog.
 */
#include "commands/PictureCommand.h"

#include "commands/OverwriteQuestion.h"
#include "model/PointTable.h"
#include "platform/FileDialogs.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"

#include <QFileInfo>

PictureCommand::PictureCommand(Services &services, QWidget *parent)
    : m_services(services),
      m_parent(parent)
{
}

std::optional<PictureDialog::Choice> PictureCommand::askChoice(
    const PictureDialog::Choice &previous)
{
    // A set chooser replaces the modal dialog entirely.
    if (m_chooser)
        return m_chooser(previous);
    PictureDialog dialog(m_parent);
    dialog.setChoice(previous);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool PictureCommand::exportPicture(const PointTable &table, const QString &folder)
{
    const std::optional<PictureDialog::Choice> choice = askChoice(m_last);
    if (!choice)
        return false;
    // Stored before the file dialog, so cancelling at the file name still keeps this choice for
    // next time.
    m_last = *choice;
    const QString suffix = PictureExport::suffix(choice->format);
    QString path = m_services.fileDialogs->getSaveFileName(
        folder, PictureExport::nameFilter(choice->format), suffix);
    if (path.isEmpty())
        return false;
    // A name without a suffix gets the format's: "tank" becomes "tank.png" when the suffix is png.
    // A name with any suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    if (!OverwriteQuestion::allows(*m_services.prompter, path))
        return false;
    const PictureExport::Result result =
        PictureExport::save(path, choice->format, choice->size, table);
    if (!result.ok) {
        // An empty detail gives the headline alone, with no trailing line break.
        const QString text = result.detail.isEmpty() ? MessageCatalogue::text(kMsgFailed)
                                                     : MessageCatalogue::text(kMsgFailed) +
                                                           QLatin1Char('\n') + result.detail;
        m_services.prompter->notify(MessageCatalogue::text(kMsgTitle), text,
                                    Prompter::Icon::Exclamation);
        return false;
    }
    return true;
}

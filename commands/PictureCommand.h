#pragma once

#include "display/PictureDialog.h"
#include "platform/MessageId.h"

#include <functional>
#include <optional>

class PointTable;
class QWidget;
struct Services;

// The main window's "save as picture" command: format and size, file name, atomic save.
class PictureCommand {
public:
    // Menu caption for the window.
    static constexpr MessageId kMsgMenu = MessageId::MenuPicture;
    static constexpr MessageId kMsgTitle = MessageId::Title;
    static constexpr MessageId kMsgFailed = MessageId::PictureSaveFailed;

    // The operator's format and size, nothing when cancelled; PictureDialog unless replaced.
    using Chooser =
        std::function<std::optional<PictureDialog::Choice>(const PictureDialog::Choice &previous)>;

    // Uses the prompter and file dialogs of services; nothing is owned. parent: the dialog's.
    PictureCommand(Services &services, QWidget *parent);

    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // Asks format, size and file name, and saves the picture of the table there, in folder
    // first offered. False when cancelled or failed (the operator was told).
    bool exportPicture(const PointTable &table, const QString &folder);

private:
    std::optional<PictureDialog::Choice> askChoice(const PictureDialog::Choice &previous);

    Services &m_services;
    QWidget *m_parent = nullptr;
    Chooser m_chooser;
    PictureDialog::Choice m_last;
};

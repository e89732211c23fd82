/*
 * Reports whether every bulk and file command of the window, and the File and Set menus, can be
 * used again.
 */
#include "SimConsole.h"

#include <QMenu>
#include <QPushButton>

bool SimConsole::commandSetEnabled() const
{
    return window->Cmd_UpDown(0)->isEnabled() && window->Cmd_UpDown(1)->isEnabled() &&
           window->Cmd_File(0)->isEnabled() && window->Cmd_File(1)->isEnabled() &&
           window->mnuFile()->menuAction()->isEnabled() &&
           window->mnuSet()->menuAction()->isEnabled();
}

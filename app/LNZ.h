#pragma once

#include "session/ConverterSession.h"

#include <QString>
#include <memory>

class MainDisp;
class QLockFile;
struct Services;

// Start-up: one running copy, the program's folder and data folder, the opening screen, then
// the main window and its connection check.
class LNZ {
public:
    // The lock that keeps a second copy out, or null when another copy holds it. A lock left by
    // a crashed run is taken over.
    static std::unique_ptr<QLockFile> claimSingleInstance(const QString &lockFolder);
    // Where the lock lives: the user's runtime folder, else the temporary folder.
    static QString defaultLockFolder();
    // Makes the folder current and creates its "Setdata" folder when missing.
    static void prepareProgramFolder(const QString &programFolder);

    // The whole start-up. Returns the shown main window, or null when the program is to end
    // (second copy refused, or Exit chosen on the opening screen).
    // The window's programEnded quits the application; the connection check runs once the event
    // loop does.
    static std::unique_ptr<MainDisp> Main(Services &services,
                                          ConverterSession::CommFactory makeComm, QString &portText,
                                          const QString &programFolder, const QString &lockFolder,
                                          std::unique_ptr<QLockFile> &lock);
};

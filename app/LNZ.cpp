#include "app/LNZ.h"

#include "platform/DataFolder.h"

#include "app/MainDisp.h"
#include "app/OpeningDisp.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const QString kLockName = QStringLiteral("kurvix7.lock");
}  // namespace

std::unique_ptr<QLockFile> LNZ::claimSingleInstance(const QString &lockFolder)
{
    QDir().mkpath(lockFolder);
    auto lock = std::make_unique<QLockFile>(QDir(lockFolder).filePath(kLockName));
    // A running copy may run for weeks: only a dead owner makes the lock stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError && lock->removeStaleLockFile() &&
        lock->tryLock(0))
        return lock;
    return nullptr;
}

QString LNZ::defaultLockFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

void LNZ::prepareProgramFolder(const QString &programFolder)
{
    QDir::setCurrent(programFolder);
    // Beside the program where that folder is writable, else in the user's data folder.
    DataFolder::locate(programFolder);
}

std::unique_ptr<MainDisp> LNZ::Main(Services &services, ConverterSession::CommFactory makeComm,
                                    QString &portText, const QString &programFolder,
                                    const QString &lockFolder, std::unique_ptr<QLockFile> &lock)
{
    lock = claimSingleInstance(lockFolder);
    if (!lock) {
        services.prompter->notify(MessageCatalogue::text(MessageId::Title),
                                  MessageCatalogue::text(MessageId::AlreadyRunning),
                                  Prompter::Icon::Critical);
        services.beeper->beep();
        return nullptr;
    }
    prepareProgramFolder(programFolder);

    {
        OpeningDisp opening(services, portText);
        if (opening.exec() != QDialog::Accepted)
            return nullptr;
    }

    auto main = std::make_unique<MainDisp>(services, std::move(makeComm), portText, programFolder);
    // Connected before anything can ask to close, so an early Yes cannot leave a process behind.
    QObject::connect(main.get(), &MainDisp::programEnded, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
    main->show();
    main->session().checkConnection();
    return main;
}

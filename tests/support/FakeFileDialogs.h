#pragma once

#include "platform/FileDialogs.h"

#include <QStringList>

// Answers the file dialogs with prepared paths (empty: cancel) and records the folders offered.
class FakeFileDialogs : public FileDialogs {
public:
    QString getSaveFileName(const QString &initialFolder) override
    {
        saveFolders << initialFolder;
        return saveAnswer;
    }
    QString getOpenFileName(const QString &initialFolder) override
    {
        openFolders << initialFolder;
        return openAnswer;
    }
    QString saveAnswer;
    QString openAnswer;
    QStringList saveFolders;
    QStringList openFolders;
};

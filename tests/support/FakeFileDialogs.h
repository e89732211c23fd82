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
    QString getSaveFileName(const QString &initialFolder, const QString &nameFilter,
                            const QString &defaultSuffix) override
    {
        saveFilters << nameFilter;
        saveSuffixes << defaultSuffix;
        return getSaveFileName(initialFolder);
    }
    QString getOpenFileName(const QString &initialFolder, const QString &nameFilter) override
    {
        openFilters << nameFilter;
        return getOpenFileName(initialFolder);
    }
    QString saveAnswer;
    QString openAnswer;
    QStringList saveFolders;
    QStringList openFolders;
    // Filters and suffixes of the other kinds of file, in order.
    QStringList saveFilters;
    QStringList saveSuffixes;
    QStringList openFilters;
};

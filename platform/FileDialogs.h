#pragma once

#include <QString>

// The save and open dialogs for data files; a scripted fake stands in for tests.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or an empty text when the operator cancels.
    virtual QString getSaveFileName(const QString &initialFolder) = 0;
    virtual QString getOpenFileName(const QString &initialFolder) = 0;
    // The same for other kinds of file: nameFilter as QFileDialog takes it (several joined by
    // ";;"), defaultSuffix what a name typed without one gets.
    virtual QString getSaveFileName(const QString &initialFolder, const QString &nameFilter,
                                    const QString &defaultSuffix) = 0;
    virtual QString getOpenFileName(const QString &initialFolder, const QString &nameFilter) = 0;
};

#pragma once

#include <QString>

// Where the installed program finds what is installed beside it (help pages).
class InstallPaths {
public:
    // The help page of a language: beside the program when it is there (the build tree), else
    // the installed one in <prefix>/share/kurvix7, found from the program's folder or in the
    // system's data folders; the share path from the program's folder when none exists.
    static QString helpFile(const QString &programFolder, bool english);
    // <programFolder>/../share/kurvix7 for the install layout.
    static QString shareFolder(const QString &programFolder);
    static QString helpFileName(bool english);
};

#pragma once

#include <QString>

class Prompter;
class QWidget;

// The Help menu's help page: the page of the program's language, or why there is none.
class HelpCommand {
public:
    // programFolder: where a build keeps the help pages beside the program. parent: the page's.
    HelpCommand(Prompter &prompter, const QString &programFolder, QWidget *parent);

    QString filePath() const { return m_filePath; }
    // mnuHelp2: opens the page, or tells the operator the file is missing.
    void open();

private:
    Prompter &m_prompter;
    QWidget *m_parent = nullptr;
    QString m_filePath;
};

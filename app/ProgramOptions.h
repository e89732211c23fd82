#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command-line options answered before any window opens: --version and --help.
class ProgramOptions {
public:
    struct Answer {
        QString output;  // printed on standard output
        int exitCode = 0;
    };

    // The answer when the arguments (program name first) ask for one; nothing when the console
    // should start. Options it does not know are left for QApplication (-platform, -style...).
    static std::optional<Answer> answerFor(const QStringList &arguments);
    static QStringList arguments(int argc, char *argv[]);
    // "KURVIX-7 1.0.4".
    static QString versionText();
};

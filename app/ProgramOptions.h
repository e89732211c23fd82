#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command-line options answered before any window opens: --version, --help, and a command
// line that is wrong.
class ProgramOptions {
public:
    struct Answer {
        QString output;  // printed on standard output, or on standard error when toStderr
        int exitCode = 0;
        bool toStderr = false;
    };
    // kurvix7 --certificate ID -o FILE.pdf: the page written without a window.
    struct Certificate {
        qint64 id = 0;
        QString output;
        QString error;  // the command line is wrong: said on standard error, exit kUsage
    };
    // Exit codes, as --help lists them; 3 to 5 are --certificate's.
    enum CertificateExit {
        kCertificateWritten = 0,
        kUsage = 2,
        kNoSuchRecord = 3,
        kDatabaseUnreadable = 4,
        kPdfNotWritten = 5,
    };

    // The answer when the arguments (program name first) ask for one; nothing when the console
    // should start. An unknown option, an argument, or -o without --certificate gets the usage
    // on standard error and kUsage; Qt's own options (-platform, -style...) pass.
    static std::optional<Answer> answerFor(const QStringList &arguments);
    static QStringList arguments(int argc, char *argv[]);
    // What --certificate asks for; nothing when it is not given.
    static std::optional<Certificate> certificateFor(const QStringList &arguments);
    // "KURVIX-7 1.0.4".
    static QString versionText();
};

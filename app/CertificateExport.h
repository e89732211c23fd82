#pragma once

#include "app/ProgramOptions.h"

#include <QString>

class SettingsStore;

// kurvix7 --certificate: one record's certificate written as a PDF without a window.
class CertificateExport {
public:
    struct Result {
        int exitCode = ProgramOptions::kCertificateWritten;
        QString message;  // for standard error when it failed
    };
    // Reads the record from the history the settings point at (the shared database when one is
    // set, else the local one) and writes its page.
    static Result run(const ProgramOptions::Certificate &request, const SettingsStore &settings);
};

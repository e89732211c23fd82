/*
 * Turns one certificate request into an exit code and a message. It checks the request's own error
 * first, then opens the history the settings choose, looks the record up by id and writes its PDF.
 * Each failure returns its own code, and an empty Result means the certificate was written.
 */
#include "app/CertificateExport.h"

#include "history/Certificate.h"
#include "history/HistoryTexts.h"
#include "records/RecordConfig.h"
#include "records/RecordKeeper.h"

CertificateExport::Result CertificateExport::run(const ProgramOptions::Certificate &request,
                                                 const SettingsStore &settings)
{
    using T = HistoryTexts;
    if (!request.error.isEmpty())
        return {ProgramOptions::kUsage,
                request.error + QLatin1Char('\n') + T::text(T::kMsgCertificateUsage)};
    RecordKeeper keeper(RecordConfig::fromSettings(settings));
    QString error;
    RecordStore *store = keeper.history(&error);
    if (!store)
        return {ProgramOptions::kDatabaseUnreadable, T::text(T::kMsgCannotRead).arg(error)};
    const std::optional<JobRecord> record = store->find(request.id);
    // A record that is not found is told apart from a lookup that failed: if the store reports an
    // error, the database is unreadable, not the id unknown.
    if (!record) {
        if (!store->lastError().isEmpty())
            return {ProgramOptions::kDatabaseUnreadable,
                    T::text(T::kMsgCannotRead).arg(store->lastError())};
        return {ProgramOptions::kNoSuchRecord, T::text(T::kMsgNoRecord).arg(request.id)};
    }
    if (record->unreadable)
        return {ProgramOptions::kDatabaseUnreadable,
                T::text(T::kMsgRecordUnreadable).arg(record->id)};
    if (!Certificate::writePdf(request.output, *record, &error))
        return {
            ProgramOptions::kPdfNotWritten,
            T::text(T::kMsgCertificateFailed).arg(request.output + QStringLiteral(": ") + error)};
    return {};
}

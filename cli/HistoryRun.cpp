/*
 * Carries out the history command and formats job records for the terminal, CSV and JSON. run
 * first refuses signing without a shared server, then opens a RecordKeeper and stores jobs left in
 * the journal. Push and sign then use the keeper or the signer and return at once, while list,
 * show and check open the record store. Results are collected as standard output, standard error
 * and an exit code in one Output; only a CSV list can be streamed through the write callback.
 */
#include "cli/HistoryRun.h"

#include "cli/TextWidth.h"
#include "records/RecordExport.h"
#include "texts/SignatureText.h"
#include "texts/StoredText.h"

#include "platform/JobMessageId.h"
#include "platform/MessageCatalogue.h"
#include "platform/SignatureMessageId.h"
#include "records/JobJournal.h"
#include "records/RecordKeeper.h"
#include "records/RecordSigner.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <algorithm>

namespace {

QString t(MessageId id) { return MessageCatalogue::text(id); }

// Words for a mismatch found by the chain check. DatabaseError gives an empty string here, because
// run reports it with its own message.
QString faultText(ChainCheck::Fault fault)
{
    switch (fault) {
    case ChainCheck::Fault::ContentChanged:
        return t(MessageId::FaultContentChanged);
    case ChainCheck::Fault::LinkBroken:
        return t(MessageId::FaultChainBroken);
    case ChainCheck::Fault::HashChanged:
        return t(MessageId::FaultHashChanged);
    case ChainCheck::Fault::Unreadable:
        return t(MessageId::FaultBadField);
    case ChainCheck::Fault::None:
    case ChainCheck::Fault::DatabaseError:
        break;
    }
    return {};
}

}  // namespace

// Lays out records as aligned columns for the terminal. The header and all rows are built as text
// first, then each column is sized to its widest cell, then lines are padded. Every row has the
// header's cell count, unreadable ones included, so the widths indexes stay in range.
QString HistoryRun::textTable(const QList<JobRecord> &records)
{
    QStringList header{t(MessageId::RecordColumn),    t(MessageId::TimeColumn),
                       t(MessageId::OperationColumn), t(MessageId::Port),
                       t(MessageId::TagColumn),       t(MessageId::ModelColumn),
                       t(MessageId::OutcomeColumn)};
    // Who stored each record, where the database names its logins (a shared server).
    const bool logins = std::any_of(records.cbegin(), records.cend(),
                                    [](const JobRecord &r) { return !r.serverUser.isEmpty(); });
    // The stored-by column appears only when at least one record has a login. In that case every
    // row, unreadable ones too, gets that cell.
    if (logins)
        header << t(JobMessageId::StoredByColumn);
    QList<QStringList> rows;
    for (const JobRecord &r : records) {
        if (r.unreadable) {
            // Said as such, never with the defaults of the fields that could not be read.
            rows << QStringList{
                QString::number(r.id),       QString(), QString(), QString(), QString(), QString(),
                t(MessageId::UnreadableWord)};
            if (logins)
                rows.last() << QString();
            continue;
        }
        rows << QStringList{QString::number(r.id),
                            JobRecord::timeText(r.time),
                            JobRecord::word(r.operation),
                            r.port,
                            r.tag,
                            r.modelCode ? QString::number(*r.modelCode) : QString(),
                            JobRecord::word(r.outcome)};
        if (logins)
            rows.last() << r.serverUser;
    }
    // In terminal columns: a tag in Japanese takes two a character.
    QList<int> widths;
    for (const QString &h : header)
        widths << TextWidth::of(h);
    // Widths start at the header's and grow to the widest cell in each column, measured by
    // TextWidth rather than by character count.
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths.at(c), TextWidth::of(row.at(c)));
    }
    const auto line = [&widths](const QStringList &cells) {
        QStringList padded;
        // The last cell is not padded, so lines carry no trailing spaces. Columns are separated by
        // two spaces.
        for (int c = 0; c < cells.size(); ++c)
            padded << (c + 1 < cells.size() ? TextWidth::padRight(cells.at(c), widths.at(c))
                                            : cells.at(c));
        return padded.join(QStringLiteral("  ")) + QLatin1Char('\n');
    };
    QString text = line(header);
    for (const QStringList &row : rows)
        text += line(row);
    return text;
}

// The whole list as one CSV string: RecordExport's header, then one line per record in the order
// given.
QString HistoryRun::csv(const QList<JobRecord> &records)
{
    QString text = RecordExport::csvHeader();
    for (const JobRecord &r : records)
        text += RecordExport::csvLine(r);
    return text;
}

// Describes one record as labelled lines, then a signatures block if there is one, then a table of
// items. File, fit deviation and corrects are printed only when set, while model and station print
// empty when absent.
QString HistoryRun::detail(const JobRecord &r)
{
    QString text;
    const auto field = [&text](const QString &label, const QString &value) {
        text += QStringLiteral("%1: %2\n").arg(label, value);
    };
    field(t(MessageId::RecordColumn), QStringLiteral("%1  %2").arg(r.id).arg(r.uuid));
    field(t(MessageId::TimeColumn), JobRecord::timeText(r.time));
    field(t(MessageId::ComputerColumn), r.computer);
    field(t(MessageId::UserColumn), r.osUser);
    // Who stored it, as the database says: two logins on one server are told apart.
    if (const QString stored = StoredText::line(r.serverUser, r.insertedAt); !stored.isEmpty())
        text += stored + QLatin1Char('\n');
    field(t(MessageId::ProgramColumn),
          QStringLiteral("%1 %2 (%3)").arg(r.program, r.programVersion, JobRecord::word(r.origin)));
    field(t(MessageId::OperationColumn), JobRecord::word(r.operation));
    field(t(MessageId::Port), r.port);
    // A job its program never finished says what its journal saw, and only that.
    const bool unknown = r.outcome == JobRecord::Outcome::Interrupted && !r.connected;
    // unknown holds for an interrupted job that never connected. The device then falls back to the
    // unknown word when it is empty, and the connection field shows that word instead of yes or
    // no.
    field(t(MessageId::Device),
          unknown && r.device.isEmpty() ? t(JobMessageId::UnknownWord) : r.device);
    // For a job that did not connect, the field reads "no" followed by the port error. It is
    // trimmed, so an empty error gives just "no".
    field(t(MessageId::ConnectionField), unknown ? t(JobMessageId::UnknownWord)
                                         : r.connected
                                             ? QStringLiteral("yes")
                                             : QStringLiteral("no %1").arg(r.portError).trimmed());
    field(t(MessageId::ModelColumn), r.modelCode ? QString::number(*r.modelCode) : QString());
    field(t(MessageId::StationColumn), r.station ? QString(*r.station) : QString());
    field(t(MessageId::TagColumn), r.tag);
    field(t(MessageId::NoteColumn), r.note);
    field(t(MessageId::OutcomeColumn), JobRecord::word(r.outcome));
    if (!r.fileName.isEmpty())
        field(t(MessageId::FileField),
              QStringLiteral("%1  sha256 %2").arg(r.fileName, r.fileSha256));
    if (r.fitWorstDeviation)
        field(t(MessageId::FitDeviationField),
              QString::number(*r.fitWorstDeviation, 'f', 2) + QStringLiteral(" %"));
    if (!r.corrects.isEmpty())
        field(t(MessageId::CorrectsField), r.corrects);
    field(t(MessageId::HashField), r.sha256);
    // Each signature in its words, with its comment, oldest first.
    if (!r.signatures.isEmpty()) {
        text += SignatureText::heading() + QStringLiteral(":\n");
        for (const RecordSignature &s : r.signatures) {
            text += QStringLiteral("  ") + SignatureText::line(s) + QLatin1Char('\n');
            if (const QString comment = SignatureText::comment(s); !comment.isEmpty())
                text += QStringLiteral("    ") + comment + QLatin1Char('\n');
        }
    }
    text += QLatin1Char('\n');
    QStringList header{t(MessageId::Item), t(MessageId::FileValueColumn), t(MessageId::ReadColumn),
                       t(MessageId::WriteColumn), t(MessageId::ReadBackColumn)};
    if (r.asFound)
        header.insert(1, t(MessageId::AsFoundColumn));
    QList<QStringList> rows{header};
    // One row per item. r.items is indexed from 0, so item k is at k - 1.
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        const JobRecord::Item &item = r.items.at(std::size_t(k - 1));
        // Each step with its own refusal code, as --json gives them.
        const bool write = r.operation == JobRecord::Operation::Write;
        // For a write, the write step shows item.code and the read-back step shows readBackCode.
        // For other operations, the write step has no code and the read step carries item.code.
        QStringList row{
            PointTable::itemName(k), RecordExport::valueText(item.expected),
            RecordExport::valueText(item.read),
            JobRecord::stepWord(item.write, write ? item.code : QChar()),
            JobRecord::stepWord(item.readVerdict, write ? item.readBackCode : item.code)};
        // The as-found value is inserted at position 1, the same place as in the header, so each
        // cell stays under its heading.
        if (r.asFound)
            row.insert(1, PointTable::formatValue(r.asFound->at(std::size_t(k - 1))));
        rows << row;
    }
    // Widths are measured over the header and all item rows together, since the header is the
    // first row.
    QList<int> widths(header.size(), 0);
    for (const QStringList &row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths.at(c), TextWidth::of(row.at(c)));
    for (const QStringList &row : rows) {
        QStringList cells;
        // The item name is left-aligned and every value column is right-aligned, so the digits
        // line up.
        for (int c = 0; c < row.size(); ++c)
            cells << (c == 0 ? TextWidth::padRight(row.at(c), widths.at(c))
                             : TextWidth::padLeft(row.at(c), widths.at(c)));
        text += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

// Returns how many orphans were stored and had their journal entry removed. The journal folder is
// found next to the configured SQLite path.
int HistoryRun::recoverJournal(RecordKeeper &keeper)
{
    JobJournal journal(JobJournal::folderBeside(keeper.config().sqlitePath));
    int recovered = 0;
    for (const JobJournal::Orphan &orphan : journal.takeOrphans()) {
        // Not stored: the entry stays for the next start.
        if (keeper.store(orphan.record).stored()) {
            orphan.entry->remove();
            ++recovered;
        }
    }
    return recovered;
}

// Maps a signing result to an exit code. Missing input or a missing record gives 2, and no server
// or no signature schema gives 8. Refusals by the server give 7. An unreachable server, a database
// error or any status not listed gives 3.
HistoryExit::Code HistoryRun::signCode(const SignResult &result)
{
    using S = SignResult::Status;
    switch (result.status) {
    case S::Signed:
        return HistoryExit::Success;
    case S::NoSuchRecord:
    case S::CommentRequired:
    case S::CommentTooLong:
    case S::LoginRequired:
        return HistoryExit::Usage;
    case S::NeedsServer:
    case S::NotUpgraded:
        return HistoryExit::NoSignatures;
    case S::LoginRefused:
    case S::NotReviewer:
    case S::WrongSha256:
    case S::RecordAltered:
        return HistoryExit::SignRefused;
    case S::Unreachable:
    case S::DatabaseError:
        break;
    }
    return HistoryExit::DatabaseError;
}

// write is used only for a CSV list and may be empty. Every other result is returned in Output.
HistoryRun::Output HistoryRun::run(const HistoryQuery &query, const RecordConfig &config,
                                   const std::function<void(const QString &)> &write)
{
    Output o;
    // Local records are never signed: said before anything is opened.
    if (query.action == HistoryQuery::Action::Sign && !config.server &&
        config.settingError.isEmpty()) {
        // This applies only when no server is configured and the settings report no error. It
        // builds the same NeedsServer result the signer would give, so the text and code 8 match
        // the signer's own.
        SignResult local;
        local.status = SignResult::Status::NeedsServer;
        o.err = SignatureText::refusal(local) + QLatin1Char('\n');
        o.code = signCode(local);
        return o;
    }
    RecordKeeper keeper(config);
    // Jobs a stopped program left go on record before anything is read or pushed.
    if (const int recovered = recoverJournal(keeper); recovered > 0)
        o.err += t(MessageId::JobsInterrupted).arg(recovered) + QLatin1Char('\n');
    if (query.action == HistoryQuery::Action::Push) {
        if (!config.server && config.settingError.isEmpty()) {
            o.err = t(MessageId::NoSharedDatabase) + QLatin1Char('\n');
            return o;
        }
        const RecordKeeper::PushResult pushed = keeper.push();
        // Clean means nothing is left in the spool and there is no error. --quiet hides the counts
        // only then, so a partial push always prints them.
        const bool clean = pushed.remaining == 0 && pushed.error.isEmpty();
        if (!query.quiet || !clean)
            o.out = t(MessageId::RecordsPushed).arg(pushed.pushed).arg(pushed.remaining) +
                    QLatin1Char('\n');
        // Spooled records that changed are listed by id on standard error. They alone do not
        // change the exit code.
        for (const qint64 id : pushed.changed)
            o.err += t(MessageId::SpoolRecordChanged).arg(id) + QLatin1Char('\n');
        if (!pushed.error.isEmpty())
            o.err += t(MessageId::RecordsUnreadable).arg(pushed.error) + QLatin1Char('\n');
        // Example: 5 pushed, 2 remaining and no error gives the counts on standard output and exit
        // code 3.
        if (pushed.remaining > 0 || !pushed.error.isEmpty())
            o.code = HistoryExit::DatabaseError;
        return o;
    }
    if (query.action == HistoryQuery::Action::Sign) {
        // The record as the server holds it now, checked against its hashes, signed under the
        // server's lock: its own connection, as the login of the settings.
        const SignResult signedIt = RecordSigner::signAsSettingsLogin(config, query.id.toLongLong(),
                                                                      query.meaning, query.comment);
        // The exit code is set from the result before the branch, so both a refusal and a success
        // leave it as mapped by signCode.
        o.code = signCode(signedIt);
        if (!signedIt.ok()) {
            o.err += SignatureText::refusal(signedIt) + QLatin1Char('\n');
            return o;
        }
        // On success, JSON format prints the new signature's object, and any other format prints
        // SignatureText::refusal's text for the signed result.
        o.out =
            query.format == HistoryQuery::Format::Json
                ? QString::fromUtf8(
                      QJsonDocument(signedIt.signature->toJson()).toJson(QJsonDocument::Compact)) +
                      QLatin1Char('\n')
                : SignatureText::refusal(signedIt) + QLatin1Char('\n');
        return o;
    }
    QString error;
    // When no store comes back, the reason is taken from error and the run ends with code 3.
    RecordStore *store = keeper.history(&error);
    if (!store) {
        o.err = t(MessageId::RecordsUnreadable).arg(error) + QLatin1Char('\n');
        o.code = HistoryExit::DatabaseError;
        return o;
    }
    switch (query.action) {
    case HistoryQuery::Action::List: {
        if (query.format == HistoryQuery::Format::Csv) {
            // Written as read, a page at a time: a day's export never waits for, nor holds, the
            // whole list.
            const auto put = [&](const QString &text) {
                if (write)
                    write(text);
                else
                    o.out += text;
            };
            // put sends each piece to write when one is given and otherwise appends it to o.out,
            // so the same loop serves both.
            put(RecordExport::csvHeader());
            // The callback always returns true, so listing goes on past unreadable records. Each
            // one is still written as a CSV line and also named on standard error, with code 3.
            const bool read = store->listEach(query.filter, [&](const JobRecord &r) {
                put(RecordExport::csvLine(r));
                if (r.unreadable) {
                    o.err += t(MessageId::RecordUnreadable).arg(r.id) + QLatin1Char('\n');
                    o.code = HistoryExit::DatabaseError;
                }
                return true;
            });
            // When listEach returns false, its lastError is reported and the code becomes 3. Lines
            // already put stay in the output.
            if (!read) {
                o.err +=
                    t(MessageId::RecordsUnreadable).arg(store->lastError()) + QLatin1Char('\n');
                o.code = HistoryExit::DatabaseError;
            }
            break;
        }
        const QList<JobRecord> records = store->list(query.filter);
        // An empty list is an error only when lastError is set. An empty list with no error is
        // printed as an empty listing.
        if (records.isEmpty() && !store->lastError().isEmpty()) {
            o.err = t(MessageId::RecordsUnreadable).arg(store->lastError()) + QLatin1Char('\n');
            o.code = HistoryExit::DatabaseError;
            return o;
        }
        if (query.format == HistoryQuery::Format::Json) {
            // JSON gives one compact object per line, so each record can be read on its own.
            for (const JobRecord &r : records)
                o.out += QString::fromUtf8(
                             QJsonDocument(RecordExport::json(r)).toJson(QJsonDocument::Compact)) +
                         QLatin1Char('\n');
        } else if (query.format == HistoryQuery::Format::Csv) {
            o.out = csv(records);
        } else {
            o.out = textTable(records);
        }
        // Listed in their place, and said on standard error too, so a script notices them.
        for (const JobRecord &r : records) {
            if (!r.unreadable)
                continue;
            o.err += t(MessageId::RecordUnreadable).arg(r.id) + QLatin1Char('\n');
            o.code = HistoryExit::DatabaseError;
        }
        break;
    }
    case HistoryQuery::Action::Show: {
        bool isNumber = false;
        // A query id that parses as a whole number is looked up by number, and anything else by
        // uuid. Example: "42" finds record 42, while a uuid string goes to findUuid.
        const qint64 id = query.id.toLongLong(&isNumber);
        const std::optional<JobRecord> r = isNumber ? store->find(id) : store->findUuid(query.id);
        if (!r) {
            o.err = (store->lastError().isEmpty()
                         ? t(MessageId::NoSuchRecord).arg(query.id)
                         : t(MessageId::RecordsUnreadable).arg(store->lastError())) +
                    QLatin1Char('\n');
            // Without a lastError the record simply does not exist, which is a usage error (2).
            // With one, the database failed (3).
            o.code = store->lastError().isEmpty() ? HistoryExit::Usage : HistoryExit::DatabaseError;
            return o;
        }
        // An unreadable record prints nothing on standard output, only its id on standard error,
        // with code 3.
        if (r->unreadable) {
            o.err = t(MessageId::RecordUnreadable).arg(r->id) + QLatin1Char('\n');
            o.code = HistoryExit::DatabaseError;
            return o;
        }
        o.out = query.format == HistoryQuery::Format::Json
                    ? QString::fromUtf8(
                          QJsonDocument(RecordExport::json(*r)).toJson(QJsonDocument::Compact)) +
                          QLatin1Char('\n')
                    : detail(*r);
        break;
    }
    case HistoryQuery::Action::Check: {
        // The records' chain is checked first, then the signatures' chain. A signature fault
        // replaces the code set by the records' check, so a broken chain (6) followed by a
        // signature database error ends as 3.
        const ChainCheck c = store->check();
        if (c.fault == ChainCheck::Fault::DatabaseError) {
            o.err = t(MessageId::RecordsUnreadable).arg(c.error) + QLatin1Char('\n');
            o.code = HistoryExit::DatabaseError;
        } else if (!c.ok()) {
            o.err = t(MessageId::RecordMismatch).arg(c.recordId).arg(c.uuid, faultText(c.fault)) +
                    QLatin1Char('\n');
            o.code = HistoryExit::ChainBroken;
        } else if (!query.quiet) {
            o.out = t(MessageId::ChainIntact).arg(c.checked) + QLatin1Char('\n');
        }
        // The signatures' own chain, and each one's record, whatever the records' check found.
        if (store->hasSignatures()) {
            // hasSignatures gates this second check, so a store without signatures reports only on
            // the records' chain.
            const SignatureCheck s = store->checkSignatures();
            if (!s.ok()) {
                o.err += SignatureText::fault(s) + QLatin1Char('\n');
                o.code = s.fault == SignatureCheck::Fault::DatabaseError
                             ? HistoryExit::DatabaseError
                             : HistoryExit::ChainBroken;
            } else if (!query.quiet) {
                o.out += t(SignatureMessageId::SignaturesIntact).arg(s.checked) + QLatin1Char('\n');
            }
        }
        break;
    }
    case HistoryQuery::Action::Sign:
    case HistoryQuery::Action::Push:
        break;
    }
    // Reached by list, show and check when they did not return early. The spool count is asked for
    // only when a server is configured, and any waiting records are named on standard error
    // without changing the code.
    if (const qint64 waiting = config.server ? keeper.spooled() : 0; waiting > 0)
        o.err += t(MessageId::RecordsWaiting).arg(waiting) + QLatin1Char('\n');
    return o;
}

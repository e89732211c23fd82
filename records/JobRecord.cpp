/*
 * Turns a job's session data into a typed audit record, stores it as text columns and reads it
 * back, and writes it as JSON both for hashing and for display. The lookup tables in the anonymous
 * namespace pair each verdict, outcome and operation with its stored letter or word, and serve
 * both directions. fromResult builds a Context from the engine's result, fromReport lays the
 * report's per-item judgement over withoutReport's base, and withoutReport alone covers jobs
 * stopped before their items. The column getters and setItemColumns are inverse text forms of the
 * items. canonicalContent feeds computeContentSha256, and chainSha256 joins that hash to the
 * previous record's hash.
 */
#include "records/JobRecord.h"

#include "platform/ContentHash.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// The number of items in every record and every column; item k lives at index k - 1 throughout
// this file.
constexpr int kItems = PointTable::kLastItem;

// One row feeds letter(), verdictWord() and verdictFrom(), so a verdict's letter and word cannot
// drift apart; verdictFrom returns the first row whose letter matches.
struct VerdictLetter {
    JobRecord::Verdict verdict;
    char letter;
    const char *word;
};
constexpr VerdictLetter kVerdicts[] = {
    {JobRecord::Verdict::NotAttempted, '-', "not-sent"},
    {JobRecord::Verdict::Done, 'D', "ok"},
    {JobRecord::Verdict::NoReply, 'N', "no-reply"},
    {JobRecord::Verdict::Refused, 'R', "refused"},
    {JobRecord::Verdict::BadData, 'B', "bad-data"},
    {JobRecord::Verdict::PortLost, 'L', "port-lost"},
    {JobRecord::Verdict::Unconfirmed, 'U', "unconfirmed"},
    {JobRecord::Verdict::Confirmed, 'C', "confirmed"},
    {JobRecord::Verdict::InvalidReply, 'I', "invalid-reply"},
};

// Rows are scanned in order by word() and outcomeFrom(); an outcome left out of the table gets an
// empty word and cannot be parsed back.
struct OutcomeWord {
    JobRecord::Outcome outcome;
    const char *word;
};
// The same words as the command line's JSON outcome.
constexpr OutcomeWord kOutcomes[] = {
    {JobRecord::Outcome::Ok, "ok"},
    {JobRecord::Outcome::Differences, "differences"},
    {JobRecord::Outcome::ItemsFailed, "items-failed"},
    {JobRecord::Outcome::Cancelled, "cancelled"},
    {JobRecord::Outcome::KeysInUse, "keys-in-use"},
    {JobRecord::Outcome::KeysDuringWrite, "keys-during-write"},
    {JobRecord::Outcome::WrongModel, "wrong-model"},
    {JobRecord::Outcome::NoConnection, "no-connection"},
    {JobRecord::Outcome::Ended, "ended"},
    {JobRecord::Outcome::Interrupted, "interrupted"},
};

// Scanned the same way by word(Operation) and operationFrom(); an operation missing here would be
// stored as an empty word.
struct OperationWord {
    JobRecord::Operation operation;
    const char *word;
};
constexpr OperationWord kOperations[] = {
    {JobRecord::Operation::Read, "read"},
    {JobRecord::Operation::Write, "write"},
    {JobRecord::Operation::Verify, "verify"},
    {JobRecord::Operation::Compare, "compare"},
};

// An empty optional becomes an empty field, so the field count stays kItems: values 12, -5, none,
// 7 give "12,-5,,7".
QString valueList(const std::array<std::optional<qint16>, kItems> &values)
{
    QStringList parts;
    for (const std::optional<qint16> &v : values)
        parts << (v ? QString::number(*v) : QString());
    return parts.join(QLatin1Char(','));
}

// Inverse of valueList: the text must split into exactly kItems fields, an empty field becomes an
// empty optional, and one bad field rejects the whole text.
std::optional<std::array<std::optional<qint16>, kItems>> parseValueList(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != kItems)
        return std::nullopt;
    std::array<std::optional<qint16>, kItems> values{};
    for (int i = 0; i < kItems; ++i) {
        if (parts.at(i).isEmpty())
            continue;
        bool ok = false;
        const int v = parts.at(i).toInt(&ok);
        // toInt accepts values beyond qint16, so the range is checked before narrowing; without it
        // the cast would silently wrap.
        if (!ok || v < -32768 || v > 32767)
            return std::nullopt;
        values.at(std::size_t(i)) = qint16(v);
    }
    return values;
}

}  // namespace

// A linear scan of kOperations; unlisted operations give an empty string.
QString JobRecord::word(Operation operation)
{
    for (const OperationWord &e : kOperations) {
        if (e.operation == operation)
            return QString::fromLatin1(e.word);
    }
    return {};
}

// A switch rather than a table: CommandLine, and any value outside the enum, fall through to
// "command-line".
QString JobRecord::word(Origin origin)
{
    switch (origin) {
    case Origin::Window:
        return QStringLiteral("window");
    case Origin::LineStation:
        return QStringLiteral("line-station");
    case Origin::CommandLine:
        break;
    }
    return QStringLiteral("command-line");
}

QString JobRecord::word(Outcome outcome)
{
    for (const OutcomeWord &e : kOutcomes) {
        if (e.outcome == outcome)
            return QString::fromLatin1(e.word);
    }
    return {};
}

// An unlisted verdict is written as '?', which verdictFrom does not accept, so setItemColumns
// would refuse a column holding it.
QChar JobRecord::letter(Verdict verdict)
{
    for (const VerdictLetter &e : kVerdicts) {
        if (e.verdict == verdict)
            return QLatin1Char(e.letter);
    }
    return QLatin1Char('?');
}

QString JobRecord::verdictWord(Verdict verdict)
{
    for (const VerdictLetter &e : kVerdicts) {
        if (e.verdict == verdict)
            return QString::fromLatin1(e.word);
    }
    return {};
}

std::optional<JobRecord::Operation> JobRecord::operationFrom(const QString &text)
{
    for (const OperationWord &e : kOperations) {
        if (text == QLatin1String(e.word))
            return e.operation;
    }
    return std::nullopt;
}

// Compares against word() itself, so the parsed text always matches what word(Origin) writes.
std::optional<JobRecord::Origin> JobRecord::originFrom(const QString &text)
{
    if (text == word(Origin::Window))
        return Origin::Window;
    if (text == word(Origin::CommandLine))
        return Origin::CommandLine;
    if (text == word(Origin::LineStation))
        return Origin::LineStation;
    return std::nullopt;
}

std::optional<JobRecord::Outcome> JobRecord::outcomeFrom(const QString &text)
{
    for (const OutcomeWord &e : kOutcomes) {
        if (text == QLatin1String(e.word))
            return e.outcome;
    }
    return std::nullopt;
}

std::optional<JobRecord::Verdict> JobRecord::verdictFrom(QChar c)
{
    for (const VerdictLetter &e : kVerdicts) {
        if (c == QLatin1Char(e.letter))
            return e.verdict;
    }
    return std::nullopt;
}

JobRecord::Verdict JobRecord::verdictOf(JobReport::Item item) { return JobReport::stepOf(item); }

// A fixed UTC format with milliseconds and a trailing Z; it is part of the hashed content, so
// changing it changes every record's content hash.
QString JobRecord::timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// On Unix the effective uid's account name is tried first, then the USER and USERNAME environment
// variables; the result can be empty when none is set.
QString JobRecord::currentUser()
{
#ifdef Q_OS_UNIX
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

// Walks the integer values from Ok to Interrupted, so it assumes the outcome enum is contiguous in
// that range.
QStringList JobRecord::outcomeWords()
{
    QStringList words;
    for (int o = int(JobOutcome::Ok); o <= int(JobOutcome::Interrupted); ++o)
        words << word(JobOutcome(o));
    return words;
}

JobRecord::Outcome JobRecord::outcomeOf(const JobReport &report,
                                        const std::optional<PointTable> &expected)
{
    return report.verdict(expected).outcome();
}

// Fills the record from the context alone: items get only their expected values, and the outcome
// is the one the caller passes.
JobRecord JobRecord::withoutReport(Outcome outcome, const Context &c)
{
    JobRecord r;
    // The engine's uuid is kept when given, so the record and the job share one identity;
    // otherwise a fresh uuid without braces is made.
    r.uuid = c.uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : c.uuid;
    // Milliseconds only, so the text stored and the time hashed are the same.
    const QDateTime now = c.time.isValid() ? c.time : QDateTime::currentDateTimeUtc();
    r.time = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
    r.computer = QSysInfo::machineHostName();
    r.osUser = currentUser();
    r.program = c.program;
    r.programVersion = c.programVersion;
    r.origin = c.origin;
    r.operation = c.operation;
    r.port = c.port;
    r.device = c.device;
    r.connected = c.connected;
    r.portError = c.portError;
    // A model code of 0 is treated as unknown and leaves modelCode empty, which canonicalContent
    // writes as null.
    if (c.modelCode != 0)
        r.modelCode = c.modelCode;
    r.station = c.station;
    r.tag = c.tag;
    r.note = c.note;
    r.outcome = outcome;
    r.fileName = c.fileName;
    // A file is hashed only when named; fromResult leaves fileBytes empty and so replaces this
    // hash afterwards.
    if (!c.fileName.isEmpty())
        r.fileSha256 = ContentHash::sha256Hex(c.fileBytes);
    r.fitWorstDeviation = c.fitWorstDeviation;
    r.corrects = c.corrects;
    // expected->value(k) is 1-based, hence the k - 1 index.
    for (int k = 1; k <= kItems; ++k) {
        Item &item = r.items.at(std::size_t(k - 1));
        if (c.expected)
            item.expected = c.expected->value(k);
    }
    // The as-found table is copied into a plain array; with no table asFound stays empty and
    // asFoundColumn gives an empty string.
    if (c.asFound) {
        std::array<qint16, kItems> found{};
        for (int k = 1; k <= kItems; ++k)
            found.at(std::size_t(k - 1)) = c.asFound->value(k);
        r.asFound = found;
    }
    return r;
}

// Maps the plan and the result onto a Context, then takes the file hash from the plan's source,
// because the context carries no file bytes to hash.
JobRecord JobRecord::fromResult(const JobResult &result, const QString &program,
                                const QString &programVersion)
{
    const JobPlan &plan = result.plan;
    Context c;
    c.operation = plan.kind;
    c.origin = plan.front;
    c.program = program;
    c.programVersion = programVersion;
    c.port = plan.port;
    c.device = result.device;
    c.connected = result.connected;
    c.portError = result.portError;
    c.modelCode = result.modelCode;
    c.station = result.station;
    c.tag = plan.tag;
    c.note = plan.note;
    c.expected = plan.expected();
    c.fileName = plan.source.fileName;
    c.fitWorstDeviation = plan.source.fitWorstDeviation;
    c.asFound = result.asFound();
    c.uuid = result.uuid;
    c.time = result.started;
    JobRecord r = fromReport(result.report, c);
    // Without this line a named file would be recorded with the hash of empty bytes computed in
    // withoutReport.
    r.fileSha256 = plan.source.fileName.isEmpty() ? QString() : plan.source.sha256;
    return r;
}

// Begins with Ok only as a placeholder: the verdict's outcome and item facts overwrite it and the
// expected values withoutReport set.
JobRecord JobRecord::fromReport(const JobReport &report, const Context &c)
{
    JobRecord r = withoutReport(Outcome::Ok, c);
    r.verified = report.verified;
    r.durationMs = report.duration.count();
    // The record keeps what the job core judged from the report, item by item.
    const JobVerdict verdict = report.verdict(c.expected);
    for (int k = 1; k <= kItems; ++k)
        r.items.at(std::size_t(k - 1)) = verdict.facts(k);
    r.outcome = verdict.outcome();
    return r;
}

QString JobRecord::expectedColumn() const
{
    std::array<std::optional<qint16>, kItems> v{};
    for (int i = 0; i < kItems; ++i)
        v.at(std::size_t(i)) = items.at(std::size_t(i)).expected;
    return valueList(v);
}

QString JobRecord::readColumn() const
{
    std::array<std::optional<qint16>, kItems> v{};
    for (int i = 0; i < kItems; ++i)
        v.at(std::size_t(i)) = items.at(std::size_t(i)).read;
    return valueList(v);
}

// One letter per item, so the string is always kItems characters long.
QString JobRecord::writeVerdictColumn() const
{
    QString s;
    for (const Item &item : items)
        s += letter(item.write);
    return s;
}

QString JobRecord::readVerdictColumn() const
{
    QString s;
    for (const Item &item : items)
        s += letter(item.readVerdict);
    return s;
}

// Codes are lowercase hex of the character's UTF-16 value; an item with neither code gives an
// empty field, keeping the count at kItems.
QString JobRecord::codeColumn() const
{
    // "34" for the write's (or a read's) code, "34/35" or "/35" with a read-back's code.
    const auto hex = [](QChar code) {
        return code.isNull() ? QString() : QString::number(code.unicode(), 16);
    };
    QStringList parts;
    for (const Item &item : items) {
        QString part = hex(item.code);
        if (!item.readBackCode.isNull())
            part += QLatin1Char('/') + hex(item.readBackCode);
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

QString JobRecord::asFoundColumn() const
{
    if (!asFound)
        return {};
    std::array<std::optional<qint16>, kItems> v{};
    for (int i = 0; i < kItems; ++i)
        v.at(std::size_t(i)) = asFound->at(std::size_t(i));
    return valueList(v);
}

// Items are assigned as they are parsed, so when this returns false, earlier items may already
// have been changed.
bool JobRecord::setItemColumns(const QString &expected, const QString &read,
                               const QString &writeVerdicts, const QString &readVerdicts,
                               const QString &codes, const QString &asFoundText)
{
    const auto e = parseValueList(expected);
    const auto r = parseValueList(read);
    const QStringList c = codes.split(QLatin1Char(','));
    // All counts are checked before any item is touched: both value lists, both verdict strings
    // and the code fields must have kItems entries.
    if (!e || !r || writeVerdicts.size() != kItems || readVerdicts.size() != kItems ||
        c.size() != kItems)
        return false;
    for (int i = 0; i < kItems; ++i) {
        Item &item = items.at(std::size_t(i));
        item.expected = e->at(std::size_t(i));
        item.read = r->at(std::size_t(i));
        const auto w = verdictFrom(writeVerdicts.at(i));
        const auto rv = verdictFrom(readVerdicts.at(i));
        if (!w || !rv)
            return false;
        item.write = *w;
        item.readVerdict = *rv;
        item.code = QChar();
        item.readBackCode = QChar();
        // "34/35" sets code and read-back code, "/35" only the read-back code; more than one slash
        // rejects the column.
        const QStringList pair = c.at(i).split(QLatin1Char('/'));
        if (pair.size() > 2)
            return false;
        for (int p = 0; p < pair.size(); ++p) {
            if (pair.at(p).isEmpty())
                continue;
            bool ok = false;
            const uint code = pair.at(p).toUInt(&ok, 16);
            // Zero is refused because a null QChar means "no code" and would not read back as the
            // same field; anything above 0xFFFF does not fit a QChar.
            if (!ok || code == 0 || code > 0xFFFF)
                return false;
            (p == 0 ? item.code : item.readBackCode) = QChar(char16_t(code));
        }
    }
    // Empty text means no as-found values; otherwise every one of the kItems entries must be
    // present.
    asFound.reset();
    if (!asFoundText.isEmpty()) {
        const auto f = parseValueList(asFoundText);
        if (!f)
            return false;
        std::array<qint16, kItems> found{};
        for (int i = 0; i < kItems; ++i) {
            if (!f->at(std::size_t(i)))
                return false;
            found.at(std::size_t(i)) = *f->at(std::size_t(i));
        }
        asFound = found;
    }
    return true;
}

// Derived from the job core's verdict rather than from the stored columns directly.
QList<int> JobRecord::differences() const { return verdict().itemsWith(ItemVerdict::Differs); }

QByteArray JobRecord::canonicalContent() const
{
    // QJsonObject keeps its keys sorted, so the bytes depend on the values only.
    QJsonObject o;
    // Absent optionals become JSON null, so a missing model code or deviation hashes differently
    // from a zero.
    const auto orNull = [](bool has, const QJsonValue &v) {
        return has ? v : QJsonValue(QJsonValue::Null);
    };
    o.insert(QStringLiteral("uuid"), uuid);
    o.insert(QStringLiteral("time"), timeText(time));
    o.insert(QStringLiteral("computer"), computer);
    o.insert(QStringLiteral("os_user"), osUser);
    o.insert(QStringLiteral("program"), program);
    o.insert(QStringLiteral("program_version"), programVersion);
    o.insert(QStringLiteral("origin"), word(origin));
    o.insert(QStringLiteral("operation"), word(operation));
    o.insert(QStringLiteral("port"), port);
    o.insert(QStringLiteral("device"), device);
    o.insert(QStringLiteral("connected"), connected);
    o.insert(QStringLiteral("port_error"), portError);
    o.insert(QStringLiteral("model_code"), orNull(modelCode.has_value(), modelCode.value_or(0)));
    o.insert(QStringLiteral("station"),
             orNull(station.has_value(), QString(station.value_or(QChar()))));
    o.insert(QStringLiteral("tag"), tag);
    o.insert(QStringLiteral("note"), note);
    o.insert(QStringLiteral("outcome"), word(outcome));
    o.insert(QStringLiteral("verified"), verified);
    o.insert(QStringLiteral("duration_ms"), durationMs);
    o.insert(QStringLiteral("file_name"), fileName);
    o.insert(QStringLiteral("file_sha256"), fileSha256);
    o.insert(QStringLiteral("fit_worst_deviation"),
             orNull(fitWorstDeviation.has_value(), fitWorstDeviation.value_or(0.0)));
    o.insert(QStringLiteral("corrects"), corrects);
    o.insert(QStringLiteral("item_expected"), expectedColumn());
    o.insert(QStringLiteral("item_read"), readColumn());
    o.insert(QStringLiteral("item_write_verdicts"), writeVerdictColumn());
    o.insert(QStringLiteral("item_read_verdicts"), readVerdictColumn());
    o.insert(QStringLiteral("item_codes"), codeColumn());
    o.insert(QStringLiteral("as_found"), asFoundColumn());
    // Compact output leaves no whitespace that could vary; adding or renaming any key above
    // changes every content hash.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString JobRecord::computeContentSha256() const
{
    return ContentHash::sha256Hex(canonicalContent());
}

// The two hex strings are joined as Latin-1 text and hashed, then the result is given as lowercase
// hex, the same form as its inputs.
QString JobRecord::chainSha256(const QString &prevSha256, const QString &contentSha256)
{
    return QString::fromLatin1(QCryptographicHash::hash((prevSha256 + contentSha256).toLatin1(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

QString JobRecord::genesisSha256() { return QString(64, QLatin1Char('0')); }

// Only a refusal that carries a code gets a suffix: Refused with code '3' gives "refused:3"; any
// other verdict gives its plain word.
QString JobRecord::stepWord(Verdict verdict, QChar code)
{
    return verdict == Verdict::Refused && !code.isNull()
               ? verdictWord(verdict) + QLatin1Char(':') + code
               : verdictWord(verdict);
}

// Rebuilds the judgement from stored fields on each call; itemVerdict, itemWord and differences
// each build it anew.
JobVerdict JobRecord::verdict() const
{
    return JobVerdict(operation == Operation::Write, verified, items, outcome);
}

// InvalidReply, and any value outside the enum, fall through to the invalid-reply word.
QString JobRecord::word(ItemVerdict verdict, QChar code)
{
    switch (verdict) {
    case ItemVerdict::Ok:
    // The word the records have always given it; the pass rule is the job core's, not the word's.
    case ItemVerdict::WrittenNotVerified:
        return QStringLiteral("ok");
    case ItemVerdict::NotReadBack:
        return QStringLiteral("not-read-back");
    case ItemVerdict::Differs:
        return QStringLiteral("differs");
    case ItemVerdict::NotSent:
        return verdictWord(Verdict::NotAttempted);
    case ItemVerdict::NoReply:
        return verdictWord(Verdict::NoReply);
    case ItemVerdict::Refused:
        return stepWord(Verdict::Refused, code);
    case ItemVerdict::BadData:
        return verdictWord(Verdict::BadData);
    case ItemVerdict::PortLost:
        return verdictWord(Verdict::PortLost);
    case ItemVerdict::Unconfirmed:
        return verdictWord(Verdict::Unconfirmed);
    case ItemVerdict::InvalidReply:
        break;
    }
    return verdictWord(Verdict::InvalidReply);
}

QString JobRecord::itemWord(int item) const
{
    const JobVerdict v = verdict();
    return word(v.item(item), v.code(item));
}

// k is 1-based. The write key holds null except for write jobs, and read_verdict is shown for
// reads or verified writes, using the read-back code for writes and the item's code otherwise.
QJsonObject JobRecord::itemJson(int k) const
{
    const Item &item = items.at(std::size_t(k - 1));
    const bool write = operation == Operation::Write;
    QJsonObject i;
    i.insert(QStringLiteral("item"), k);
    i.insert(QStringLiteral("name"), PointTable::itemName(k));
    i.insert(QStringLiteral("expected"),
             item.expected ? QJsonValue(int(*item.expected)) : QJsonValue());
    if (asFound)
        i.insert(QStringLiteral("as_found"), int(asFound->at(std::size_t(k - 1))));
    i.insert(QStringLiteral("read"), item.read ? QJsonValue(int(*item.read)) : QJsonValue());
    i.insert(QStringLiteral("write"), write ? stepWord(item.write, item.code) : QJsonValue());
    i.insert(QStringLiteral("read_verdict"),
             !write || verified
                 ? QJsonValue(stepWord(item.readVerdict, write ? item.readBackCode : item.code))
                 : QJsonValue());
    i.insert(QStringLiteral("verdict"), itemWord(k));
    if (!item.code.isNull())
        i.insert(QStringLiteral("code"), QString(item.code));
    if (!item.readBackCode.isNull())
        i.insert(QStringLiteral("read_back_code"), QString(item.readBackCode));
    return i;
}

// Starts from the parsed canonical content so the shown keys and values are exactly the hashed
// ones, then adds the id, the hashes, the database's metadata and the item objects.
QJsonObject JobRecord::toJson() const
{
    QJsonObject o = QJsonDocument::fromJson(canonicalContent()).object();
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("content_sha256"), contentSha256);
    o.insert(QStringLiteral("prev_sha256"), prevSha256);
    o.insert(QStringLiteral("sha256"), sha256);
    // What the database itself said when it stored the record: one key, outside the content.
    QJsonObject stored;
    if (insertedAt.isValid())
        stored.insert(QStringLiteral("inserted_at"), timeText(insertedAt));
    if (!serverUser.isEmpty())
        stored.insert(QStringLiteral("server_user"), serverUser);
    if (!clientAddress.isEmpty())
        stored.insert(QStringLiteral("client_addr"), clientAddress);
    if (!stored.isEmpty())
        o.insert(QStringLiteral("database"), stored);
    QJsonArray list;
    for (int k = 1; k <= kItems; ++k)
        list.append(itemJson(k));
    o.insert(QStringLiteral("items"), list);
    // Names the unit of every item value above, for readers of the JSON.
    o.insert(QStringLiteral("value_unit"), QStringLiteral("0.1 %"));
    return o;
}

/*
 * Turns a failure code from reading or writing a data file or a CSV table into a catalogue
 * message, filling its placeholders with the item, line or field the reader reported. The read and
 * write overloads unpack a result struct and hand its fields to dataFile or csv. Open and write
 * failures put the system's reason on its own line through withDetail, and oneLine folds such a
 * message back onto one line after the path for the command line.
 */
#include "texts/FileErrorText.h"

#include "platform/MessageCatalogue.h"

namespace {

QString t(MessageId id) { return MessageCatalogue::text(id); }

// The system's own words go on a line of their own under the text.
QString withDetail(MessageId id, const QString &detail)
{
    // An empty detail leaves the catalogue text alone, so no trailing newline is added.
    return detail.isEmpty() ? t(id) : t(id) + QLatin1Char('\n') + detail;
}

}  // namespace

QString FileErrorText::dataFile(DataFile::Failure failure, int item, const QString &field)
{
    switch (failure) {
    case DataFile::Failure::None:
        return {};
    case DataFile::Failure::CannotOpen:
        // For the open and write failures the field slot carries the system's reason, not a value.
        return withDetail(MessageId::FileCannotOpen, field);
    case DataFile::Failure::CannotWrite:
        return withDetail(MessageId::FileCannotWrite, field);
    case DataFile::Failure::TooShort:
        return t(MessageId::FileTooShort);
    case DataFile::Failure::OutOfRange:
        // Chained arg calls fill the lowest-numbered placeholder with the item, then the next with
        // the field.
        return t(MessageId::FileValueOutOfRange).arg(item).arg(field);
    case DataFile::Failure::NotANumber:
        return t(MessageId::FileValueNotNumber).arg(item).arg(field);
    case DataFile::Failure::TooLarge:
        // The limit shown is the reader's constant, not the size of the refused file.
        return t(MessageId::DataFileTooLarge).arg(DataFile::kMaxFileSize);
    }
    // Reached only when failure holds a value no case names; it gives empty text, like None.
    return {};
}

QString FileErrorText::read(const DataFile::ReadResult &result)
{
    return dataFile(result.failure, result.item, result.field);
}

QString FileErrorText::write(const DataFile::WriteResult &result)
{
    // A write has no item, so 0 takes its place; the result's detail fills the field slot, which
    // CannotOpen and CannotWrite show under their text.
    return dataFile(result.failure, 0, result.detail);
}

QString FileErrorText::csv(CsvTable::Failure failure, int line, int item, const QString &field)
{
    using F = CsvTable::Failure;
    switch (failure) {
    case F::None:
        return {};
    case F::CannotOpen:
        return withDetail(MessageId::FileCannotOpen, field);
    case F::CannotWrite:
        return withDetail(MessageId::FileCannotWrite, field);
    case F::TooLarge:
        return t(MessageId::CsvTooLarge).arg(CsvTable::kMaxFileSize);
    case F::OpenQuote:
        return t(MessageId::CsvOpenQuote).arg(line);
    case F::MissingItem:
        return t(MessageId::CsvMissingItem).arg(line);
    case F::NotAnItem:
        return t(MessageId::CsvNotAnItem).arg(line).arg(field);
    case F::RepeatedItem:
        return t(MessageId::CsvRepeatedItem).arg(line).arg(item);
    case F::MissingValue:
        return t(MessageId::CsvMissingValue).arg(line);
    case F::NotANumber:
        return t(MessageId::CsvNotANumber).arg(line).arg(field);
    case F::OutOfRange:
        return t(MessageId::CsvOutOfRange).arg(line).arg(field);
    case F::TooManyDecimals:
        return t(MessageId::CsvTooManyDecimals).arg(line).arg(field);
    case F::ItemAbsent:
        // ItemAbsent names the missing item but no line.
        return t(MessageId::CsvItemAbsent).arg(item);
    }
    return {};
}

QString FileErrorText::read(const CsvTable::ReadResult &result)
{
    return csv(result.failure, result.line, result.item, result.field);
}

QString FileErrorText::write(const CsvTable::WriteResult &result)
{
    // Writes report no line or item, so both are 0; the detail fills the field slot that the open
    // and write cases show.
    return csv(result.failure, 0, 0, result.detail);
}

QString FileErrorText::oneLine(const QString &path, const QString &reason)
{
    // The two-argument arg substitutes in one pass, so a '%' in the path is not re-filled.
    // Newlines become spaces, and trimmed drops the outer whitespace: an empty reason gives
    // "path:" rather than "path: ".
    return QStringLiteral("%1: %2")
        .arg(path, QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' ')))
        .trimmed();
}

/*
 * Collects the history's texts in one class. Each kMsg constant is an alias for a catalogue id.
 * The static functions turn those ids and a record's fields into the operator's language.
 * HistoryDialog, HistoryModel and CertificateVerdict get their words through this class, though
 * they also use some MessageId values directly.
 */
#pragma once

#include "platform/MessageId.h"
#include "records/JobRecord.h"

#include <QString>

// The record's words in the operator's language, and the catalogue ids of the history's texts.
class HistoryTexts {
public:
    // Menu entries.
    static constexpr MessageId kMsgHistoryMenu = MessageId::HistoryMenu;
    static constexpr MessageId kMsgTagMenu = MessageId::TagMenu;
    static constexpr MessageId kMsgAskTagMenu = MessageId::AskTagMenu;
    static constexpr MessageId kMsgAsFoundMenu = MessageId::AsFoundMenu;
    // Window titles.
    static constexpr MessageId kMsgHistoryTitle = MessageId::HistoryTitle;
    static constexpr MessageId kMsgTagTitle = MessageId::TagTitle;
    // Labels of the history dialog's filters and buttons.
    static constexpr MessageId kMsgSince = MessageId::HistorySince;
    static constexpr MessageId kMsgAll = MessageId::HistoryAll;
    static constexpr MessageId kMsgLoad = MessageId::LoadTheseValues;
    static constexpr MessageId kMsgCertificate = MessageId::CertificateButton;
    static constexpr MessageId kMsgPrint = MessageId::HistoryPrint;
    static constexpr MessageId kMsgClose = MessageId::HistoryClose;
    // Takes the record id as its argument, as loadSelected fills it.
    static constexpr MessageId kMsgStepLoadRecord = MessageId::StepLoadRecord;
    // Certificate headings and sentences; kMsgReadBackAll takes the number of items.
    static constexpr MessageId kMsgCertificateTitle = MessageId::CertificateTitle;
    static constexpr MessageId kMsgAsLeft = MessageId::AsLeftColumn;
    static constexpr MessageId kMsgWritten = MessageId::WrittenColumn;
    static constexpr MessageId kMsgDifference = MessageId::DifferenceColumn;
    static constexpr MessageId kMsgReadBackAll = MessageId::CertReadBackAll;
    static constexpr MessageId kMsgReadBackDiffer = MessageId::CertReadBackDiffer;
    static constexpr MessageId kMsgNotReadBack = MessageId::CertNotReadBack;
    static constexpr MessageId kMsgDevice = MessageId::DeviceField;
    // Takes the reason as its argument; the print path passes an empty one.
    static constexpr MessageId kMsgCertificateFailed = MessageId::CertificateFailed;
    static constexpr MessageId kMsgNoPrinter = MessageId::CertNoPrinter;
    static constexpr MessageId kMsgNothingToLoad = MessageId::NothingToLoad;
    // Status line texts: kMsgShown takes the row count, and kMsgShownOne is used when exactly one
    // row shows.
    static constexpr MessageId kMsgReading = MessageId::HistoryReading;
    static constexpr MessageId kMsgShown = MessageId::RecordsShown;
    static constexpr MessageId kMsgShownOne = MessageId::RecordShownOne;
    static constexpr MessageId kMsgPdfFilter = MessageId::PdfFilter;
    static constexpr MessageId kMsgNextTag = MessageId::NextTag;
    static constexpr MessageId kMsgVerify = MessageId::VerifyColumn;
    static constexpr MessageId kMsgCertificateUsage = MessageId::CertificateUsage;
    static constexpr MessageId kMsgPushed = MessageId::SpoolPushed;
    // Shared with the command line's history.
    static constexpr MessageId kMsgRecord = MessageId::RecordColumn;
    // Column headings; HistoryModel uses kMsgTime through kMsgOutcome in its column order.
    static constexpr MessageId kMsgTime = MessageId::TimeColumn;
    static constexpr MessageId kMsgOperation = MessageId::OperationColumn;
    static constexpr MessageId kMsgPort = MessageId::Port;
    static constexpr MessageId kMsgItem = MessageId::Item;
    static constexpr MessageId kMsgTag = MessageId::TagColumn;
    static constexpr MessageId kMsgModel = MessageId::ModelColumn;
    static constexpr MessageId kMsgOutcome = MessageId::OutcomeColumn;
    static constexpr MessageId kMsgComputer = MessageId::ComputerColumn;
    static constexpr MessageId kMsgUser = MessageId::UserColumn;
    static constexpr MessageId kMsgProgram = MessageId::ProgramColumn;
    static constexpr MessageId kMsgStation = MessageId::StationColumn;
    static constexpr MessageId kMsgNote = MessageId::NoteColumn;
    static constexpr MessageId kMsgFile = MessageId::FileField;
    static constexpr MessageId kMsgFitDeviation = MessageId::FitDeviationField;
    static constexpr MessageId kMsgHash = MessageId::HashField;
    static constexpr MessageId kMsgFileValue = MessageId::FileValueColumn;
    static constexpr MessageId kMsgAsFound = MessageId::AsFoundColumn;
    static constexpr MessageId kMsgConnection = MessageId::ConnectionField;
    static constexpr MessageId kMsgAsFoundNotRead = MessageId::AsFoundNotRead;
    static constexpr MessageId kMsgNoRecord = MessageId::NoSuchRecord;
    // Takes the model's error text.
    static constexpr MessageId kMsgCannotRead = MessageId::RecordsUnreadable;
    static constexpr MessageId kMsgSpooled = MessageId::RecordSpooled;
    static constexpr MessageId kMsgNotStored = MessageId::RecordNotStored;
    // The only text an unreadable record shows in the list, in its outcome column.
    static constexpr MessageId kMsgUnreadableWord = MessageId::UnreadableWord;
    // Takes the record id.
    static constexpr MessageId kMsgRecordUnreadable = MessageId::RecordUnreadable;

    // Passes the id on to the message catalogue.
    static QString text(MessageId id);
    // Uses VerdictText's wording for each outcome.
    static QString outcome(JobRecord::Outcome outcome);
    static QString operation(JobRecord::Operation operation);
    static QString origin(JobRecord::Origin origin);
    // "2026-12-13 08:15:02 UTC".
    static QString time(const QDateTime &utc);
    // What the written column is called for the record's operation.
    static QString writtenHeading(JobRecord::Operation operation);
};

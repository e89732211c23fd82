#pragma once

#include "records/JobRecord.h"

#include <QString>

// The record's words in the operator's language, and the catalogue ids of the history's texts.
class HistoryTexts {
public:
    static constexpr quint16 kMsgHistoryMenu = 1850;
    static constexpr quint16 kMsgTagMenu = 1851;
    static constexpr quint16 kMsgAskTagMenu = 1852;
    static constexpr quint16 kMsgAsFoundMenu = 1853;
    static constexpr quint16 kMsgHistoryTitle = 1854;
    static constexpr quint16 kMsgTagTitle = 1855;
    static constexpr quint16 kMsgSince = 1856;
    static constexpr quint16 kMsgAll = 1857;
    static constexpr quint16 kMsgLoad = 1858;
    static constexpr quint16 kMsgCertificate = 1859;
    static constexpr quint16 kMsgPrint = 1860;
    static constexpr quint16 kMsgClose = 1861;
    static constexpr quint16 kMsgStepLoadRecord = 1862;
    static constexpr quint16 kMsgCertificateTitle = 1863;
    static constexpr quint16 kMsgAsLeft = 1864;
    static constexpr quint16 kMsgWritten = 1865;
    static constexpr quint16 kMsgDifference = 1866;
    static constexpr quint16 kMsgReadBackAll = 1867;
    static constexpr quint16 kMsgReadBackDiffer = 1868;
    static constexpr quint16 kMsgNotReadBack = 1869;
    static constexpr quint16 kMsgDevice = 1870;
    static constexpr quint16 kMsgCertificateFailed = 1871;
    static constexpr quint16 kMsgNoPrinter = 1872;
    static constexpr quint16 kMsgNothingToLoad = 1873;
    static constexpr quint16 kMsgReading = 1874;
    static constexpr quint16 kMsgShown = 1875;
    static constexpr quint16 kMsgPdfFilter = 1889;
    static constexpr quint16 kMsgNextTag = 1890;
    static constexpr quint16 kMsgVerify = 1891;
    static constexpr quint16 kMsgCertificateUsage = 1892;
    static constexpr quint16 kMsgPushed = 1895;
    // Shared with the command line's history.
    static constexpr quint16 kMsgRecord = 1812;
    static constexpr quint16 kMsgTime = 1813;
    static constexpr quint16 kMsgOperation = 1814;
    static constexpr quint16 kMsgPort = 946;
    static constexpr quint16 kMsgItem = 926;
    static constexpr quint16 kMsgTag = 1816;
    static constexpr quint16 kMsgModel = 1817;
    static constexpr quint16 kMsgOutcome = 1818;
    static constexpr quint16 kMsgComputer = 1819;
    static constexpr quint16 kMsgUser = 1820;
    static constexpr quint16 kMsgProgram = 1821;
    static constexpr quint16 kMsgStation = 1823;
    static constexpr quint16 kMsgNote = 1824;
    static constexpr quint16 kMsgFile = 1825;
    static constexpr quint16 kMsgFitDeviation = 1826;
    static constexpr quint16 kMsgHash = 1828;
    static constexpr quint16 kMsgFileValue = 1830;
    static constexpr quint16 kMsgAsFound = 1834;
    static constexpr quint16 kMsgConnection = 1835;
    static constexpr quint16 kMsgAsFoundNotRead = 1837;
    static constexpr quint16 kMsgNoRecord = 1810;
    static constexpr quint16 kMsgCannotRead = 1808;
    static constexpr quint16 kMsgSpooled = 1800;
    static constexpr quint16 kMsgNotStored = 1801;

    static QString text(quint16 id);
    static QString outcome(JobRecord::Outcome outcome);
    static QString operation(JobRecord::Operation operation);
    static QString origin(JobRecord::Origin origin);
    // "2026-12-13 08:15:02 UTC".
    static QString time(const QDateTime &utc);
    // What the written column is called for the record's operation.
    static QString writtenHeading(JobRecord::Operation operation);
};

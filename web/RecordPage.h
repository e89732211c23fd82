#pragma once

#include "records/JobRecord.h"
#include "web/RecordSource.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"
#include "web/WebText.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One record as `history show` shows it: the job's fields, who performed it and who stored it,
// its hashes, the 50 items as found, written and as left side by side with each item's verdict
// in the job core's words; its graph as SVG and its certificate as PDF, both drawn by the
// window's own code.
class RecordPage {
public:
    enum class Part { Page, Graph, Certificate };

    // idText: the path's number, not yet trusted.
    // signing: the signing form is shown under the record.
    static WebResponse answer(const WebRequest &request, const QByteArray &idText, Part part,
                              RecordSource &source, WebText::Language language,
                              bool signing = false);
    // The record's number from the path: 1 to 2^53, digits only; nothing otherwise.
    static std::optional<qint64> parseId(const QByteArray &text);
    // signing: the record's signatures are listed (none yet) even before the first.
    static QString body(const JobRecord &record, WebText::Language language, bool signing = false);
    static QByteArray graphSvg(const JobRecord &record);
    static std::optional<QByteArray> certificatePdf(const JobRecord &record, QString *error);
};

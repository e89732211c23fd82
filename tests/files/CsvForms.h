#pragma once

#include <QByteArray>
#include <QList>

// Rewrites a CSV file the console wrote into the forms spreadsheets save: other separators,
// decimal commas, quoted fields, LF or CRLF line ends, a byte-order mark.
namespace CsvForms {
struct Form {
    char separator = ',';
    bool decimalComma = false;
    bool quoted = false;
    QByteArray lineEnd = "\r\n";
    bool byteOrderMark = false;
};

inline QByteArray rewrite(const QByteArray &consoleCsv, const Form &form)
{
    QByteArray out = form.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const QList<QByteArray> lines = consoleCsv.trimmed().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        QList<QByteArray> fields = line.split(',');
        for (QByteArray &field : fields) {
            if (form.decimalComma)
                field.replace('.', ',');
            if (form.quoted)
                field = '"' + field + '"';
        }
        out += fields.join(form.separator) + form.lineEnd;
    }
    return out;
}
}  // namespace CsvForms

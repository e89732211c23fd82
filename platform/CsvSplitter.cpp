#include "platform/CsvSplitter.h"

#include <csv.h>

namespace {

// What libcsv's callbacks fill while the bytes are fed to it one line at a time.
struct Collector {
    int line = 0;         // the line being fed
    int lastEndLine = 0;  // the line on which the last record ended
    CsvSplitter::Record current;
    QList<CsvSplitter::Record> records;
};

void onField(void *data, size_t length, void *context)
{
    auto *collector = static_cast<Collector *>(context);
    if (collector->current.fields.isEmpty())
        collector->current.line = collector->line;
    collector->current.fields << QByteArray(static_cast<const char *>(data), qsizetype(length));
}

void onRecordEnd(int, void *context)
{
    auto *collector = static_cast<Collector *>(context);
    collector->records << collector->current;
    collector->current = CsvSplitter::Record();
    collector->lastEndLine = collector->line;
}

}  // namespace

CsvSplitter::Result CsvSplitter::split(const QByteArray &bytes, char separator, qsizetype start,
                                       int firstLine)
{
    Result result;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return result;
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    Collector collector;
    collector.line = firstLine - 1;
    collector.lastEndLine = firstLine - 1;
    // By line number; the lines before the first count as written.
    QList<bool> blank(firstLine, false);
    bool sound = true;
    while (sound && start < bytes.size()) {
        ++collector.line;
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        blank << bytes.mid(start, end - start).trimmed().isEmpty();
        const size_t length = size_t(end - start);
        sound = csv_parse(&parser, bytes.constData() + start, length, onField, onRecordEnd,
                          &collector) == length;
        start = end;
    }
    result.badLine = collector.line;
    if (sound && csv_fini(&parser, onField, onRecordEnd, &collector) != 0) {
        // A quote left open runs to the end: name the line where its record begins.
        sound = false;
        result.badLine = collector.lastEndLine + 1;
        while (result.badLine < blank.size() - 1 && blank.at(result.badLine))
            ++result.badLine;
        if (!collector.current.fields.isEmpty())
            result.badLine = collector.current.line;
    }
    csv_free(&parser);
    result.ok = sound;
    result.records = collector.records;
    return result;
}

#pragma once

#include "session/JobReport.h"

#include <QList>
#include <QString>
#include <QStringList>

// The report of a bulk job in the user's language, made once for the window and the command
// line: the window puts each entry on a line of its own, the command line each part on one line.
class ReportText {
public:
    // A line lists at most this many entries on the command line; the rest are counted.
    static constexpr int kMaxListed = 8;

    enum class Kind {
        Cancelled,      // the operator stopped the job
        Count,          // how many values were read or written
        Group,          // one group of items with its spans
        NotReadKept,    // values not read keep their old value, marked in the table
        ReadBackCount,  // how far a read-back that did not end got
    };

    struct Part {
        Kind kind = Kind::Count;
        QString heading;        // the part's text; a group's heading, empty for a group without
        QStringList entries;    // a group's spans: "X8 to Y25: communication port lost"
        QList<int> entrySizes;  // items in each entry
        JobReport::Group group = JobReport::Group::NotRead;  // Kind::Group only
    };

    // What a job did, in the order told: cancelled, the count, each group, the read-back count.
    static QList<Part> parts(const JobReport &report);
    // "48 of 50 values were confirmed written to LNZP."
    static QString doneCount(const JobReport &report);
    // The window's form: each heading on a line, each entry indented under it.
    static QString windowText(const QList<Part> &parts);
    // The command line's form of one part: heading, then at most kMaxListed entries.
    static QString line(const Part &part);
    // The first kMaxListed entries joined, then "and N more items" for the others.
    static QString capped(const QStringList &entries, const QList<int> &sizes,
                          const QString &separator);
};

#pragma once

#include "model/PointTable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

// The console's point table as its views see it: the 50 values, which of them did not come
// from the converter in the last upload or differed from it when read back after a download,
// the name of the file they were loaded from, and a signal whenever any of it changes.
class PointTableModel : public QObject {
    Q_OBJECT
public:
    using UploadValues = std::array<std::optional<qint16>, PointTable::kSize>;

    enum class Mark { None, Unconfirmed, Differs };

    // Everything an undo gives back: the values, the marks and the file's name.
    struct State {
        PointTable table;
        std::array<Mark, PointTable::kSize> marks{};
        QString fileTitle;
        bool operator==(const State &other) const
        {
            return table == other.table && marks == other.marks && fileTitle == other.fileTitle;
        }
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    using QObject::QObject;

    const PointTable &table() const { return m_table; }
    qint16 value(int item) const { return m_table.value(item); }

    // One value typed by the operator; the item is no longer marked.
    void setValue(int item, qint16 value);
    // The whole table from a file (fileTitle its name, without the folder), or from elsewhere
    // (a record, zeroed: no name): no item is marked.
    void load(const PointTable &table, const QString &fileTitle = QString());
    // What an upload read: those items take their values and lose their mark; every other item
    // keeps its value and is marked, as it did not come from the converter. The table no longer
    // is a file's.
    void applyUpload(const UploadValues &values);
    // The name of the file the table was last loaded from; empty when it came from elsewhere.
    // Single values typed since keep it.
    const QString &fileTitle() const { return m_fileTitle; }
    void setFileTitle(const QString &fileTitle);

    // True when the item's value did not come from the converter in the last upload and was
    // not read, loaded or typed since.
    bool isUnconfirmed(int item) const { return mark(item) == Mark::Unconfirmed; }
    int unconfirmedCount() const;
    // Items whose value read back after a download was not the table's; cleared like the rest.
    void markDifferences(const QList<int> &items);
    Mark mark(int item) const { return m_marks.at(std::size_t(item)); }

    State state() const { return {m_table, m_marks, m_fileTitle}; }
    // Values and marks as they were; one change for the views.
    void restore(const State &state);

Q_SIGNALS:
    void changed();

private:
    PointTable m_table;
    std::array<Mark, PointTable::kSize> m_marks{};
    QString m_fileTitle;
};

#pragma once

#include "records/JobRecord.h"

#include <QWidget>
#include <optional>

class QLabel;
class QTableWidget;

// One record in detail: its header, then per item the value as found, written (or the file's)
// and as left side by side, X1 to X25 and Y1 to Y25, differences in colour.
class RecordDetailView : public QWidget {
    Q_OBJECT
public:
    enum Column { Item, AsFound, Written, AsLeft, ColumnCount };
    static const QColor kChanged;  // as left is not as found
    static const QColor kDiffers;  // as left is not as written

    explicit RecordDetailView(QWidget *parent = nullptr);

    void setRecord(const std::optional<JobRecord> &record);
    const std::optional<JobRecord> &record() const { return m_record; }
    QTableWidget *table() const { return m_table; }
    QLabel *header() const { return m_header; }

private:
    std::optional<JobRecord> m_record;
    QLabel *m_header = nullptr;
    QTableWidget *m_table = nullptr;
};

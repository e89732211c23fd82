#pragma once

#include "job/JobVerdict.h"
#include "model/PointTable.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

class QLabel;
class QTableWidget;

// The converter's values beside a file's, item by item, the rows the job core judged to differ
// highlighted; it only shows, nothing is written anywhere.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    using ReadValues = std::array<std::optional<qint16>, PointTable::kSize>;

    // verdict: the job's, against the file. notRead: the report's lines on the items not read
    // ("X9: no reply"), shown under the summary.
    CompareDialog(const QString &fileName, const PointTable &file, const ReadValues &converter,
                  const JobVerdict &verdict, const QStringList &notRead = {},
                  QWidget *parent = nullptr);

    // Items the verdict says differ: read, and not the file's value.
    const QList<int> &differences() const { return m_differences; }
    QTableWidget *table() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    static QColor differColor();

private:
    QList<int> m_differences;
    QTableWidget *m_table = nullptr;
    QLabel *m_summary = nullptr;
};

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The benchmark's figures: a table for people, then one JSON line with every figure for tools.
class BenchReport {
public:
    enum class Verdict { Met, Missed, NoGoal, NotMeasured, Failed };

    // measured and limit are shown as given; ratio is measured over the limit where one exists.
    void addRow(const QString &figure, const QString &measured, const QString &limit,
                std::optional<double> ratio, const QString &goal, Verdict verdict);
    void addNote(const QString &text);
    // A JSON value; null for a figure not measured in this mode.
    void set(const QString &key, const QJsonValue &value);

    QString table() const;
    QString jsonLine() const;
    int missedCount() const;
    int failedCount() const;

    static QString ms(double value, int decimals = 1);

private:
    struct Row {
        QString figure;
        QString measured;
        QString limit;
        std::optional<double> ratio;
        QString goal;
        Verdict verdict;
    };
    QList<Row> m_rows;
    QStringList m_notes;
    QJsonObject m_json;
};

#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringList>

// Figures of kurvix7-cli against simulators at 9600 baud: a read on eight ports at once against
// a read on one, and a verified write against the line time of its exchanges. Runs the tool as
// a child process, one run after the other, driven by the process's signals.
class CliBench : public QObject {
    Q_OBJECT
public:
    // Bytes on the line per exchange, request and reply (protocol: read 11 + 10, write 15 + 6).
    static constexpr int kReadExchangeBytes = 11 + 10;
    static constexpr int kWriteExchangeBytes = 15 + 6;
    static constexpr int kBitsPerByte = 10;
    static constexpr int kBaud = 9600;
    static constexpr double kShortWaitMs = 100.0;

    CliBench(const QString &cliPath, const QStringList &ports, const QString &dataFile, int repeats,
             QObject *parent = nullptr);

    void start();
    // Line time of a verified write: the probe, 50 writes and 50 reads, plus the short wait.
    static double writeVerifyLineMs();
    // Line time of a read: 50 reads plus the short wait.
    static double readLineMs();

Q_SIGNALS:
    void finished(int exitCode);

private:
    struct Run {
        QString label;
        QStringList arguments;
        qint64 wallMs = 0;
        int exitCode = -1;
        QList<QJsonObject> lines;
    };

    void startNext();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void report();
    QList<qint64> wall(const QString &label) const;
    // The session's job clock of every port line of the runs with this label.
    QList<qint64> jobMs(const QString &label, bool slowestPortOnly) const;
    static double median(QList<qint64> values);

    QString m_cliPath;
    QStringList m_ports;
    QList<Run> m_runs;
    int m_next = 0;
    QProcess m_process;
    QElapsedTimer m_clock;
    bool m_failed = false;
};

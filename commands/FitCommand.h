#pragma once

#include "fit/LinearizerFit.h"
#include "model/PointTable.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;
struct Services;

// The window's "fit from measured data" command: a CSV chosen and read, the fit run off the GUI
// thread behind a busy dialog, the result shown for the operator to apply or cancel.
class FitCommand : public QObject {
    Q_OBJECT
public:
    // Uses the prompter and file dialogs of services; nothing is owned. parent: the dialogs'.
    FitCommand(Services &services, QWidget *parent);
    ~FitCommand() override;

    // Asks for the CSV in folder first. finished() follows in every case, applied() before it
    // when the operator applies the fit. Ignored while a fit runs.
    void start(const QString &folder);
    bool running() const { return m_running; }

    // "CSV file (*.csv)" in the current language, then all files.
    static QString nameFilter();

Q_SIGNALS:
    // fileName: the CSV's name without its folder, for the window's file label; path and the
    // fit's worst deviation (%) and the SHA-256 of the bytes read, for the job record.
    // The CSV's path and the SHA-256 of the bytes the fit was made from.
    void applied(const PointTable &table, const QString &fileName, double worstDeviation,
                 const QString &path, const QString &sha256);
    void finished();

private:
    void onFitDone();
    void end();

    Services &m_services;
    QPointer<QWidget> m_parent;
    QFutureWatcher<LinearizerFit::Result> m_watcher;
    QProgressDialog *m_busy = nullptr;
    QVector<LinearizerFit::Sample> m_samples;
    QString m_fileName;
    QString m_path;
    QString m_sha256;
    bool m_running = false;
};

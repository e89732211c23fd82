#pragma once

#include "model/PointTable.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class ConverterSession;
class JobReport;
class WindowForJobs;
struct Services;

// Reads the converter and shows it beside a data file the operator chooses; nothing is written.
class CompareCommand {
public:
    // Uses the prompter, beeper and file dialogs of services; nothing is owned.
    CompareCommand(ConverterSession &session, WindowForJobs &window, Services &services);

    // mnuCompare: the file is read first, a bad one is refused before the converter is read.
    void start();
    // After the read: the compare window, unless the read did not get to the items.
    void showResult(const JobReport &report);
    // The last compare window, while it is open.
    QDialog *compareWindow() const { return m_compareWindow; }

private:
    ConverterSession &m_session;
    WindowForJobs &m_window;
    Services &m_services;
    // The file a compare reads the converter against, until the read ends.
    std::optional<std::pair<QString, PointTable>> m_compareFile;
    QPointer<QDialog> m_compareWindow;
};

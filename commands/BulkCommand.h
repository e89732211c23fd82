#pragma once

#include "session/ConverterSession.h"
#include "session/JobReport.h"

#include <QString>

class PointTable;
class PointTableModel;
class WindowForJobs;
struct Services;

// Upload, download and the download's read-back check: the operator's yes or no, the job
// started on the session, an upload's values put into the table, and the report at the end.
class BulkCommand {
public:
    // Uses the prompter, beeper and settings of services; nothing is owned.
    BulkCommand(ConverterSession &session, PointTableModel &points, WindowForJobs &window,
                Services &services);

    // mnuUpload / mnuDownload: asks first, then starts the job (ignored while the session works).
    void start(JobReport::Job job);

    // The Setting menu's check: downloads read every value back and compare.
    bool verifyAfterDownload() const;
    void setVerifyAfterDownload(bool verify);

    // What an upload read goes into the table; before anything else hears that the job ended.
    void applyUpload(const JobReport &report);
    // After a job that ended: what did not succeed, and the values a verified download found
    // different (marked in the table too).
    void showReport(const JobReport &report);
    // A download asked for the values as found first and did not get them: nothing was written.
    void showAsFoundNotRead(const JobReport &asFoundRead);
    // The session would not start a job: wrong model, or no converter on the port.
    void showRefusal(ConverterSession::Refusal why);

    // The device tried and the system's reason, when the port did not open.
    static QString portDetail(const ConverterSession &session);

private:
    ConverterSession &m_session;
    PointTableModel &m_points;
    WindowForJobs &m_window;
    Services &m_services;
};

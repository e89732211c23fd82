#pragma once

#include "model/PointTable.h"
#include "session/JobPlan.h"

#include <QString>

class QWidget;

// What the converter-job commands (upload, download, compare, closing) need from the main window.
class WindowForJobs {
public:
    virtual ~WindowForJobs() = default;

    // Cmd_UpDown(0), Cmd_File(0), Cmd_UpDown(1), Cmd_File(1), mnuFile, mnuSet: off while the
    // converter is talked to.
    virtual void setCommandSetEnabled(bool enabled) = 0;
    virtual void enableMnuFile() = 0;
    // Text_readmsg2, the notice that an exchange failed.
    virtual void setCommErrorVisible(bool visible) = 0;
    virtual void focusMainTab() = 0;
    // The port the operator chose; a job starts on the port chosen last.
    virtual QString PortText() const = 0;
    // The program's own folder; the data folder "Setdata" lies in it.
    virtual QString programFolder() const = 0;
    // Parent of the dialogs the commands open.
    virtual QWidget *dialogParent() = 0;
    // Before a download the operator confirmed (e.g. asking for the job's tag); false stops it.
    virtual bool beforeDownload() { return true; }
    // Runs the plan a command chose on the window's job engine, with the window's port, tag and
    // as-found setting.
    virtual void runJob(JobPlan plan) = 0;
};

#pragma once

class ConverterSession;
class JobEngine;
class WindowForJobs;
struct Services;

// Leaving the program: the closing question asked; on yes a running job ends with its report
// ("program ended", recorded like any other) and the session shuts down; on no it carries on.
class ClosingCommand {
public:
    // Uses the prompter and beeper of services; nothing is owned.
    ClosingCommand(JobEngine &engine, WindowForJobs &window, Services &services);

    // True when the operator ends the program; the session is shut down by then.
    bool confirmEnd();

private:
    JobEngine &m_engine;
    ConverterSession &m_session;
    WindowForJobs &m_window;
    Services &m_services;
};

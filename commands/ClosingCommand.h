#pragma once

class ConverterSession;
class WindowForJobs;
struct Services;

// Leaving the program: AskClose asked, the session shut down on yes, carried on on no.
class ClosingCommand {
public:
    // Uses the prompter and beeper of services; nothing is owned.
    ClosingCommand(ConverterSession &session, WindowForJobs &window, Services &services);

    // True when the operator ends the program; the session is shut down by then.
    bool confirmEnd();

private:
    ConverterSession &m_session;
    WindowForJobs &m_window;
    Services &m_services;
};

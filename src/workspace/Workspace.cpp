#include "workspace/Workspace.h"

#include <cstdio>

Workspace::Workspace() : m_journal(std::make_unique<Journal::Store>()) {
    log.setDayLog(&dayLog);
    rights.setDayLog(&dayLog);
}

void Workspace::setPorts(EventPump* pump, Progress* progress, Dialogs* dialogs,
                         WindowControl* window) {
    // A null port selects the built-in null object, so the accessors can dereference without a
    // check.
    m_pump = pump ? pump : &m_nullPump;
    m_progress = progress ? progress : &m_nullProgress;
    m_dialogs = dialogs ? dialogs : &m_nullDialogs;
    m_window = window ? window : &m_nullWindow;
}

void Workspace::closeMainWindow() {
    if (m_closeRequested)
        return;
    // Set before the call, so a request made while the window closes returns at once.
    m_closeRequested = true;
    m_window->closeMainWindow();
}

void Workspace::saveLog(const QString& dt) {
    const OperationLog::SaveResult r = OperationLog::Log(log, dt);
    if (!r.ok) {
        state.LogNotWritten = true; // an unattended run then ends with its own code
        reportFailure(r.error);
    }
}

void Workspace::reportFailure(const QString& message) {
    std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
    if (!state.AutoMode)
        m_dialogs->showError(message);
}

RunScope::RunScope(Workspace& ws) : m_ws(ws) {
    if (ws.m_runActive)
        return;
    m_entered = true;
    ws.m_runActive = true;
    ws.window().refreshFromCore();
}

RunScope::~RunScope() {
    // A scope that was refused must leave the flag to the one holding it.
    if (!m_entered)
        return;
    m_ws.m_runActive = false;
    m_ws.window().refreshFromCore();
}

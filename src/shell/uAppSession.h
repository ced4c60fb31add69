#pragma once

// The session of the windows. The main window owns the session of the run and installs it here
// while it exists; windows read the business date, the operator and the library's parameters
// from it and hand it to the rules they call. Without a main window (tools, tests of single
// windows) a session of the process stands in. Rules never reach it: they take the session, or
// the value they need, as an argument.

#include "uSession.h"

TSession& AppSession();
// Installs `session` (not owned) as the windows' session; nullptr returns to the stand-in.
void InstallAppSession(TSession* session);
// The session's business date; before one is confirmed (a window opened on its own), the
// computer's date.
QDate AppBusinessDay();

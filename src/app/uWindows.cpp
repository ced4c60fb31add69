#include "uWindows.h"

#include "uMain.h"

void RegisterWindows(TFrmMain& main)
{
    // The main window's own entries (exit, change of operator, help, shortcut and about boxes,
    // screen lock) register themselves. The working windows follow here, one line each.
    (void)main;
}

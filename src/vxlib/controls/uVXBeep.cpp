/*
 * Bumps one global counter, then sounds the system beep.
 */
#include "uVXBeep.h"

#include <QApplication>

namespace {
int g_beeps = 0;
}

void VXBeep()
{
    ++g_beeps;
    QApplication::beep();
}

int VXBeepCount()
{
    return g_beeps;
}

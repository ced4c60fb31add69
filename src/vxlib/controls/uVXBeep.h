#pragma once

// The one beep of the library's controls (a refused character, a search that found nothing).
// It counts, so tests can tell that a control beeped.

void VXBeep();
// Beeps since the program started.
int VXBeepCount();

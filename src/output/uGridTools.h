#pragma once

// Puts the output library's tools into the grids' tool table (VXTools): the Word writer, the
// export dialog, the column settings dialog and the date picker. Called once at start-up.
void InstallGridTools();

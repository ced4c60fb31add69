#pragma once

// The one place that tells the main window which working windows exist: each entry of the main
// window stays disabled until an opener is registered for it here.

class TFrmMain;

// Registers the openers of every working window built so far. A new window adds one line, for
// an MDI child
//     main.RegisterMdiChild<TFrmBookData>(QStringLiteral("NBookSet"));
// and for anything else (a modal dialog, a query with its condition dialog)
//     main.RegisterOpener(QStringLiteral("NParameter"), [] { ... });
// The overdue lists opened at start-up register as "BookExceedList" and "MagzExceedList"; the
// backup offer and compaction on exit go to main.SetExitMaintenance.
void RegisterWindows(TFrmMain& main);

#pragma once

// The start of a run: the splash window TFrmStartup, and the start of the working day that the
// main window runs on its first show (login, business date, operator, library parameters).

#include "uSession.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

class QLabel;
class TDMData;

class TFrmStartup : public QWidget {
    Q_OBJECT
public:
    explicit TFrmStartup(QWidget* parent = nullptr);

    // Shows the window centred on the desktop, lets it paint, holds the start for `ms`
    // milliseconds (user input waits) and hides it again.
    void ShowFor(int ms);

    QLabel* Image1;
};

// Qt's own texts in Chinese: the buttons and labels of the file dialogs, the input boxes and the
// other standard dialogs, from qtbase_zh_CN.qm in `folder` (Qt's translations folder when
// empty, where Debian's qt6-translations-l10n puts it). Installed on the application whatever
// the system's language; a second call replaces the first. False when the file is missing or
// unreadable: Qt's texts then stay in English and the program runs on.
bool InstallQtTranslations(const QString& folder = {});

// How long the splash window holds the start: 2000 ms, unless the environment variable
// ZERDO_SPLASH_MS gives another number of milliseconds (0 or more).
int SplashDuration();

// Opens the database of the run (TDMData::DataModuleCreate over the settings in programFolder):
// a warning about the settings file (a password others have access to) is shown first, then why
// the database cannot be opened. While a library of an earlier version is upgraded, the progress
// box (TFrmShowProcMess) says so with a bar that moves on a step at a time. False when the run
// cannot go on.
bool OpenRunDatabase(TDMData& dm, const QString& programFolder);

// The picture of the splash window and the program's icon.
QPixmap StartupPicture();
QIcon AppIcon();

// The first show of the main window: the login (Cancel ends the program at once), the business
// date, the operator's name and the library parameters into the main window's session, and the
// library name as the window's caption. False when the run cannot go on; the program is then
// ending.
bool RunStartOfDay(QWidget* mainWindow, TSession* session);

#pragma once

// Where the file dialogs start. Each kind of file (exports, reports, photos, imports, backups)
// keeps the folder it was last picked from, so that the next dialog of that kind opens there;
// the first one opens in the user's documents folder, never in the folder the program happened
// to be started from.

#include "uMsgSeam.h"

// The folder a dialog of `request` starts in, the first existing one of: the folder of a
// proposed name that names one, the folder last used for the kind, the request's own folder,
// the user's documents folder, the home folder.
QString FileDialogFolder(const TFileRequest& request);
// Notes the folder of `file`, chosen in a dialog of `kind`, for the next dialog of that kind.
void RememberFileFolder(TFileKind kind, const QString& file);
// Keeps the folders across runs in the INI file `path` (section [Folders]): read now, written
// whenever a folder changes. An empty path keeps them for the session only and forgets them.
void KeepFileFoldersIn(const QString& path);
// The user's documents folder; the home folder when there is none.
QString DocumentsFolder();

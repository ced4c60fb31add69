#pragma once

// The one seam through which the program shows messages, asks questions, picks files and
// opens files or addresses. Windows never call QMessageBox or QFileDialog themselves; tests
// install a scripted seam that records every text and gives the answers.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

enum class TMsgIcon { None, Information, Warning, Error, Question };

enum TMsgButton : unsigned {
    mbNone = 0,
    mbOk = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};

struct TMsgBox {
    QString text;
    QString caption;
    TMsgIcon icon = TMsgIcon::None;
    unsigned buttons = mbOk;
    TMsgButton defaultButton = mbOk;   // what Enter answers
    TMsgButton escapeButton = mbNone;  // what Esc and the close box answer; none: the box decides
};

// What a file dialog is for. The dialogs of each kind start in the folder last used for it
// (see FileDialogFolder).
enum class TFileKind { Export, Report, Photo, Import, Backup };

struct TFileRequest {
    explicit TFileRequest(TFileKind fileKind) : kind(fileKind) {}

    TFileKind kind;
    QString caption;
    QString directory;     // where the dialog starts while no folder of its kind was used; empty:
                           // the user's documents folder
    QString filter;        // "Excel 文件 (*.xlsx);;所有文件 (*)"
    QString defaultSuffix;
    QString fileName;      // proposed name; with a folder, the dialog starts in that folder
    // A save dialog puts the filter the operator chose here (when set; a non-empty value on
    // entry is the filter the dialog starts with). A seam that cannot tell leaves it as it was.
    QString* selectedFilter = nullptr;
    // An open dialog takes only existing files; off, any name typed is given back and the
    // caller tells the operator what is wrong with it.
    bool mustExist = true;
};

class TMsgSeam {
public:
    virtual ~TMsgSeam() = default;
    // Shows a message box and returns the button that answered it.
    virtual TMsgButton message(const TMsgBox& box) = 0;
    // An input box; false when cancelled. *value holds the proposed text on entry.
    virtual bool inputText(const QString& caption, const QString& prompt, QString* value, bool masked) = 0;
    // File dialogs; empty when cancelled.
    virtual QString openFileName(const TFileRequest& request) = 0;
    virtual QString saveFileName(const TFileRequest& request) = 0;
    virtual QString directory(const QString& caption, const QString& start) = 0;
    // Opens a file, a help topic or an address with the system's handler.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a file the program has written with the desktop's program for it. `notOpened` runs
    // when no program took the file: at once, or later from the event loop when the desktop
    // tells only afterwards. By default, when openUrl fails.
    virtual void openFile(const QString& fileName, std::function<void()> notOpened);
};

// The seam in use: the one installed, else the default one (the widget seam once the program
// installed it, see InstallWidgetMsgSeam), else a console seam that writes each box to
// standard error and gives its default answer (tools, and tests that script no answers).
TMsgSeam& MsgSeam();
// Installs a seam (not owned); nullptr returns to the default one.
void SetMsgSeam(TMsgSeam* seam);
// The seam used when none is installed (not owned); nullptr returns to the console seam.
void SetDefaultMsgSeam(TMsgSeam* seam);

// Short forms over the seam.
TMsgButton MsgBox(const QString& text, const QString& caption, TMsgIcon icon, unsigned buttons,
                  TMsgButton defaultButton, TMsgButton escapeButton = mbNone);

// Opens a file the program has just written (an export) with the desktop's program for it.
// Where none opens it (a machine without an office program, or a desktop whose opener finds no
// program for it), says where the file was written, so that the operator can find it and open
// it elsewhere; a desktop that tells so only after its opener ran is answered then.
void OpenWrittenFile(const QString& fileName);

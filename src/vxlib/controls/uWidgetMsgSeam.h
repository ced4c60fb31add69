#pragma once

// The message seam of the running program: Qt's standard dialogs. The file dialogs start in the
// folder last used for their kind of file (FileDialogFolder) and note the folder picked. A file
// the program wrote is opened by the desktop's opener (xdg-open) where there is one, run by the
// seam itself with the file as its one argument, so that its exit status tells whether a program
// took the file (QDesktopServices reports only that the opener started).

#include "uMsgSeam.h"

// The seam over Qt's standard dialogs.
class TWidgetMsgSeam : public TMsgSeam {
public:
    TMsgButton message(const TMsgBox& box) override;
    bool inputText(const QString& caption, const QString& prompt, QString* value, bool masked) override;
    QString openFileName(const TFileRequest& request) override;
    QString saveFileName(const TFileRequest& request) override;
    QString directory(const QString& caption, const QString& start) override;
    bool openUrl(const QUrl& url) override;
    void openFile(const QString& fileName, std::function<void()> notOpened) override;

private:
    QString runFileDialog(const TFileRequest& request, int acceptMode);
};

// Makes the widget seam the default seam of the run (called once at start-up).
void InstallWidgetMsgSeam();

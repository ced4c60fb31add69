#include "uBaseD.h"
#include "uDMData.h"
#include "uFileFolders.h"
#include "uGridTools.h"
#include "uHelp.h"
#include "uMDIBaseData.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReportActions.h"
#include "uStartup.h"
#include "uVXSelect.h"
#include "uWindows.h"
#include "uWidgetMsgSeam.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    // Qt's own dialogs speak Chinese; without the translation they stay in English.
    InstallQtTranslations();
    InstallWidgetMsgSeam();
    // The folders the file dialogs last used, per kind of file, in the user's own settings.
    KeepFileFoldersIn(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("zerdo/folders.ini")));
    InstallHelpWindow();
    InstallListExcelExport();
    InstallListReports();
    InstallGridTools();
    InstallBillTools();
    QApplication::setApplicationName(kAppTitle);
    QApplication::setWindowIcon(AppIcon());
    QApplication::setFont(FormFont());

    TFrmStartup splash;
    splash.ShowFor(SplashDuration());

    SetupDateFormat();

    TDMData dm;
    DMData = &dm;
    if (!OpenRunDatabase(dm, QCoreApplication::applicationDirPath())) {
        DMData = nullptr;
        return 1;
    }

    int rc = 0;
    {
        // The main window starts the working day on its first show.
        TFrmMain main;
        RegisterWindows(main);
        main.resize(1024, 700);
        main.showMaximized();
        rc = app.exec();
    }
    DMData = nullptr;
    return rc;
}

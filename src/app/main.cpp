#include "uDMData.h"
#include "uPublic.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppTitle = kAppTitle;
    QApplication::setApplicationName(AppTitle);
    QApplication::setApplicationDisplayName(AppTitle);

    TDMData dm;
    DMData = &dm;
    if (!dm.DataModuleCreate(QCoreApplication::applicationDirPath()))
        return 1;

    QMainWindow main;
    main.setWindowTitle(AppTitle);
    main.resize(1024, 700);
    main.show();
    const int rc = app.exec();
    DMData = nullptr;
    return rc;
}

#include "uBaseD.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uStartup.h"

#include <QApplication>
#include <QMainWindow>
#include <QShowEvent>
#include <QTimer>

namespace {
// The main window until the real one exists: on its first show it starts the working day.
class TFrmMainShell : public QMainWindow {
protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (m_started)
            return;
        m_started = true;
        // Once the event loop runs, so that ending the program ends that loop.
        QTimer::singleShot(0, this, [this] { RunStartOfDay(this); });
    }

private:
    bool m_started = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppTitle = kAppTitle;
    QApplication::setApplicationName(AppTitle);
    QApplication::setWindowIcon(AppIcon());
    QApplication::setFont(FormFont());

    TFrmStartup splash;
    splash.ShowFor(SplashDuration());

    SetupDateFormat();

    TDMData dm;
    DMData = &dm;
    if (!dm.DataModuleCreate(QCoreApplication::applicationDirPath())) {
        DMData = nullptr;
        return 1;
    }

    TFrmMainShell main;
    main.setWindowTitle(AppTitle);
    ApplyFormLook(&main);
    main.resize(1024, 700);
    main.showMaximized();
    const int rc = app.exec();
    DMData = nullptr;
    return rc;
}

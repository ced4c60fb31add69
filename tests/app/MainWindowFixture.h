#pragma once

// The main window as the program shows it after the day has started: the administrator signed
// in on 2026-06-15, every window registered and the rights applied. Fixtures add their rows in
// seed(), which runs before the window is made.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uAppSession.h"
#include "uMain.h"
#include "uWindows.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

class MainWindowTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        if (HasFatalFailure())
            return;
        AppSession().operatorCode = QStringLiteral("Admin");
        AppSession().operatorName = QStringLiteral("系统管理员");
        AppSession().businessDate = QDate(2026, 6, 15);
        makeMain();
    }
    void TearDown() override
    {
        closeMain();
        StartDayTest::TearDown();
    }
    virtual void seed() {}

    // A fresh main window, as after signing in again: it takes over the session as it was.
    void makeMain()
    {
        const TSession signedIn = AppSession();
        main.reset();
        main = std::make_unique<TFrmMain>();
        main->Session() = signedIn;
        main->StartDayOnFirstShow = false;
        RegisterWindows(*main);
        main->ApplyUserRights();
        main->resize(1000, 700);
        ShowActive(*main);
    }
    void closeMain()
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TFrmMain> main;
};

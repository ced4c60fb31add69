// The working windows the main window opens: each registered entry opens its window once.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uMain.h"
#include "uWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
class MainWindowsTest : public StartDayTest {};
} // namespace

TEST_P(MainWindowsTest, DesksOpenOnceFromTheirKeys)
{
    TFrmMain main;
    main.StartDayOnFirstShow = false;
    RegisterWindows(main);
    OperatorCode = QStringLiteral("Admin");
    BusinessDate = QDate(2026, 6, 15);
    main.ApplyUserRights();
    main.resize(1000, 700);
    ShowActive(main);

    QTest::keyClick(&main, Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(&main, Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(&main, Qt::Key_F6, Qt::ControlModifier);
    const QList<QMdiSubWindow*> windows = main.findChild<QMdiArea*>()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(qobject_cast<TFrmBorrowBill*>(windows[0]->widget()), nullptr);
    EXPECT_NE(qobject_cast<TFrmBorrowBill1*>(windows[1]->widget()), nullptr);
    EXPECT_EQ(windows[1]->widget()->windowTitle(), QStringLiteral("借还期刊"));
    main.Entry(QStringLiteral("NBorrow"))->trigger();
    EXPECT_EQ(main.findChild<QMdiArea*>()->activeSubWindow(), windows[0]);
}

ZERDO_INSTANTIATE_ENGINES(MainWindowsTest);

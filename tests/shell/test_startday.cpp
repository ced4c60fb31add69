// The splash window and the start of the working day: the business date, the library parameters
// with the first-run row, the screen lock, and the sequence the main window runs on its first show.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uKeyPassword.h"
#include "uLogin.h"
#include "uStartup.h"
#include "uSysDate.h"
#include "uSysParams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// ---- Splash window ------------------------------------------------------------------------------

TEST(Splash, HoldsTheStartForTheSetTimeAndHides)
{
    struct Case {
        const char* env;
        int ms;
    };
    const Case cases[] = {{nullptr, 2000}, {"0", 0}, {"150", 150}, {" 40 ", 40}, {"-5", 2000}, {"soon", 2000}};
    for (const Case& c : cases) {
        if (c.env)
            qputenv("ZERDO_SPLASH_MS", c.env);
        else
            qunsetenv("ZERDO_SPLASH_MS");
        EXPECT_EQ(SplashDuration(), c.ms) << (c.env ? c.env : "(unset)");
    }
    qunsetenv("ZERDO_SPLASH_MS");

    TFrmStartup splash;
    bool shownWhileHolding = false;
    QTimer::singleShot(0, [&] { shownWhileHolding = splash.isVisible(); });
    splash.ShowFor(20);
    EXPECT_TRUE(shownWhileHolding);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// ---- Business date ----------------------------------------------------------------------------

namespace {
class BusinessDateTest : public ::testing::Test {
protected:
    void SetUp() override { SetComputerDate(QDate(2024, 2, 29)); }
    void TearDown() override { SetComputerDate({}); }
};
} // namespace

TEST_F(BusinessDateTest, ProposesTheComputerDateAndConfirmsTheShownDate)
{
    TFrmSysDate dlg;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("业务日期"));
    EXPECT_EQ(dlg.DTPDate->date(), QDate(2024, 2, 29));
    EXPECT_EQ(dlg.DTPDate->text(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(dlg.focusWidget(), dlg.DTPDate);
    QTest::keyClick(dlg.DTPDate, Qt::Key_Down);   // one step back in the current section
    QTest::keyClick(dlg.DTPDate, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1);
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ConfirmedDate, dlg.DTPDate->date());
    EXPECT_NE(dlg.ConfirmedDate, QDate(2024, 2, 29));
}

TEST_F(BusinessDateTest, TheCloseBoxConfirmsTheShownDateToo)
{
    TFrmSysDate dlg;
    ShowActive(dlg);
    dlg.DTPDate->setDate(QDate(2023, 12, 31));
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ConfirmedDate, QDate(2023, 12, 31));
}

TEST_F(BusinessDateTest, ConfirmBusinessDateShowsTheDialogModally)
{
    TModalScript script;
    script.then<TFrmSysDate>([](TFrmSysDate* dlg) { QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton); });
    EXPECT_EQ(ConfirmBusinessDate(), QDate(2024, 2, 29));
    EXPECT_FALSE(script.forcedClose());
}

// ---- Screen lock --------------------------------------------------------------------------------

namespace {
class ScreenLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPasswordCost(TPasswordCost::Minimal);
        session.operatorName = QStringLiteral("张三");
        session.loginPassword = HashPassword(QStringLiteral("Secret7"));
        SetTerminateAction([this] { ++terminated; });
    }
    void TearDown() override
    {
        SetTerminateAction({});
        SetPasswordCost(TPasswordCost::Interactive);
    }

    TSession session;
    TScriptedSeam seam;
    int terminated = 0;
};
} // namespace

TEST_F(ScreenLockTest, NamesTheOperatorAndOpensWithThePasswordInAnyCase)
{
    TFrmKeyPassword dlg(session);
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("本系统已被  [张三]  挂起"));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(dlg.EditPass->echoMode(), QLineEdit::Password);

    QTest::keyClicks(dlg.EditPass, QStringLiteral("secret"));
    QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("密码不对，请重新输入！")});
    EXPECT_EQ(seam.shown.value(0).caption, QStringLiteral("信息"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditPass->text(), QString());
    EXPECT_EQ(dlg.focusWidget(), dlg.EditPass);

    QTest::keyClicks(dlg.EditPass, QStringLiteral(" SECRET7 "));
    QTest::keyClick(dlg.EditPass, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.unlocked());
    EXPECT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(terminated, 0);
}

TEST_F(ScreenLockTest, NeitherEscNorTheCloseBoxNorAltF4LeavesIt)
{
    TFrmKeyPassword dlg(session);
    ShowActive(dlg);
    QTest::keyClick(dlg.EditPass, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.close());   // the close box and Alt+F4 ask the window to close
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.unlocked());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(ScreenLockTest, AnOperatorWithoutPasswordOpensWithAnEmptyBox)
{
    session.loginPassword.clear();
    TFrmKeyPassword dlg(session);
    ShowActive(dlg);
    QTest::keyClicks(dlg.EditPass, QStringLiteral("x"));
    QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.BtOK, Qt::LeftButton);   // the box was emptied
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.unlocked());
}

TEST_F(ScreenLockTest, ExitEndsTheProgramAtOnce)
{
    TModalScript script;
    script.then<TFrmKeyPassword>([](TFrmKeyPassword* dlg) { QTest::mouseClick(dlg->BtExit, Qt::LeftButton); });
    EXPECT_FALSE(LockSystem(session));
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(ScreenLockTest, LockSystemReturnsOnceUnlocked)
{
    TModalScript script;
    script.then<TFrmKeyPassword>([](TFrmKeyPassword* dlg) {
        dlg->EditPass->setText(QStringLiteral("secret7"));
        QTest::mouseClick(dlg->BtOK, Qt::LeftButton);
    });
    EXPECT_TRUE(LockSystem(session));
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(terminated, 0);
}

// ---- Library parameters -----------------------------------------------------------------------

namespace {
class ParametersTest : public StartDayTest {
protected:
    int rows() { return db().scalar(QStringLiteral("SELECT count(*) FROM AcctInfo")).toInt(); }
};
} // namespace

TEST_P(ParametersTest, TheFirstRunCreatesTheRowOfANewLibrary)
{
    ASSERT_EQ(rows(), 0);
    const TLibraryParams p = LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(p.corpName, QStringLiteral("鸿川图书馆管理系统"));
    EXPECT_EQ(p.bookFinePerDay, TMoney());
    EXPECT_EQ(p.magzFinePerDay, TMoney());
    EXPECT_FALSE(p.fineEnabled);
    EXPECT_TRUE(p.overdueWarning);
    EXPECT_TRUE(p.repeatBorrowWarning);
    EXPECT_EQ(p.newBookDays, 30);

    LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
}

TEST_P(ParametersTest, ReadsTheStoredRow)
{
    db().exec(QStringLiteral("INSERT INTO AcctInfo (CorpName, IfFine, IfExcced, Ifrepeat, PerFine, PerFine1, InDay) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {QStringLiteral("城东图书馆"), true, false, false, QVariant::fromValue(TMoney::fromUnits(1500)),
               QVariant::fromValue(TMoney::fromUnits(2)), 45});
    const TLibraryParams p = LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(p.corpName, QStringLiteral("城东图书馆"));
    EXPECT_EQ(p.bookFinePerDay, TMoney::fromUnits(1500));
    EXPECT_EQ(p.magzFinePerDay, TMoney::fromUnits(2));
    EXPECT_TRUE(p.fineEnabled);
    EXPECT_FALSE(p.overdueWarning);
    EXPECT_FALSE(p.repeatBorrowWarning);
    EXPECT_EQ(p.newBookDays, 45);
}

TEST_P(ParametersTest, TwoWorkstationsStartingAtOnceLeaveOneRow)
{
    auto other = testDb().openAnother();
    // Both find the table empty; the other one creates the row first and renames the library.
    TLibraryParams p;
    ASSERT_FALSE(ReadSystemParameters(db(), &p));
    ASSERT_FALSE(ReadSystemParameters(*other, &p));
    CreateSystemParameters(*other);
    other->exec(QStringLiteral("UPDATE AcctInfo SET CorpName = ?"), QVariantList{QStringLiteral("城西图书馆")});
    CreateSystemParameters(db());
    EXPECT_EQ(rows(), 1);
    ASSERT_TRUE(ReadSystemParameters(db(), &p));
    EXPECT_EQ(p.corpName, QStringLiteral("城西图书馆"));

    // The whole load on both, in either order, keeps the one row.
    LoadSystemParameters(*other);
    LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
}

ZERDO_INSTANTIATE_ENGINES(ParametersTest);

// ---- First show of the main window ------------------------------------------------------------

namespace {
using StartOfDayTest = StartDayTest;
} // namespace

TEST_P(StartOfDayTest, LoginDateOperatorAndParametersInThisOrder)
{
    SetComputerDate(QDate(2024, 5, 20));
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("鸿川图书馆管理系统"));
    TSession session;
    QStringList order;
    TModalScript script;
    script.then<TFrmLogin>([&](TFrmLogin* dlg) {
        order << dlg->windowTitle();
        dlg->CmbId->setCurrentIndex(dlg->CmbId->findText(QStringLiteral("Admin")));
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    });
    script.then<TFrmSysDate>([&](TFrmSysDate* dlg) {
        order << dlg->windowTitle();
        EXPECT_EQ(session.operatorCode, QStringLiteral("Admin"));
        EXPECT_EQ(session.params.corpName, QString());   // the parameters come after the date
        dlg->DTPDate->setDate(QDate(2024, 5, 21));
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(RunStartOfDay(&mainWindow, &session));
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(order, (QStringList{QStringLiteral("用户登陆"), QStringLiteral("业务日期")}));
    EXPECT_EQ(session.operatorCode, QStringLiteral("Admin"));
    EXPECT_EQ(session.operatorName, QStringLiteral("系统管理员"));
    EXPECT_EQ(session.loginPassword, QString());
    EXPECT_EQ(session.businessDate, QDate(2024, 5, 21));
    EXPECT_EQ(session.params.corpName, QStringLiteral("鸿川图书馆管理系统"));
    EXPECT_TRUE(session.params.overdueWarning);
    EXPECT_EQ(mainWindow.windowTitle(), session.params.corpName);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM AcctInfo")).toInt(), 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(StartOfDayTest, CancelAtTheLoginEndsTheProgramWithoutAQuestion)
{
    QWidget mainWindow;
    TSession session;
    TModalScript script;
    script.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::keyClick(dlg->CmbId, Qt::Key_Escape); });
    EXPECT_FALSE(RunStartOfDay(&mainWindow, &session));
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());   // no date dialog followed
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(session.operatorCode, QString());
    EXPECT_FALSE(session.businessDate.isValid());
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM AcctInfo")).toInt(), 0);
}

ZERDO_INSTANTIATE_ENGINES(StartOfDayTest);

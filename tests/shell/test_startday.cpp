// The splash window and the start of the working day: the business date, the library parameters
// with the first-run row, the screen lock, and the sequence the main window runs on its first show.

#include "GuiScript.h"
#include "LookShots.h"
#include "ProgressWatch.h"
#include "StartDayFixture.h"
#include "uKeyPassword.h"
#include "uLogin.h"
#include "uStartup.h"
#include "uSysDate.h"
#include "uSysParams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// ---- Splash window ------------------------------------------------------------------------------

// ---- The database of the run -------------------------------------------------------------------

// At start the operator is warned of a ConSQL.ini that holds the server's password while others
// can read it, before what keeps the database from opening.
TEST(RunDatabase, TheSettingsFileWarningIsShownBeforeTheConnectionsFailure)
{
    // The message expected whenever the open fails; the ini below points at port 1 of the local
    // host, and both passes expect OpenRunDatabase to fail there.
    const QString failed = QStringLiteral("连接失败,请重新设置数据连接！");
    // The same setup runs twice: with the group and other read bits set, the warning must come
    // before the failure message; with owner-only bits, the failure message is the only one.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "readable by others" : "its owner's only");
        // A fresh temporary folder per pass keeps the two passes from seeing each other's
        // ConSQL.ini.
        QTemporaryDir folder;
        const QString ini = QDir(folder.path()).filePath(QStringLiteral("ConSQL.ini"));
        {
            // The inner scope closes the QFile, so the bytes are written before the permissions
            // change and before OpenRunDatabase reads the file.
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Server]\r\nHost=127.0.0.1\r\nPort=1\r\nPassword=口令\r\n");
        }
        // Owner read and write is the base in both passes, the 600 mode the warning asks for; the
        // open pass adds group and other read, giving 644.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (open)
            permissions |= QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(ini, permissions));
        // The seam collects the messages the open raises: texts() gives their wording in order,
        // and shown gives their icons and captions.
        TScriptedSeam seam;
        TDMData dm;
        // OpenRunDatabase is given the folder that holds ConSQL.ini and reports the failed open by
        // returning false.
        EXPECT_FALSE(OpenRunDatabase(dm, folder.path()));
        // %1 appears twice, so the full ini path is named both as the file and in the chmod hint.
        const QString warning =
            QStringLiteral("设置文件 %1 中有数据库服务器的密码，而本人以外的用户也可以访问这个文件。"
                           "请将它的权限改为只有本人可读写（chmod 600 %1）。")
                .arg(ini);
        EXPECT_EQ(seam.texts(), open ? QStringList({warning, failed}) : QStringList({failed}));
        // ASSERT rather than EXPECT, so the indexing below never runs past the end of shown.
        ASSERT_EQ(seam.shown.size(), open ? 2 : 1);
        if (open) {
            EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Warning);
        }
        // In both passes the failure message comes last, so last() is the error.
        EXPECT_EQ(seam.shown.last().icon, TMsgIcon::Error);
    }
}

TEST(Splash, HoldsTheStartForTheSetTimeAndHides)
{
    struct Case {
        const char* env;
        int ms;
    };
    // An unset variable gives 2000; "0" gives 0; " 40 " gives 40, so spaces around the number are
    // dropped; "-5" and "soon" fall back to 2000, so negative and non-numeric values are not
    // taken.
    const Case cases[] = {{nullptr, 2000}, {"0", 0}, {"150", 150}, {" 40 ", 40}, {"-5", 2000}, {"soon", 2000}};
    for (const Case& c : cases) {
        if (c.env)
            qputenv("ZERDO_SPLASH_MS", c.env);
        else
            qunsetenv("ZERDO_SPLASH_MS");
        // The env text is streamed into the failure output to tell the cases apart.
        EXPECT_EQ(SplashDuration(), c.ms) << (c.env ? c.env : "(unset)");
    }
    // Unset again so that nothing after this reads a leftover value.
    qunsetenv("ZERDO_SPLASH_MS");

    TFrmStartup splash;
    bool shownWhileHolding = false;
    // A zero-delay timer fires only while events are processed. shownWhileHolding becomes true
    // only if ShowFor runs an event loop while the splash is visible.
    QTimer::singleShot(0, [&] { shownWhileHolding = splash.isVisible(); });
    // ShowFor holds for the given 20 ms and returns with the window hidden, which the next two
    // checks confirm.
    splash.ShowFor(20);
    EXPECT_TRUE(shownWhileHolding);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// ---- Business date ----------------------------------------------------------------------------

namespace {
class BusinessDateTest : public ::testing::Test {
protected:
    // The date the program takes as the computer's is pinned to 2024-02-29, a leap day, so some
    // cases below land on days other years or months lack; TearDown passes a null QDate.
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
    // Return on the picker moves the focus to BitBtn1 and leaves the dialog open; a second Return
    // is needed to confirm.
    QTest::keyClick(dlg.DTPDate, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1);
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ConfirmedDate, dlg.DTPDate->date());
    // Only a change from the pinned date is asserted, not the new value.
    EXPECT_NE(dlg.ConfirmedDate, QDate(2024, 2, 29));
}

namespace {
// Types into the box with the focus: "→", "←" and "⇥" press Right, Left and Tab, "⇤" Shift+Tab,
// anything else is typed as it is.
void typeKeys(QWidget* dialog, const QString& keys)
{
    for (const QChar ch : keys) {
        // The focus is read again for every character, because a key such as Tab can move it to
        // another widget.
        QWidget* box = dialog->focusWidget();
        if (ch == u'→')
            QTest::keyClick(box, Qt::Key_Right);
        else if (ch == u'←')
            QTest::keyClick(box, Qt::Key_Left);
        else if (ch == u'⇥')
            QTest::keyClick(box, Qt::Key_Tab);
        else if (ch == u'⇤')
            QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClicks(box, QString(ch));
    }
}
} // namespace

TEST_F(BusinessDateTest, DigitsTypedIntoYearMonthAndDaySetTheDate)
{
    // The picker shows 2024-02-29 with its year chosen.
    const struct {
        // Names the case in the failure trace.
        const char* what;
        // Keys in typeKeys' notation, typed from the year section onwards.
        QString keys;
        // The date the picker must show and ConfirmBusinessDate must return.
        QDate date;
    } cases[] = {
        {"every digit in one go", QStringLiteral("20260315"), QDate(2026, 3, 15)},
        {"with the separators", QStringLiteral("2026-03-15"), QDate(2026, 3, 15)},
        {"with slashes", QStringLiteral("2026/03/15"), QDate(2026, 3, 15)},
        {"month and day of one digit each", QStringLiteral("2025-3-9"), QDate(2025, 3, 9)},
        {"a month of one digit that could go on", QStringLiteral("2025-1-9"), QDate(2025, 1, 9)},
        {"moving on with Right", QStringLiteral("2026→03→15"), QDate(2026, 3, 15)},
        {"moving on with Tab", QStringLiteral("2026⇥03⇥15"), QDate(2026, 3, 15)},
        {"the day alone", QStringLiteral("→→15"), QDate(2024, 2, 15)},
        {"the month alone, then the day", QStringLiteral("→315"), QDate(2024, 3, 15)},
        {"back to the year from the day", QStringLiteral("→→15←←2023"), QDate(2023, 2, 15)},
        {"back with Shift+Tab", QStringLiteral("→→⇤4"), QDate(2024, 4, 29)},
        {"a day the new month has not", QStringLiteral("→4"), QDate(2024, 4, 29)},
        {"the year's last digits", QStringLiteral("26"), QDate(2026, 2, 28)},
        {"the year's last digits, then on", QStringLiteral("23-12-31"), QDate(2023, 12, 31)},
        {"the last day of a short month", QStringLiteral("20230228"), QDate(2023, 2, 28)},
    };
    // Worked examples: "26" on the chosen year gives 2026, and 2026 has no 29 February, so the day
    // becomes 28; "→4" moves to the month, giving 2024-04-29; "→→15←←2023" sets the day to 15 and
    // then the year, giving 2023-02-15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script per case; then<TFrmSysDate> runs its lambda on the TFrmSysDate that
        // ConfirmBusinessDate shows modally.
        TModalScript script;
        script.then<TFrmSysDate>([&](TFrmSysDate* dlg) {
            // Keys reach the box only once its window is the active one, as for an operator:
            // a busy machine may hand the activation over after the window shows.
            ASSERT_TRUE(MakeActive(dlg));
            // An ASSERT inside the lambda returns only from the lambda, so the checks after
            // ConfirmBusinessDate still run for this case.
            ASSERT_EQ(dlg->focusWidget(), dlg->DTPDate);
            ASSERT_TRUE(dlg->DTPDate->hasFocus());
            typeKeys(dlg, c.keys);
            // Every case uses the same file name.
            SaveLook(*dlg, QStringLiteral("sysdate-typed.png"));
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);   // to 确认
            ASSERT_EQ(dlg->focusWidget(), dlg->BitBtn1);
            // What the picker shows is what is confirmed.
            EXPECT_EQ(dlg->DTPDate->text(), c.date.toString(QStringLiteral("yyyy-MM-dd")));
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);   // confirms
        });
        // ConfirmBusinessDate returns only after the dialog closes, so this compares the date the
        // script confirmed.
        EXPECT_EQ(ConfirmBusinessDate(), c.date);
        EXPECT_TRUE(script.finished());
        // False means the dialog was closed by its own confirm key, not by the script.
        EXPECT_FALSE(script.forcedClose());
    }
}

TEST_F(BusinessDateTest, AClickChoosesTheFieldDigitsGoInto)
{
    TFrmSysDate dlg;
    ShowActive(dlg);
    // The QDateEdit's inner QLineEdit is where the clicks land and where the chosen section shows
    // as selected text.
    QLineEdit* text = dlg.DTPDate->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // A click into the month's digits, then a click into the day's: the point where the
    // text's cursor would stand after `before`.
    const auto at = [&](const QString& before) {
        for (int x = 0; x < text->width(); ++x)
            if (text->cursorPositionAt(QPoint(x, text->height() / 2)) == before.size())
                return QPoint(x, text->height() / 2);
        return QPoint();
    };
    QTest::mouseClick(text, Qt::LeftButton, {}, at(QStringLiteral("2024-0")));
    // Polled, because the section selection may follow the click only after later events.
    ASSERT_TRUE(WaitUntil([&] { return text->selectedText() == QStringLiteral("02"); })) << text->selectedText().toStdString();
    // "11" replaces the month, giving 2024-11-29; the next click, after "2024-11-2" (9
    // characters), lands inside the day's "29", and "7" gives 2024-11-07.
    typeKeys(&dlg, QStringLiteral("11"));
    QTest::mouseClick(text, Qt::LeftButton, {}, at(QStringLiteral("2024-11-2")));
    ASSERT_TRUE(WaitUntil([&] { return text->selectedText() == QStringLiteral("29"); })) << text->selectedText().toStdString();
    typeKeys(&dlg, QStringLiteral("7"));
    QTest::keyClick(dlg.DTPDate, Qt::Key_Return);
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);
    EXPECT_EQ(dlg.ConfirmedDate, QDate(2024, 11, 7));
}

TEST_F(BusinessDateTest, TheCloseBoxConfirmsTheShownDateToo)
{
    TFrmSysDate dlg;
    ShowActive(dlg);
    // close() stands for the close box, and the date shown at that moment becomes ConfirmedDate.
    dlg.DTPDate->setDate(QDate(2023, 12, 31));
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ConfirmedDate, QDate(2023, 12, 31));
}

TEST_F(BusinessDateTest, ConfirmBusinessDateShowsTheDialogModally)
{
    TModalScript script;
    // The date is left untouched, so the pinned computer date comes back.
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
        // HashPassword below runs under the minimal cost; TearDown sets Interactive back.
        SetPasswordCost(TPasswordCost::Minimal);
        session.operatorName = QStringLiteral("张三");
        session.loginPassword = HashPassword(QStringLiteral("Secret7"));
        // The counter shows whether the program's end was requested, while the test process itself
        // goes on.
        SetTerminateAction([this] { ++terminated; });
    }
    void TearDown() override
    {
        SetTerminateAction({});
        SetPasswordCost(TPasswordCost::Interactive);
    }

    // The operator name for the title and the hashed password the lock checks input against.
    TSession session;
    TScriptedSeam seam;
    int terminated = 0;
};
} // namespace

TEST_F(ScreenLockTest, NamesTheOperatorAndOpensWithThePasswordInAnyCase)
{
    TFrmKeyPassword dlg(session);
    ShowActive(dlg);
    // The operator's name sits in brackets with two spaces on each side.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("本系统已被  [张三]  挂起"));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(dlg.EditPass->echoMode(), QLineEdit::Password);

    // "secret" lacks the 7, so it is refused: one message, the box is emptied, and the focus is
    // back in it.
    QTest::keyClicks(dlg.EditPass, QStringLiteral("secret"));
    QTest::mouseClick(dlg.BtOK, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("密码不对，请重新输入！")});
    EXPECT_EQ(seam.shown.value(0).caption, QStringLiteral("信息"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditPass->text(), QString());
    EXPECT_EQ(dlg.focusWidget(), dlg.EditPass);

    // " SECRET7 " is accepted, so surrounding spaces are dropped and letter case is ignored before
    // the check.
    QTest::keyClicks(dlg.EditPass, QStringLiteral(" SECRET7 "));
    QTest::keyClick(dlg.EditPass, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.unlocked());
    // Still only the message from the wrong try; a successful unlock adds none.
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
    // close() returns false because the close is refused.
    EXPECT_FALSE(dlg.close());   // the close box and Alt+F4 ask the window to close
    EXPECT_TRUE(dlg.isVisible());
    // reject() is what Esc leads to in a QDialog, and it too leaves the lock open.
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.unlocked());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(ScreenLockTest, AnOperatorWithoutPasswordOpensWithAnEmptyBox)
{
    // With no stored password, "x" is refused and empties the box; the second click, on the empty
    // box, unlocks.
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
    // Exit makes LockSystem return false and requests the program's end once, without a message.
    EXPECT_FALSE(LockSystem(session));
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(ScreenLockTest, LockSystemReturnsOnceUnlocked)
{
    TModalScript script;
    script.then<TFrmKeyPassword>([](TFrmKeyPassword* dlg) {
        // The lower-case password opens the lock as well.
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
    // Counts the rows of AcctInfo; these tests expect 0 before the first load and 1 after it.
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

    // A second load finds the row and adds none.
    LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
}

TEST_P(ParametersTest, ReadsTheStoredRow)
{
    // The checks below map the columns to fields: IfFine to fineEnabled, IfExcced to
    // overdueWarning, Ifrepeat to repeatBorrowWarning, PerFine to bookFinePerDay, PerFine1 to
    // magzFinePerDay, and InDay to newBookDays.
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
    // A second connection to the same database stands for the other workstation.
    auto other = testDb().openAnother();
    // Both find the table empty; the other one creates the row first and renames the library.
    TLibraryParams p;
    // ReadSystemParameters returns false while the table is empty.
    ASSERT_FALSE(ReadSystemParameters(db(), &p));
    ASSERT_FALSE(ReadSystemParameters(*other, &p));
    CreateSystemParameters(*other);
    other->exec(QStringLiteral("UPDATE AcctInfo SET CorpName = ?"), QVariantList{QStringLiteral("城西图书馆")});
    // The late create leaves the other connection's row as it is: the count stays 1 and the
    // renamed CorpName survives.
    CreateSystemParameters(db());
    EXPECT_EQ(rows(), 1);
    ASSERT_TRUE(ReadSystemParameters(db(), &p));
    EXPECT_EQ(p.corpName, QStringLiteral("城西图书馆"));

    // The whole load on both, in either order, keeps the one row.
    LoadSystemParameters(*other);
    LoadSystemParameters(db());
    EXPECT_EQ(rows(), 1);
}

// engine() tells each instantiated run which database engine it uses.
ZERDO_INSTANTIATE_ENGINES(ParametersTest);

// ---- The upgrade of an earlier library at start ---------------------------------------------------

namespace {
using StartUpgradeTest = DbTest;
} // namespace

// What a librarian met: a large library of an earlier version opened with nothing on the screen
// for a minute and more while it was upgraded. The progress box says the library is being
// upgraded, and its bar moves on a step at a time (the copy of a local file, then each version),
// to the end; then it is gone and the run goes on with the upgraded library.
TEST_P(StartUpgradeTest, AnEarlierLibraryIsUpgradedUnderTheProgressBoxAStepAtATime)
{
    // Version 10 marks the library as earlier; only steps with a higher version are expected to
    // run.
    constexpr int earlier = 10;
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {earlier});
    QTemporaryDir folder;
    QByteArray settings = "[Server]\r\n";
    // On SQLite the library is copied into Data/zerdo.dat and the ini holds only [Server]; other
    // engines get their connection values written into the ini.
    if (engine() == TDbEngine::SQLite) {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
        db().exec(QStringLiteral("VACUUM INTO ?"), {QDir(folder.path()).filePath(QStringLiteral("Data/zerdo.dat"))});
    } else {
        const TDbParams& p = testDb().params();
        settings += QStringLiteral("Host=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=%5\r\n")
                        .arg(p.host)
                        .arg(p.port)
                        .arg(p.database, p.user, p.password)
                        .toUtf8();
    }
    {
        QFile ini(QDir(folder.path()).filePath(QStringLiteral("ConSQL.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    TScriptedSeam seam;
    TProgressWatch watch;
    TDMData dm;
    ASSERT_TRUE(OpenRunDatabase(dm, folder.path())) << seam.texts().join(u'|').toStdString();
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(TSchema::InstalledVersion(dm.ADOConnection1), TSchema::Version);

    const QList<TSchemaStep>& all = TSchema::UpgradeSteps();
    // The SQLite run adds one step for the copy of the local file. With three later versions that
    // gives 4 steps, and the bar reads 0, 25, 50 and 75, then 100 with the closing text.
    const int steps = (engine() == TDbEngine::SQLite ? 1 : 0)
                      + int(std::count_if(all.begin(), all.end(), [](const TSchemaStep& s) { return s.version > earlier; }));
    // At least three steps, so the bar shows several distinct positions.
    ASSERT_GE(steps, 3);
    QList<TProgressWatch::TShown> expected;
    for (int done = 0; done < steps; ++done)
        expected.append({QStringLiteral("正在升级数据库（第%1步，共%2步），请稍候... ...").arg(done + 1).arg(steps),
                         done * 100 / steps});
    expected.append({QStringLiteral("数据库升级完成，正在打开... ..."), 100});
    EXPECT_EQ(watch.shown, expected);
    EXPECT_FALSE(TProgressWatch::BoxVisible());

    // Opened again, the library is of this version: no box.
    watch.shown.clear();
    // The first data module is destroyed before a second one opens the same folder.
    dm.DataModuleDestroy();
    TDMData again;
    ASSERT_TRUE(OpenRunDatabase(again, folder.path()));
    // A library already at this version opens without any progress text.
    EXPECT_TRUE(watch.shown.isEmpty());

}

ZERDO_INSTANTIATE_ENGINES(StartUpgradeTest);

// ---- First show of the main window ------------------------------------------------------------

namespace {
using StartOfDayTest = StartDayTest;
} // namespace

TEST_P(StartOfDayTest, LoginDateOperatorAndParametersInThisOrder)
{
    // The computer date is 2024-05-20, and the date dialog then moves it to the 21st, so
    // session.businessDate shows which date was kept.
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
        // An empty corpName while the date dialog is open shows that the parameters load only
        // after the date.
        EXPECT_EQ(session.params.corpName, QString());   // the parameters come after the date
        dlg->DTPDate->setDate(QDate(2024, 5, 21));
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    });
    // The order of the two dialogs is recorded through their titles in `order`.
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
    // The main window takes the library name from the loaded parameters as its title.
    EXPECT_EQ(mainWindow.windowTitle(), session.params.corpName);
    // The first run creates the AcctInfo row during the start of the day.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM AcctInfo")).toInt(), 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(StartOfDayTest, CancelAtTheLoginEndsTheProgramWithoutAQuestion)
{
    QWidget mainWindow;
    TSession session;
    TModalScript script;
    // Esc on the login combo cancels the login.
    script.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::keyClick(dlg->CmbId, Qt::Key_Escape); });
    EXPECT_FALSE(RunStartOfDay(&mainWindow, &session));
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());   // no date dialog followed
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(session.operatorCode, QString());
    EXPECT_FALSE(session.businessDate.isValid());
    EXPECT_TRUE(seam.shown.isEmpty());
    // No row was written, so the parameters were never loaded after the cancel.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM AcctInfo")).toInt(), 0);
}

// Runs StartOfDayTest once for each engine the macro instantiates.
ZERDO_INSTANTIATE_ENGINES(StartOfDayTest);

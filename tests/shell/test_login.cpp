// The login dialog: choosing an operator, the password rules, the failure message, Cancel,
// Esc and the close box, and ExecuteLogin.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uLogin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The exact failure text the dialog shows. Every refusal check compares the seam's recorded texts
// against it, so the two must match character for character.
const QString kWrong = QStringLiteral("输入错误，请重新输入!");

// The fixture builds on StartDayTest, which supplies db(), seam and addOperator. Admin is not
// added here, yet the listing test expects it alongside these three, so it must already be in
// SystemUser when SetUp runs.
class LoginTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        // If the base setup was skipped or failed fatally, returning here keeps the operators out
        // of a database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The hash is kept so a test can check that the dialog hands back exactly what was stored,
        // never the typed text.
        zhangHash = HashPassword(QStringLiteral("Secret7"));
        addOperator(QStringLiteral("zhang"), QStringLiteral("张三"), zhangHash);
        // This operator is stored with an empty password. The case table shows that nothing typed,
        // or only blanks, logs it in.
        addOperator(QStringLiteral("nullpw"), QStringLiteral("李四"), QString());
        // The apostrophe in this code puts quoting to the test. The cases send "x' or ''='" as a
        // password, and it must be refused.
        addOperator(QStringLiteral("o'hara"), QStringLiteral("王五"), HashPassword(QStringLiteral("pw")));
        // This marker value lets a test tell an untouched global from one the dialog set or
        // cleared.
        LoginUserCode = QStringLiteral("before");
    }
    void TearDown() override
    {
        // The global is cleared so it cannot carry over into the next test.
        LoginUserCode.clear();
        StartDayTest::TearDown();
    }

    // This selects an operator by its text. The ASSERT only leaves this helper, so the calling
    // test runs on after a missing code.
    static void choose(TFrmLogin& dlg, const QString& code)
    {
        const int i = dlg.CmbId->findText(code);
        ASSERT_GE(i, 0) << code.toStdString();
        dlg.CmbId->setCurrentIndex(i);
    }

    QString zhangHash;
};
} // namespace

// The dialog is shown twice to prove that each show refills the list rather than adding to it.
// Each show also clears the selection and puts focus on the list.
TEST_P(LoginTest, ListsEveryOperatorOnEachShowAndNamesTheChosenOne)
{
    TFrmLogin dlg(db());
    for (int show = 0; show < 2; ++show) {
        ShowActive(dlg);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("用户登陆"));
        QStringList codes;
        for (int i = 0; i < dlg.CmbId->count(); ++i)
            codes << dlg.CmbId->itemText(i);
        // The codes are sorted first, so only the set of codes is checked, not their order.
        codes.sort();
        EXPECT_EQ(codes, (QStringList{QStringLiteral("Admin"), QStringLiteral("nullpw"), QStringLiteral("o'hara"),
                                      QStringLiteral("zhang")}));
        EXPECT_EQ(dlg.CmbId->currentIndex(), -1);
        EXPECT_EQ(dlg.focusWidget(), dlg.CmbId);
        choose(dlg, QStringLiteral("zhang"));
        EXPECT_EQ(dlg.EditName->text(), QStringLiteral("张三"));
        choose(dlg, QStringLiteral("o'hara"));
        EXPECT_EQ(dlg.EditName->text(), QStringLiteral("王五"));
        dlg.hide();
    }
}

TEST_P(LoginTest, AcceptsOnlyTheRightPassword)
{
    // Each case pairs an operator code with the typed text and says whether it must log in.
    struct Case {
        const char* code;
        const char* typed;
        bool ok;
    };
    // Typed text is trimmed and compared without regard to case, so "  secret7 " logs zhang in. A
    // blank password is refused for zhang but accepted for Admin and nullpw. Injection-shaped
    // input is refused for every operator.
    const Case cases[] = {
        {"zhang", "Secret7", true},     {"zhang", "SECRET7", true},  {"zhang", "  secret7 ", true},
        {"zhang", "Secret", false},     {"zhang", "", false},        {"zhang", "   ", false},
        {"zhang", "x' or ''='", false}, {"Admin", "", true},         {"Admin", "   ", true},
        {"Admin", "x", false},          {"Admin", "x' or ''='", false}, {"nullpw", "", true},
        {"nullpw", "  ", true},         {"nullpw", "a", false},      {"o'hara", "PW", true},
        {"o'hara", "x' or ''='", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / [" + c.typed + "]");
        const QString code = QString::fromUtf8(c.code);
        const QString typed = QString::fromUtf8(c.typed);
        // Each case starts with an empty seam and the marker values, so a leftover box or value
        // cannot pass for this case's result.
        seam.clear();
        LoginUserCode = QStringLiteral("before");
        TFrmLogin dlg(db());
        dlg.AcceptedPassword = QStringLiteral("before");
        ShowActive(dlg);
        choose(dlg, code);
        QTest::keyClicks(dlg.EditPassword, typed);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        if (c.ok) {
            EXPECT_TRUE(seam.shown.isEmpty());
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(LoginUserCode, code);
            // On success the dialog hands back the stored Passwords value as it is: the hash for
            // zhang, and for nullpw whatever empty value was stored.
            const QString stored = db().scalar(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = ?"),
                                               QVariantList{code}).toString();
            EXPECT_EQ(dlg.AcceptedPassword, stored);
        } else {
            // A refusal shows exactly one box with no icon, keeps the dialog open, returns focus
            // to the password box and leaves the typed text there.
            EXPECT_EQ(seam.texts(), QStringList{kWrong});
            EXPECT_EQ(seam.shown.value(0).icon, TMsgIcon::None);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.focusWidget(), dlg.EditPassword);
            EXPECT_EQ(dlg.EditPassword->text(), typed);
            EXPECT_EQ(LoginUserCode, QStringLiteral("before"));
            EXPECT_EQ(dlg.AcceptedPassword, QStringLiteral("before"));
        }
    }
}

// Three refusals in a row do not lock the operator out. The fourth try, in lower case, still
// succeeds, and the dialog hands back the hash, never the plain password.
TEST_P(LoginTest, TriesAreUnlimitedAndTheLoginPasswordIsTheStoredHash)
{
    TFrmLogin dlg(db());
    ShowActive(dlg);
    choose(dlg, QStringLiteral("zhang"));
    for (const char* wrong : {"a", "b", "c"}) {
        dlg.EditPassword->setText(QString::fromUtf8(wrong));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    }
    EXPECT_EQ(seam.texts(), QStringList(3, kWrong));
    dlg.EditPassword->setText(QStringLiteral("secret7"));
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.AcceptedPassword, zhangHash);
    EXPECT_FALSE(dlg.AcceptedPassword.contains(QStringLiteral("ecret"), Qt::CaseInsensitive));
}

TEST_P(LoginTest, AnOperatorRemovedMeanwhileIsRefused)
{
    TFrmLogin dlg(db());
    ShowActive(dlg);
    choose(dlg, QStringLiteral("nullpw"));
    // The row is deleted from another connection after the operator was chosen. The refusal shows
    // the dialog checks the database when OK is pressed, not the list loaded at show.
    testDb().openAnother()->exec(QStringLiteral("DELETE FROM SystemUser WHERE UseCode = ?"),
                                 QVariantList{QStringLiteral("nullpw")});
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{kWrong});
    EXPECT_TRUE(dlg.isVisible());
}

// With no operator chosen, OK shows no box, keeps the dialog open and leaves LoginUserCode alone.
TEST_P(LoginTest, OkWithoutAChosenCodeDoesNothing)
{
    TFrmLogin dlg(db());
    ShowActive(dlg);
    QTest::keyClicks(dlg.EditPassword, QStringLiteral("Secret7"));
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(LoginUserCode, QStringLiteral("before"));
}

TEST_P(LoginTest, TheKeyboardAloneLogsIn)
{
    TFrmLogin dlg(db());
    ShowActive(dlg);
    // A single letter is enough to select zhang in the list.
    QTest::keyClicks(dlg.CmbId, QStringLiteral("z"));   // the list finds the code by its first letter
    EXPECT_EQ(dlg.CmbId->currentText(), QStringLiteral("zhang"));
    // Return moves focus from the list to the name box and then to the password box. Return in the
    // password box only moves on to OK; the Return on the button is what logs in.
    QTest::keyClick(dlg.CmbId, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.EditName);
    QTest::keyClick(dlg.EditName, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.EditPassword);
    QTest::keyClicks(dlg.EditPassword, QStringLiteral("Secret7"));
    QTest::keyClick(dlg.EditPassword, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1);
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(LoginUserCode, QStringLiteral("zhang"));
}

// Cancel and Esc both set LoginUserCode to empty. The close box leaves the earlier value in place.
// None of the three shows a box.
TEST_P(LoginTest, CancelAndEscClearTheCodeTheCloseBoxKeepsIt)
{
    {
        TFrmLogin dlg(db());
        ShowActive(dlg);
        QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(LoginUserCode, QString());
    }
    {
        LoginUserCode = QStringLiteral("before");
        TFrmLogin dlg(db());
        ShowActive(dlg);
        choose(dlg, QStringLiteral("zhang"));
        QTest::keyClick(dlg.EditPassword, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(LoginUserCode, QString());
    }
    {
        LoginUserCode = QStringLiteral("before");
        TFrmLogin dlg(db());
        ShowActive(dlg);
        dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(LoginUserCode, QStringLiteral("before"));
    }
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(LoginTest, ExecuteLoginReturnsTheAcceptedCodeOrNothing)
{
    {
        // The script drives the modal dialog that ExecuteLogin opens, choosing Admin and pressing
        // OK with nothing typed.
        TModalScript admin;
        admin.then<TFrmLogin>([](TFrmLogin* dlg) {
            dlg->CmbId->setCurrentIndex(dlg->CmbId->findText(QStringLiteral("Admin")));
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        });
        QString password = QStringLiteral("before");
        EXPECT_EQ(ExecuteLogin(&password), QStringLiteral("Admin"));
        EXPECT_TRUE(admin.finished());
        EXPECT_FALSE(admin.forcedClose());
        // Admin's stored password is what comes back, and it is empty.
        EXPECT_EQ(password, QString());
    }
    {
        TModalScript cancel;
        cancel.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton); });
        QString password = QStringLiteral("before");
        EXPECT_EQ(ExecuteLogin(&password), QString());
        EXPECT_FALSE(cancel.forcedClose());
        // A cancelled login leaves the password the session had.
        EXPECT_EQ(password, QStringLiteral("before"));
    }
}

// This instantiates the parameterized LoginTest suite; without it, none of the TEST_P cases run.
ZERDO_INSTANTIATE_ENGINES(LoginTest);

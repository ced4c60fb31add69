// Operators, rights and passwords: the rules (one transaction per change, the guards that keep
// an operator able to manage operators, rights by ModuleId) and the three windows over them.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uAppSession.h"
#include "uChangePassword.h"
#include "uKeyPassword.h"
#include "uOperators.h"
#include "uRightSet.h"
#include "useradd.h"
#include "LookShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {
// The refusal text that Delete returns for all three protected cases tested below: deleting
// oneself, deleting the administrator's code, and deleting the last super user who holds the
// operator right.
const QString kNoDelete = QStringLiteral("此用户不能删除！");
// Edit returns this text when the last super user would lose the duty. Grant returns it when that
// user would lose the operator right. The rights window shows the same text through the message
// seam.
const QString kLastSuper = QStringLiteral("不能取消最后一个超级用户的操作员权限！");

// Each test starts with the base fixture's database and with the session logged in as the seeded
// administrator, so the operations act as a super user.
class OperatorsTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        // Leaves the session untouched when the base fixture skipped this engine or failed
        // fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Some operations, such as a rename, update the session when it concerns the logged-in
        // operator, so the session's operator code matters to them.
        AppSession().operatorCode = TSeedData::AdminCode();
    }

    // Counts one operator's UserModule rows. With no flag it counts all of them; with a flag it
    // counts only rows whose Ifcheck equals it. For example, right after Add, rightRows(code)
    // equals RightCount and rightRows(code, true) is 0.
    int rightRows(const QString& code, std::optional<bool> granted = std::nullopt)
    {
        if (!granted)
            return db().scalar(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = ?"), {code}).toInt();
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = ? AND Ifcheck = ?"), {code, *granted})
            .toInt();
    }
    // Returns the Passwords column as stored. The tests compare it with typed text and pass it to
    // PasswordMatches.
    QString stored(const QString& code)
    {
        return db().scalar(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = ?"), {code}).toString();
    }
    // Adds a super user with no password, then grants a flag set in which only kOperatorRightId
    // may be set. The ASSERTs here return only from this helper, so a failure still lets the
    // calling test continue.
    void addSuper(const QString& code, bool withOperatorRight)
    {
        TOperators ops(db());
        ASSERT_FALSE(ops.Add({code, code, kSuperUserDuty, {}, {}}).refused());
        TRightFlags f{};
        f[kOperatorRightId] = withOperatorRight;
        ASSERT_FALSE(ops.Grant(code, f).refused());
    }
};
} // namespace

TEST_P(OperatorsTest, AddWritesTheOperatorAndEveryRightUngrantedWithTheirTextsAsTyped)
{
    TOperators ops(db());
    // The code and name carry leading and trailing blanks and single quotes, to show that Add
    // trims them and stores the quotes as typed.
    const TOperatorInput in{QStringLiteral("  o'hara "), QStringLiteral(" 王'五 "), QStringLiteral("操作员"),
                            QStringLiteral("p'w"), QStringLiteral("p'w")};
    ASSERT_FALSE(ops.Add(in).refused());
    auto q = db().exec(QStringLiteral("SELECT UseCode, UseName, Duty FROM SystemUser WHERE UseCode = ?"),
                            {QStringLiteral("o'hara")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("王'五"));
    // Add writes one UserModule row per right, and none of them is granted.
    EXPECT_EQ(rightRows(QStringLiteral("o'hara")), TSeedData::RightCount);
    EXPECT_EQ(rightRows(QStringLiteral("o'hara"), true), 0);
    // The password is never stored as typed, and opens the account in any case.
    EXPECT_NE(stored(QStringLiteral("o'hara")), QStringLiteral("p'w"));
    // The upper-case "P'W" matches the hash stored for "p'w", so the match ignores letter case.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("P'W"), stored(QStringLiteral("o'hara"))));
    EXPECT_EQ(ops.LoadRights(QStringLiteral("o'hara")), TRightFlags{});
}

TEST_P(OperatorsTest, TheDialogsChecksRefuseAndChangeNothing)
{
    TOperators ops(db());
    // Two operators give the duplicate-code cases something to collide with.
    ASSERT_FALSE(ops.Add({QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("操作员"), {}, {}}).refused());
    ASSERT_FALSE(ops.Add({QStringLiteral("li"), QStringLiteral("李四"), QStringLiteral("操作员"), {}, {}}).refused());
    struct Case {
        const char* what;
        TOperatorInput input;
        QString original;
        QString message;
        TOperatorRefusal::TFocus focus;
    };
    const QString op = QStringLiteral("操作员");
    // An empty original means the case calls Add; otherwise it calls Edit on that code. The
    // expected focus tells the dialog which box to return to.
    const Case cases[] = {
        {"blank code", {QStringLiteral("  "), QStringLiteral("n"), op, {}, {}}, {}, QStringLiteral("用户数据不完整，请重新输入"),
         TOperatorRefusal::Password},
        {"blank name", {QStringLiteral("x"), QStringLiteral(" "), op, {}, {}}, {}, QStringLiteral("用户数据不完整，请重新输入"),
         TOperatorRefusal::Password},
        {"passwords differ", {QStringLiteral("x"), QStringLiteral("n"), op, QStringLiteral("a"), QStringLiteral("b")}, {},
         QStringLiteral("密码不一致，请重新输入"), TOperatorRefusal::Password},
        {"taken code, other case", {QStringLiteral("ZHANG"), QStringLiteral("n"), op, {}, {}}, {},
         QStringLiteral("用户编码重复，请重新输入"), TOperatorRefusal::Code},
        {"taken code in an edit", {QStringLiteral("li"), QStringLiteral("n"), op, {}, {}}, QStringLiteral("zhang"),
         QStringLiteral("用户编码重复，请重新输入"), TOperatorRefusal::Code},
        {"last super user loses the duty", {QStringLiteral("Admin"), QStringLiteral("n"), op, {}, {}},
         QStringLiteral("Admin"), kLastSuper, TOperatorRefusal::None},
    };
    // SCOPED_TRACE labels each failure with the case's name, since all cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TOperatorRefusal r = c.original.isEmpty() ? ops.Add(c.input) : ops.Edit(c.original, c.input);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.focus, c.focus);
    }
    // Three rows remain: the seeded row plus the two added above, so none of the refused calls
    // wrote anything.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SystemUser")).toInt(), 3);
    // The last-super-user case left the duty of the first listed operator as super user.
    EXPECT_EQ(ops.List().at(0).duty, kSuperUserDuty);
}

TEST_P(OperatorsTest, ANewCodeTakesTheRightsAlongAndAnEmptyPasswordPairKeepsThePassword)
{
    TOperators ops(db());
    ASSERT_FALSE(ops.Add({QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("操作员"), QStringLiteral("pw"),
                          QStringLiteral("pw")})
                     .refused());
    TRightFlags f{};
    // Rights 9 and 26 are granted, so the test can check that the rename carries them to the new
    // code.
    f[9] = f[26] = true;
    ASSERT_FALSE(ops.Grant(QStringLiteral("zhang"), f).refused());
    // Changed through the operator dialog by the operator logged in: the session follows.
    AppSession().operatorCode = QStringLiteral("zhang");
    {
        TFrmUseradd d;
        // UserEditMode 1 with EditedCode opens the dialog in edit mode for that operator. Test 260
        // shows its title, 用户修改.
        d.UserEditMode = 1;
        d.EditedCode = QStringLiteral("zhang");
        ShowActive(d);
        // The blanks around the new code are trimmed, so the stored code is zhang2.
        d.EditCode->setText(QStringLiteral(" zhang2 "));
        d.Editname->setText(QStringLiteral("张三丰"));
        d.ComboBox1->setCurrentText(QStringLiteral("管理员"));
        // Answers 是 to the dialog's confirmation question, so the save goes ahead.
        seam.answers = {mbYes};
        d.BtOkClick();
        // On success the dialog hides itself. On failure the assertion prints the last message
        // shown.
        ASSERT_FALSE(d.isVisible()) << seam.lastText().toStdString();
    }
    // The rename moves the rights: the old code keeps no rows, and the new code loads the same
    // flags.
    EXPECT_EQ(rightRows(QStringLiteral("zhang")), 0);
    EXPECT_EQ(ops.LoadRights(QStringLiteral("zhang2")), f);
    // Both password boxes were left empty, so the stored password is kept.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("pw"), stored(QStringLiteral("zhang2"))));
    // The session's code and name follow the rename because zhang was the logged-in operator.
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("zhang2"));
    EXPECT_EQ(AppSession().operatorName, QStringLiteral("张三丰"));
    // A typed pair replaces the password.
    ASSERT_FALSE(ops.Edit(QStringLiteral("zhang2"), {QStringLiteral("zhang2"), QStringLiteral("张三丰"),
                                                    QStringLiteral("管理员"), QStringLiteral("new"), QStringLiteral("new")})
                     .refused());
    // Matching "NEW" against a hash set from "new" shows the match again ignores letter case.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("NEW"), stored(QStringLiteral("zhang2"))));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("pw"), stored(QStringLiteral("zhang2"))));
}

TEST_P(OperatorsTest, NobodyDeletesThemselfTheAdministratorOrTheLastSuperUserWithTheOperatorsRight)
{
    TOperators ops(db());
    // boss is a super user without the operator right, so the administrator stays the only super
    // user who holds it.
    addSuper(QStringLiteral("boss"), false);
    ASSERT_FALSE(ops.Add({QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("操作员"), {}, {}}).refused());
    const QString admin = TSeedData::AdminCode();
    // Delete takes the target first and the acting operator second. Here the administrator tries
    // to delete itself.
    EXPECT_EQ(ops.Delete(QStringLiteral("Admin"), admin).message, kNoDelete);
    EXPECT_EQ(ops.Delete(QStringLiteral("Admin"), QStringLiteral("zhang")).message, kNoDelete);
    // A self-delete is refused even when the code differs only in letter case.
    EXPECT_EQ(ops.Delete(QStringLiteral("zhang"), QStringLiteral("ZHANG")).message, kNoDelete);
    // A super user without the right may go; the rights go with the operator.
    EXPECT_FALSE(ops.Delete(QStringLiteral("boss"), QStringLiteral("zhang")).refused());
    EXPECT_EQ(rightRows(QStringLiteral("boss")), 0);
    // Renamed, the administrator is no longer protected by its code, but by being the last one.
    ASSERT_FALSE(ops.Edit(QStringLiteral("Admin"), {QStringLiteral("chief"), QStringLiteral("主管"), kSuperUserDuty, {}, {}})
                     .refused());
    // chief is refused because it is now the last super user who holds the operator right.
    EXPECT_EQ(ops.Delete(QStringLiteral("chief"), QStringLiteral("zhang")).message, kNoDelete);
    // A second super user with the right lifts that guard, so chief may then be deleted.
    addSuper(QStringLiteral("boss2"), true);
    EXPECT_FALSE(ops.Delete(QStringLiteral("chief"), QStringLiteral("zhang")).refused());
}

TEST_P(OperatorsTest, TheLastSuperUserKeepsTheOperatorsRight)
{
    TOperators ops(db());
    TRightFlags none{};
    // Clearing every right of the only super user who holds the operator right is refused.
    EXPECT_EQ(ops.Grant(QStringLiteral("Admin"), none).message, kLastSuper);
    // The seeded administrator holds every right, and the refused grant changed none of its rows.
    EXPECT_EQ(rightRows(QStringLiteral("Admin"), true), TSeedData::RightCount);
    addSuper(QStringLiteral("boss"), true);
    EXPECT_FALSE(ops.Grant(QStringLiteral("Admin"), none).refused());
    EXPECT_EQ(rightRows(QStringLiteral("Admin"), true), 0);
    // After Admin gave up its rights, boss is the last holder, and the same guard now applies to
    // boss.
    EXPECT_EQ(ops.Grant(QStringLiteral("boss"), none).message, kLastSuper);
}

TEST_P(OperatorsTest, APasswordChangeNeedsTheOldPasswordAndLocksTheScreenWithTheNewOne)
{
    // The operator's password is null, to test how an old password is checked when none is stored.
    addOperator(QStringLiteral("nullpw"), QStringLiteral("李四"), QString());
    TOperators ops(db());
    QString lock = QStringLiteral("before");
    // A wrong old password returns false and leaves the lock value untouched.
    EXPECT_FALSE(ops.ChangePassword(QStringLiteral("nullpw"), QStringLiteral("x"), QStringLiteral("n1"), &lock));
    EXPECT_EQ(lock, QStringLiteral("before"));
    // An empty old password matches the null stored one. The lock argument then receives the new
    // stored hash, which equals the column.
    ASSERT_TRUE(ops.ChangePassword(QStringLiteral("nullpw"), QString(), QStringLiteral("n1"), &lock));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("N1"), lock));
    EXPECT_EQ(lock, stored(QStringLiteral("nullpw")));
    // Once a password is set, an empty old password no longer matches. The lock argument may be
    // omitted.
    EXPECT_FALSE(ops.ChangePassword(QStringLiteral("nullpw"), QString(), QStringLiteral("n2")));
    // The blanks around " n1 " are ignored when the old password is checked.
    ASSERT_TRUE(ops.ChangePassword(QStringLiteral("nullpw"), QStringLiteral(" n1 "), QStringLiteral("n'2")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("n'2"), stored(QStringLiteral("nullpw"))));
}

// ---- Windows --------------------------------------------------------------------------------------

TEST_P(OperatorsTest, RightsShowByModuleIdAndTheBoxlessRightsKeepTheirRows)
{
    addOperator(QStringLiteral("zhang"), QStringLiteral("张三"), QString());
    // Rows out of order, some missing, 8 and 11 granted.
    for (int id : {26, 11, 8, 17, 3})
        db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"), {id, true});
    // Right 0 has a row that is not granted.
    db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', 0, ?)"), {false});
    TFrmRightSet w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("权限设置"));
    // The window opens on the 系统管理 tab.
    EXPECT_EQ(w.PageControl1->tabText(w.PageControl1->currentIndex()), QStringLiteral("系统管理"));
    ASSERT_TRUE(w.LocateOperator(QStringLiteral("zhang")));
    // RightBox returns null for rights 8 and 11, which have no box. Each other box is checked only
    // if its row is granted, and a missing row shows unchecked.
    for (int id = 0; id < TSeedData::RightCount; ++id) {
        if (QCheckBox* box = w.RightBox(id)) {
            EXPECT_EQ(box->isChecked(), id == 26 || id == 17 || id == 3) << id;
        } else {
            EXPECT_TRUE(id == 8 || id == 11);
        }
    }
    // Right 3 is cleared and right 9 is granted through the boxes, then BtGrant stores them.
    w.RightBox(3)->setChecked(false);
    w.RightBox(9)->setChecked(true);
    QTest::mouseClick(w.BtGrant, Qt::LeftButton);
    const TRightFlags f = TOperators(db()).LoadRights(QStringLiteral("zhang"));
    for (int id = 0; id < TSeedData::RightCount; ++id)
        EXPECT_EQ(f[static_cast<size_t>(id)], id == 8 || id == 11 || id == 9 || id == 17 || id == 26) << id;
    // The grant writes a row for every right, including those missing before, for a total of
    // RightCount.
    EXPECT_EQ(rightRows(QStringLiteral("zhang")), TSeedData::RightCount);
    // 全清 and 授权 on the last super user: refused, the boxes show the rows again.
    ASSERT_TRUE(w.LocateOperator(QStringLiteral("Admin")));
    // BtClear clears all boxes. On the last super user the grant is then refused.
    QTest::mouseClick(w.BtClear, Qt::LeftButton);
    QTest::mouseClick(w.BtGrant, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), kLastSuper);
    // After the refusal the boxes are reloaded from the rows, so the operator right shows checked
    // again.
    EXPECT_TRUE(w.RightBox(kOperatorRightId)->isChecked());
    SaveLook(w, QStringLiteral("rightset.png"));
}

TEST_P(OperatorsTest, AddingThroughTheDialogSelectsTheNewOperatorWithNoRights)
{
    TFrmRightSet w;
    ShowActive(w);
    // The 是 answer is queued before the click, because the confirmation question appears inside
    // the modal dialog.
    seam.answers = {mbYes};
    TModalScript script;
    // The script runs on the modal TFrmUseradd that BtAdd opens. The dialog opens in add mode with
    // the focus in the code box.
    script.then<TFrmUseradd>([](TFrmUseradd* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("用户新增"));
        EXPECT_EQ(d->focusWidget(), d->EditCode);
        d->EditCode->setText(QStringLiteral("o'hara"));
        d->Editname->setText(QStringLiteral("王'五"));
        d->Editpassword->setText(QStringLiteral("x"));
        d->EditPassword1->setText(QStringLiteral("x"));
        SaveLook(*d, QStringLiteral("useradd.png"));
        d->BtOk->click();
    });
    // The click returns only after the script has closed the dialog. finished() confirms that the
    // script ran.
    QTest::mouseClick(w.BtAdd, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    // The rights window selects the new operator, who has a row for each right and no box checked.
    EXPECT_EQ(w.CurrentCode(), QStringLiteral("o'hara"));
    EXPECT_EQ(rightRows(QStringLiteral("o'hara")), TSeedData::RightCount);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        if (QCheckBox* box = w.RightBox(id)) {
            EXPECT_FALSE(box->isChecked()) << id;
        }
}

TEST_P(OperatorsTest, TheEditDialogShowsNoPasswordAndGuardsTheAdministrator)
{
    TFrmUseradd d;
    d.UserEditMode = 1;
    d.EditedCode = TSeedData::AdminCode();
    ShowActive(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("用户修改"));
    EXPECT_EQ(d.EditCode->text(), QStringLiteral("Admin"));
    // In edit mode for the administrator, the code box and the duty combo are disabled and no
    // password is shown.
    EXPECT_FALSE(d.EditCode->isEnabled());
    EXPECT_FALSE(d.ComboBox1->isEnabled());
    EXPECT_TRUE(d.Editpassword->text().isEmpty());
    EXPECT_TRUE(d.EditPassword1->text().isEmpty());
    // A refusal keeps the dialog open with the focus where the Part puts it.
    d.Editname->setText(QString());
    seam.answers = {mbYes};
    d.BtOkClick();
    EXPECT_EQ(seam.lastText(), QStringLiteral("用户数据不完整，请重新输入"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.UserCode.isEmpty());
    // No to the question keeps it open too, asking nothing more.
    d.Editname->setText(QStringLiteral("主管"));
    // seam.clear() empties the recorded texts, so the next check sees only this click's messages.
    seam.clear();
    seam.answers = {mbNo};
    d.BtOkClick();
    // Answering 否 shows just the question, saves nothing and leaves the dialog open.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("是否确定完成!")});
    EXPECT_TRUE(d.isVisible());
}

// What a librarian met: a name of 41 characters was asked "是否确定完成!" and only after 是
// refused. A name its column cannot take is refused first, naming the box; the question comes
// once the boxes are taken.
TEST_P(OperatorsTest, ANameTooLongIsRefusedBeforeTheQuestion)
{
    TFrmUseradd d;
    d.UserEditMode = 0;
    ShowActive(d);
    QTest::keyClicks(d.EditCode, QStringLiteral("wang"));
    d.Editname->setFocus();
    // 41 characters is one more than twice the 20 that the message names.
    QTest::keyClicks(d.Editname, QString(41, u'w'));
    seam.answers = {mbYes};
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    // Only the length refusal appears, with no confirmation question before it.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("输入的用户名称超过20个字符！")});
    EXPECT_TRUE(d.isVisible());
    // The focus returns to the name box with all of its text selected, so typing replaces it.
    EXPECT_EQ(QApplication::focusWidget(), d.Editname);
    EXPECT_EQ(d.Editname->selectedText(), QString(41, u'w'));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SystemUser WHERE UseCode = 'wang'")).toInt(), 0);
    // Shortened to the column's width: the question, then the save.
    QTest::keyClicks(d.Editname, QString(20, u'w'));
    seam.clear();
    seam.answers = {mbYes};
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("是否确定完成!")});
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UseName FROM SystemUser WHERE UseCode = 'wang'")).toString(),
              QString(20, u'w'));
}

TEST_P(OperatorsTest, ThePasswordWindowRefusesAMismatchAndAWrongOldPassword)
{
    // The stored password is the hash of "old", set directly without going through the dialog.
    addOperator(QStringLiteral("zhang"), QStringLiteral("张三"), HashPassword(QStringLiteral("old")));
    AppSession().operatorCode = QStringLiteral("zhang");
    TFrmChangePassword w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("更改口令"));
    SaveLook(w, QStringLiteral("changepassword.png"));
    w.EditOld->setText(QStringLiteral("old"));
    w.EditNew->setText(QStringLiteral("a"));
    w.EditNew1->setText(QStringLiteral("b"));
    QTest::mouseClick(w.BtOk, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("两次输入密码不一致，请重新输入!"));
    // A mismatch between the two new boxes puts the focus on the first new box.
    EXPECT_EQ(w.focusWidget(), w.EditNew);
    w.EditNew1->setText(QStringLiteral("a"));
    w.EditOld->setText(QStringLiteral("wrong"));
    QTest::mouseClick(w.BtOk, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("旧密码输入错误，请重新输入!"));
    // A wrong old password puts the focus on the old-password box.
    EXPECT_EQ(w.focusWidget(), w.EditOld);
    // "OLD" in upper case is accepted for "old".
    w.EditOld->setText(QStringLiteral("OLD"));
    QTest::mouseClick(w.BtOk, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // The screen lock opens with the new password at once.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("A"), AppSession().loginPassword));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("old"), AppSession().loginPassword));
}

// TEST_P tests in OperatorsTest run only for the parameters this instantiation supplies.
ZERDO_INSTANTIATE_ENGINES(OperatorsTest);

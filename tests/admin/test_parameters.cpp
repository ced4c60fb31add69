// The parameters dialog: the row it stores and the session's parameters it sets only once
// stored, the refusals that name their box, the saves of two workstations that cannot undo each other, the
// fine switch, and the filling of missing search codes.

#include "GuiScript.h"
#include "ImeFixture.h"
#include "StartDayFixture.h"
#include "uAppSession.h"
#include "uParameter.h"
#include "uPubRoutines.h"
#include "uSysParams.h"
#include "LookShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// SetUp creates the parameter row, reads it into the session and writes a three-character
// input-method table. TearDown clears the table path before the base fixture tears down.
class ParametersTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The row must exist before it is read, and the read must succeed, for the session to
        // start from stored values.
        CreateSystemParameters(db());
        ASSERT_TRUE(ReadSystemParameters(db(), &AppSession().params));
        // Judging by the search-code test's expectations, each line's three letters give the
        // character's Wb, Wbh and Py codes in that order. For example, 程 yields Wb t, Wbh p and Py
        // c.
        ASSERT_TRUE(WriteImeTable(m_dir.filePath(QStringLiteral("Ime.DCT")),
                                  {ImeLine(QStringLiteral("语"), 'y', 'n', 'y'), ImeLine(QStringLiteral("言"), 'y', 'n', 'y'),
                                   ImeLine(QStringLiteral("程"), 't', 'p', 'c')}));
        SetImeTablePath(m_dir.filePath(QStringLiteral("Ime.DCT")));
    }
    void TearDown() override
    {
        SetImeTablePath(QString());
        StartDayTest::TearDown();
    }
    // The directory keeps Ime.DCT on disk for as long as the fixture lives.
    QTemporaryDir m_dir;
};

// Replaces the text of a box as the operator does: everything selected, then the Chinese text
// committed by the input method.
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    // Ctrl+A selects the whole box, so the committed string replaces the text instead of being
    // inserted.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // A commit-only QInputMethodEvent reaches the box the way finished input-method text does, not
    // through key clicks.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}
} // namespace

TEST_P(ParametersTest, ConfirmStoresTheRowAndSetsTheSession)
{
    TFrmParameter w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统设置"));
    // The corporate name starts as kAppTitle, the value read in SetUp.
    EXPECT_EQ(w.EditCorpName->text(), kAppTitle);
    for (int page = 0; page < w.PageControl1->count(); ++page) {
        w.PageControl1->setCurrentIndex(page);
        // Takes one screenshot of each tab page.
        SaveLook(w, QStringLiteral("parameter%1.png").arg(page));
    }
    w.EditCorpName->setText(QStringLiteral("城南图书馆 'A'"));
    w.EditTel->setText(QStringLiteral("010-1234"));
    w.DBChkFine->setChecked(true);
    // 0.1234 becomes 1234 units and 0.05 becomes 500 units, so one unit is a ten-thousandth of the
    // displayed amount.
    w.EditPerFine->setValue(0.1234);
    w.DBNumberEditEh1->setValue(0.05);
    w.ChkExcced->setChecked(false);
    w.EditDay->setValue(45);
    QTest::mouseClick(w.BtSave, Qt::LeftButton);
    // A successful save closes the window. Only then do the session and the stored row hold the
    // values.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(AppSession().params.corpName, QStringLiteral("城南图书馆 'A'"));
    EXPECT_TRUE(AppSession().params.fineEnabled);
    EXPECT_EQ(AppSession().params.bookFinePerDay, TMoney::fromUnits(1234));
    EXPECT_EQ(AppSession().params.magzFinePerDay, TMoney::fromUnits(500));
    EXPECT_FALSE(AppSession().params.overdueWarning);
    EXPECT_EQ(AppSession().params.newBookDays, 45);
    const TSysParamValues stored = ReadSystemParameterRow(db());
    EXPECT_EQ(stored.tel, QStringLiteral("010-1234"));
    EXPECT_EQ(stored.perFine, TMoney::fromUnits(1234));
    EXPECT_EQ(stored.inDay, 45);
}

TEST_P(ParametersTest, BadValuesAreRefusedAndTheSessionStaysAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(TFrmParameter&)> type;
        QString message;
    };
    const Case cases[] = {
        {"negative book rate", [](TFrmParameter& w) { w.EditPerFine->setValue(-0.5); },
         QStringLiteral("图书罚款标准不能为负数，请重新输入！")},
        {"negative periodical rate", [](TFrmParameter& w) { w.DBNumberEditEh1->setValue(-1); },
         QStringLiteral("期刊罚款标准不能为负数，请重新输入！")},
        {"negative days", [](TFrmParameter& w) { w.EditDay->setValue(-3); },
         QStringLiteral("新书天数不能为负数，请重新输入！")},
        {"name over its width", [](TFrmParameter& w) { w.EditCorpName->setText(QString(101, u'馆')); },
         QStringLiteral("输入的名称超过100个字符！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam.clear();
        // Each case uses a fresh window, so a refusal in one case cannot carry into the next.
        TFrmParameter w;
        ShowActive(w);
        // Setting 60 days first lets the checks below prove that no value from the window reached
        // the session.
        w.EditDay->setValue(60);
        c.type(w);
        QTest::mouseClick(w.BtSave, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        ASSERT_FALSE(seam.shown.isEmpty());
        // startsWith allows the message to continue past the expected text.
        EXPECT_TRUE(seam.lastText().startsWith(c.message)) << seam.lastText().toStdString();
        EXPECT_EQ(AppSession().params.corpName, kAppTitle);
        // The session's new-book days still equal the stored row's, so the refused save set
        // nothing.
        EXPECT_EQ(AppSession().params.newBookDays, ReadSystemParameterRow(db()).inDay);
        EXPECT_NE(AppSession().params.newBookDays, 60);
    }
}

TEST_P(ParametersTest, ASaveOverARowAnotherWorkstationChangedIsRefusedWhole)
{
    // What another workstation saved between this one's read and its save.
    struct Case {
        const char* what;
        QString update;
        TSysParamSave::Outcome outcome;
    };
    const Case cases[] = {
        {"nothing", QString(), TSysParamSave::Saved},
        {"the book rate", QStringLiteral("UPDATE AcctInfo SET PerFine = 0.5"), TSysParamSave::Changed},
        {"the name's letter case", QStringLiteral("UPDATE AcctInfo SET CorpName = 'library'"), TSysParamSave::Changed},
        {"an empty phone filled", QStringLiteral("UPDATE AcctInfo SET Tel = '110'"), TSysParamSave::Changed},
        {"a switch", QStringLiteral("UPDATE AcctInfo SET IfExcced = NOT IfExcced"), TSysParamSave::Changed},
        {"the new-book days", QStringLiteral("UPDATE AcctInfo SET InDay = 31"), TSysParamSave::Changed},
        {"the row gone", QStringLiteral("DELETE FROM AcctInfo"), TSysParamSave::Changed},
        {"the card text, not the dialog's", QStringLiteral("UPDATE AcctInfo SET Rcardmemo = 'x'"), TSysParamSave::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case recreates the row and sets a known name, a null Tel and a null Rcardmemo. The
        // changes listed in the cases are then measured from that state.
        db().exec(QStringLiteral("DELETE FROM AcctInfo"));
        CreateSystemParameters(db());
        db().exec(QStringLiteral("UPDATE AcctInfo SET CorpName = 'Library', Tel = NULL, Rcardmemo = NULL"));
        ResetRunState();
        // read is what this workstation saw when its window opened. The update that follows plays
        // the other workstation's save.
        const TSysParamValues read = ReadSystemParameterRow(Db());
        if (!c.update.isEmpty())
            db().exec(c.update);
        const bool gone = c.update.startsWith(u"DELETE");
        // before keeps the row as the other workstation left it, so a refused save can be checked
        // for having changed nothing.
        const TSysParamValues before = gone ? TSysParamValues() : ReadSystemParameterRow(db());
        TSysParamValues mine = read;
        mine.corpName = QStringLiteral("城南图书馆");
        mine.perFine1 = TMoney::fromUnits(2500);
        // The save compares read with the current row. Any difference in a field the dialog shows
        // refuses the whole save, even a change only in letter case or a null turned into text.
        const TSysParamSave save = SaveSystemParameters(Db(), read, mine);
        EXPECT_EQ(save.outcome, c.outcome);
        if (c.outcome == TSysParamSave::Saved) {
            // Rcardmemo is not a dialog field, so changing it still lets the save through. The row
            // then equals mine, and saved carries the session's values.
            EXPECT_EQ(ReadSystemParameterRow(db()), mine);
            EXPECT_EQ(save.saved, mine.libraryParams());
            EXPECT_EQ(save.saved.corpName, mine.corpName);
            continue;
        }
        EXPECT_EQ(save.message, QStringLiteral("系统参数已被其他工作站修改，本次修改没有保存！"));
        // Nothing of this save is in the row nor in what it returns for the session.
        if (gone)
            EXPECT_FALSE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AcctInfo")).toInt());
        else
            EXPECT_EQ(ReadSystemParameterRow(db()), before);
        // A refused save returns default session values and leaves no transaction open.
        EXPECT_EQ(save.saved, TLibraryParams());
        EXPECT_FALSE(Db().inTransaction());
    }
}

TEST_P(ParametersTest, TheSecondOfTwoOpenWindowsIsToldAndMayReadTheParametersAgain)
{
    TFrmParameter w;
    ShowActive(w);
    // Another workstation's window saves first.
    TSysParamValues theirs = ReadSystemParameterRow(db());
    const TSysParamValues read = theirs;
    // The other workstation turns fines on at 3000 units, 0.3 in the window.
    theirs.ifFine = true;
    theirs.perFine = TMoney::fromUnits(3000);
    ASSERT_EQ(SaveSystemParameters(db(), read, theirs).outcome, TSysParamSave::Saved);
    ResetRunState();

    typeOver(w.EditCorpName, QStringLiteral("城东分馆"));
    const QString asked = QStringLiteral("系统参数已被其他工作站修改，本次修改没有保存！\n是否重新读取系统参数？");
    // No: the window keeps what was typed, and saving again is refused again.
    seam.clear();
    // Two 否 answers mean each of the two clicks asks once, keeps the typed name and is refused
    // again.
    seam.answers = {mbNo, mbNo};
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(w.BtSave, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.EditCorpName->text(), QStringLiteral("城东分馆"));
    }
    ASSERT_EQ(seam.shown.size(), 2);
    EXPECT_EQ(seam.shown.first().text, asked);
    // The question offers exactly 是 and 否.
    EXPECT_EQ(seam.shown.first().buttons, unsigned(mbYes | mbNo));
    EXPECT_EQ(ReadSystemParameterRow(db()), theirs);
    // The session's corporate name is still empty: neither refused save set it.
    EXPECT_TRUE(AppSession().params.corpName.isEmpty());
    SaveLook(w, QStringLiteral("parameter-changed.png"));
    // Yes: the other workstation's values are shown, and a save over them goes through.
    seam.answers = {mbYes};
    // With 是, the window reloads the other workstation's values, including the fine switch and the
    // 0.3 rate.
    QTest::mouseClick(w.BtSave, Qt::LeftButton);
    EXPECT_EQ(w.EditCorpName->text(), theirs.corpName);
    EXPECT_TRUE(w.DBChkFine->isChecked());
    EXPECT_DOUBLE_EQ(w.EditPerFine->value(), 0.3);
    // The name is typed again because the reload replaced it.
    typeOver(w.EditCorpName, QStringLiteral("城东分馆"));
    seam.clear();
    QTest::mouseClick(w.BtSave, Qt::LeftButton);
    // The second save asks nothing and goes through, because the window now reads from the current
    // row.
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    EXPECT_FALSE(w.isVisible());
    theirs.corpName = QStringLiteral("城东分馆");
    EXPECT_EQ(ReadSystemParameterRow(db()), theirs);
    EXPECT_EQ(AppSession().params.corpName, theirs.corpName);
    EXPECT_EQ(AppSession().params.bookFinePerDay, TMoney::fromUnits(3000));
}

TEST_P(ParametersTest, TextTheDatabaseCannotStoreIsRefusedNamingItsBox)
{
    TFrmParameter w;
    ShowActive(w);
    // The transaction count taken here shows later that the refusal began no transaction.
    const int transactions = Db().transactionCount();
    // Pasting through the clipboard puts a NUL character into the phone box.
    QApplication::clipboard()->setText(QStringLiteral("010") + QChar(u'\0') + QStringLiteral("1234"));
    w.EditTel->setFocus();
    QTest::keyClick(w.EditTel, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(w.EditTel->text().contains(QChar(u'\0')));
    // The focus is moved away before saving, so the check after the save shows the refusal moved
    // it back to the phone box.
    w.EditCorpName->setFocus();
    QTest::mouseClick(w.BtSave, Qt::LeftButton);
    // The refusal names the box 电话 in quotes.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("“电话”中含有不能保存的字符，请清除后重新输入！")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.EditTel->hasFocus());
    EXPECT_EQ(Db().transactionCount(), transactions);
    // The row's phone number stays empty.
    EXPECT_TRUE(ReadSystemParameterRow(db()).tel.isEmpty());
    EXPECT_EQ(AppSession().params.corpName, kAppTitle);
}

TEST_P(ParametersTest, TheFineSwitchEnablesOnlyTheBookRate)
{
    TFrmParameter w;
    ShowActive(w);
    w.DBChkFine->setChecked(true);
    EXPECT_TRUE(w.EditPerFine->isEnabled());
    // Clicking the checked fine switch unchecks it, which disables the book rate. The periodical
    // rate stays enabled.
    QTest::mouseClick(w.DBChkFine, Qt::LeftButton);
    EXPECT_FALSE(w.DBChkFine->isChecked());
    EXPECT_FALSE(w.EditPerFine->isEnabled());
    EXPECT_TRUE(w.DBNumberEditEh1->isEnabled());
    // 取消 stores nothing.
    w.EditCorpName->setText(QStringLiteral("x"));
    // 取消 closes the window and stores nothing, so the name typed above is lost.
    QTest::mouseClick(w.BtClose, Qt::LeftButton);
    EXPECT_EQ(ReadSystemParameterRow(db()).corpName, kAppTitle);
}

TEST_P(ParametersTest, SearchCodesFillEveryRowWithoutThemAndKeepTheRest)
{
    // More rows than one batch, a row with a partial code, rows without a name.
    const int many = 2100;
    {
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(QStringLiteral("INSERT INTO Bookinfo (Code, Name, Py, Wb, Wbh) VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < many; ++i)
            db().execPrepared(ins, {QStringLiteral("B%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("语言程"),
                                    i % 2 ? QVariant(QString()) : QVariant(QMetaType::fromType<QString>()), QVariant(),
                                    QVariant()});
        // P1 already has Py y and Wb keep but a null Wbh. It shows existing codes are kept.
        db().execPrepared(ins, {QStringLiteral("P1"), QStringLiteral("语言"), QStringLiteral("y"), QStringLiteral("keep"),
                                QVariant()});
        // N1 has no name, so it has nothing to derive codes from.
        db().execPrepared(ins, {QStringLiteral("N1"), QString(), QVariant(), QVariant(), QVariant()});
        tx.commit();
    }
    // The reader 程言 should get Py cy from the table's Py letters c and y.
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES ('R1', '程言')"));
    TFrmParameter w;
    ShowActive(w);
    // Nothing checked: the message and no change.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("生成成功!"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo WHERE Py = 'yyc'")).toInt(), 0);
    w.ChkBook->setChecked(true);
    w.ChkReader->setChecked(true);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // Each of the 2100 rows named 语言程 gets Py yyc, Wbh nnp and Wb yyt.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo WHERE Py = ? AND Wbh = ? AND Wb = ?"),
                          {QStringLiteral("yyc"), QStringLiteral("nnp"), QStringLiteral("yyt")})
                  .toInt(),
              many);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Wb FROM Bookinfo WHERE Code = 'P1'")).toString(), QStringLiteral("keep"));
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Py FROM Bookinfo WHERE Code = 'N1'")).toString().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Py FROM Readerinfo WHERE Code = 'R1'")).toString(), QStringLiteral("cy"));
    // When the fill ends, the progress bar is at its maximum.
    EXPECT_EQ(w.Pb1->value(), w.Pb1->maximum());
    // Once every book row has its codes, a second run over books returns 0.
    EXPECT_EQ(GenerateSearchCodes(db(), TSearchCodeSet::Books), 0);
}

ZERDO_INSTANTIATE_ENGINES(ParametersTest);

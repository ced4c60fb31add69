// Reader types on both engines: the list's refusal to delete a type a reader has (and the
// delete once the reader moved; a reader saved at another workstation at the same moment either
// keeps the type or is refused with it), the editor's fixed name, its duplicate and number checks, the
// restriction columns shown as words, the type picker, an operator without the right to change
// types, and the reader lookup tables' editor.

#include "AppDbTest.h"
#include "RaceRounds.h"
#include "uAppSession.h"
#include "uDataSetModel.h"
#include "uFindReaderSort.h"
#include "uListGrid.h"
#include "uReaderDataEdit.h"
#include "uReaderFirstData.h"
#include "uReaderRules.h"
#include "uReaderTypeData.h"
#include "uReaderTypeDataEdit.h"
#include "uReaderTypeRules.h"
#include "uRowGuard.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uSqlDataSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {
class ReaderTypeTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppSession().operatorCode = TSeedData::AdminCode();   // holds every right
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit, CeQty1, LimitDay1, IsLimit1) VALUES ('教师', 10, 60, 2, ?, 5, 30, ?)"_s,
                  {false, true});
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit, CeQty1, LimitDay1, IsLimit1) VALUES ('学生', 5, 30, 1, ?, 2, 14, ?)"_s,
                  {true, false});
        db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '张三', '学生')"_s);
    }
    void TearDown() override
    {
        AppSession().operatorCode.clear();
        AppDbTest::TearDown();
    }
    QStringList types()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code FROM ReaderType ORDER BY Code"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static QString cell(const TFrmReaderTypeData& w, int row, const QString& field)
    {
        // The text the grid shows in the cell.
        TDisplayRowScope shown(w.ADOqData, row);
        return w.ADOqData->FieldByName(field)->DisplayText();
    }
};
} // namespace

TEST_P(ReaderTypeTest, ATypeAReaderHasCannotBeDeletedUntilTheReaderMoved)
{
    TFrmReaderTypeData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"读者类别"_s);
    EXPECT_FALSE(w.BtFind->isVisible());
    EXPECT_FALSE(w.BtPrint->isVisible());
    EXPECT_EQ(w.HelpTopic, THelpTopic::ReaderTypes);
    EXPECT_EQ(w.KeyField, u"Code"_s);
    // The restrictions read as words.
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"学生"_s));
    const int row = w.ADOqData->RecNo() - 1;
    EXPECT_EQ(cell(w, row, u"IsLimit"_s), u"限制"_s);
    EXPECT_EQ(cell(w, row, u"IsLimit1"_s), u"不限制"_s);

    w.BtDelete->click();
    EXPECT_EQ(seam.texts(), QStringList{TReaderTypeRules::InUseMessage});
    EXPECT_EQ(types().size(), 2);

    db().exec(u"UPDATE Readerinfo SET SortCode = '教师'"_s);
    seam.clear();
    seam.answers = {mbOk};
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"学生"_s));
    w.BtDelete->click();
    EXPECT_EQ(seam.texts(), QStringList{u"是否删除此记录？"_s});
    EXPECT_EQ(types(), QStringList{u"教师"_s});
}

TEST_P(ReaderTypeTest, TheEditorKeepsANameFixedAndRefusesADuplicateOnLeavingTheBox)
{
    {
        TFrmReaderTypeDataEdit dlg;
        dlg.AddMode = 2;
        dlg.KeyField = u"Code"_s;
        dlg.KeyValue = u"学生"_s;
        ShowActive(dlg);
        EXPECT_TRUE(dlg.EditCode->isReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), dlg.EditLimitDay);
        EXPECT_EQ(dlg.EditLimitDay->text(), u"30"_s);
        EXPECT_TRUE(dlg.CbIsLimit->isChecked());
        dlg.EditLimitDay->setText(u"45"_s);
        dlg.BtSaveExit->click();
        EXPECT_EQ(db().scalar(u"SELECT LimitDay FROM ReaderType WHERE Code = '学生'"_s).toInt(), 45);
        EXPECT_EQ(dlg.LastSavedCode, u"学生"_s);
    }
    TFrmReaderTypeDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_FALSE(dlg.EditCode->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    EXPECT_FALSE(dlg.CbIsLimit->isChecked());
    dlg.EditCode->setText(u"教师"_s);
    QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
    EXPECT_EQ(seam.texts(), QStringList{TReaderTypeRules::NameTakenMessage});
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    seam.clear();
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"类型名称必须填写！"_s});
    EXPECT_EQ(types().size(), 2);
}

TEST_P(ReaderTypeTest, ANonNumberInALimitIsRefusedAndNothingIsWritten)
{
    TFrmReaderTypeDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    dlg.EditCode->setText(u"职工"_s);
    dlg.EditCeQty->setText(u"三本"_s);
    dlg.BtSaveExit->click();
    ASSERT_EQ(seam.shown.size(), 1);
    // The box's caption, not the column's name.
    EXPECT_TRUE(seam.lastText().contains(u"“借书册数”"_s)) << seam.lastText().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(types().size(), 2);
    // Corrected, "保存增加" saves it unrestricted and opens the next row with an editable name.
    seam.clear();
    dlg.EditCeQty->setText(u"3"_s);
    dlg.BtSaveAdd->click();
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(types().size(), 3);
    EXPECT_FALSE(TDbConnection::toBool(db().scalar(u"SELECT IsLimit FROM ReaderType WHERE Code = '职工'"_s)));
    EXPECT_FALSE(dlg.EditCode->isReadOnly());
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
}

TEST_P(ReaderTypeTest, ANegativeLimitIsRefusedWithItsCaptionAndNothingIsWritten)
{
    const struct {
        QLineEdit* TFrmReaderTypeDataEdit::*box;
        QString caption;
    } cases[] = {{&TFrmReaderTypeDataEdit::EditCeQty, u"借书册数"_s},
                 {&TFrmReaderTypeDataEdit::EditLimitDay, u"借书天数"_s},
                 {&TFrmReaderTypeDataEdit::EditRenewTime, u"续借次数"_s},
                 {&TFrmReaderTypeDataEdit::EditCeQty1, u"借刊册数"_s},
                 {&TFrmReaderTypeDataEdit::EditLimitDay1, u"借刊天数"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        seam.clear();
        TFrmReaderTypeDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(u"职工"_s);
        (dlg.*c.box)->setText(u"-3"_s);
        dlg.BtSaveExit->click();
        EXPECT_EQ(seam.texts(), QStringList{c.caption + u"不能为负数，请重新输入！"_s});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dlg.*c.box);
        EXPECT_EQ(types().size(), 2);
    }
    // Nought is a limit a librarian may mean (a type that borrows no periodicals).
    seam.clear();
    TFrmReaderTypeDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    dlg.EditCode->setText(u"职工"_s);
    dlg.EditCeQty1->setText(u"0"_s);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(types().size(), 3);
}

TEST_P(ReaderTypeTest, ThePickerListsTheTypesAndAddsThroughTheEditor)
{
    TFrmFindReaderSort picker;
    ShowActive(picker);
    EXPECT_EQ(picker.windowTitle(), u"选择读者类别"_s);
    EXPECT_FALSE(picker.ToolBar1->isVisible());
    EXPECT_EQ(picker.BtAdd->text(), u"增加(&A)"_s);
    const int c = picker.FieldColumn(u"Code"_s);
    EXPECT_EQ(picker.Rows()->headerData(c, Qt::Horizontal).toString(), u"类别"_s);
    EXPECT_EQ(picker.DBGrid1->columnWidth(c), 228);
    EXPECT_EQ(picker.Rows()->rowCount(), 2);
    TModalScript script;
    script.then<TFrmReaderTypeDataEdit>([](TFrmReaderTypeDataEdit* dlg) {
        dlg->EditCode->setText(u"访客"_s);
        dlg->BtSaveExit->click();
    });
    picker.BtAdd->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(picker.Rows()->rowCount(), 3);
    picker.DBGrid1->setCurrentIndex(picker.Rows()->index(0, c));
    picker.BtConfirm->click();
    EXPECT_EQ(picker.ResultCode, picker.Rows() ? picker.Rows()->index(0, c).data().toString() : u"学生"_s);
    EXPECT_FALSE(picker.ResultCode.isEmpty());
}

TEST_P(ReaderTypeTest, WithoutTheRightThePickerOnlyChoosesAndTheEditorAndTheListRefuse)
{
    // zhang holds every right but 读者类别.
    db().exec(u"INSERT INTO SystemUser (UseCode, UseName, Duty) VALUES ('zhang', '张三', '操作员')"_s);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        db().exec(u"INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"_s, {id, id != 4});
    AppSession().operatorCode = u"zhang"_s;
    const auto limitDay = [this] { return db().scalar(u"SELECT LimitDay FROM ReaderType WHERE Code = '学生'"_s).toInt(); };

    {
        TFrmFindReaderSort picker;
        ShowActive(picker);
        EXPECT_FALSE(picker.BtAdd->isEnabled());
        bool editorOpened = false;
        TModalScript guard;
        guard.then<TFrmReaderTypeDataEdit>([&editorOpened](TFrmReaderTypeDataEdit* dlg) {
            editorOpened = true;
            dlg->reject();
        });
        QTest::mouseClick(picker.BtAdd, Qt::LeftButton);
        QTest::keyClick(picker.DBGrid1, Qt::Key_A, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(editorOpened);
        EXPECT_EQ(picker.Rows()->rowCount(), 2);
        const int c = picker.FieldColumn(u"Code"_s);
        picker.DBGrid1->setCurrentIndex(picker.Rows()->index(1, c));
        QTest::mouseClick(picker.BtConfirm, Qt::LeftButton);
        EXPECT_EQ(picker.ResultCode, picker.Rows() ? picker.Rows()->index(1, c).data().toString() : QString());
        EXPECT_FALSE(picker.ResultCode.isEmpty());
    }

    // The editor, however it was reached, saves nothing: neither a new type nor a change.
    {
        TFrmReaderTypeDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(u"访客"_s);
        QTest::mouseClick(dlg.BtSaveExit, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{TReaderTypeRules::NoRightMessage});
        EXPECT_EQ(TReaderTypeRules::NoRightMessage, u"没有读者类别的权限,不能修改读者类别!"_s);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.EditCode->text(), u"访客"_s);   // the input stays
        EXPECT_EQ(types().size(), 2);
        EXPECT_FALSE(types().contains(u"访客"_s));
    }
    // 学生's loan days set to 45 in the editor and saved with `save`.
    const auto changeStudents = [](QPushButton* TFrmReaderTypeDataEdit::*save) {
        TFrmReaderTypeDataEdit dlg;
        dlg.AddMode = 2;
        dlg.KeyField = u"Code"_s;
        dlg.KeyValue = u"学生"_s;
        ShowActive(dlg);
        dlg.EditLimitDay->setText(u"45"_s);
        QTest::mouseClick(dlg.*save, Qt::LeftButton);
    };
    seam.clear();
    changeStudents(&TFrmReaderTypeDataEdit::BtSaveAdd);
    EXPECT_EQ(seam.texts(), QStringList{TReaderTypeRules::NoRightMessage});
    EXPECT_EQ(limitDay(), 30);
    EXPECT_FALSE(db().inTransaction());
    seam.clear();
    {
        TFrmReaderTypeData w;
        ShowActive(w);
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"教师"_s));   // no reader has it
        seam.answers = {mbOk};
        QTest::mouseClick(w.BtDelete, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{TReaderTypeRules::NoRightMessage});
        EXPECT_EQ(types().size(), 2);
    }

    // Granted the right, the same operator changes types.
    db().exec(u"UPDATE UserModule SET Ifcheck = ? WHERE Usecode = 'zhang' AND ModuleId = 4"_s, {true});
    seam.clear();
    changeStudents(&TFrmReaderTypeDataEdit::BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(limitDay(), 45);
}

TEST_P(ReaderTypeTest, TheReaderLookupEditorShowsItsThreeTables)
{
    TFrmReaderFirstData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"读者词库"_s);
    EXPECT_EQ(w.CurrentTable, u"Readerdept"_s);
    EXPECT_EQ(w.LbTitle->text(), u"部门"_s);
    EXPECT_EQ(w.SBtExit->text(), u"退  出"_s);
    struct Table {
        const char* table;
        const char* title;
    };
    for (const Table& t : {Table{"ReaderAddr", "地址"}, Table{"BookRemark", "备注"}, Table{"Readerdept", "部门"}}) {
        w.TableButton(QString::fromLatin1(t.table))->click();
        EXPECT_EQ(w.LbTitle->text(), QString::fromUtf8(t.title));
        EXPECT_EQ(w.DBGrid1->model()->headerData(w.DBGrid1Model->columnOfField(u"Code"_s), Qt::Horizontal).toString(),
                  QString::fromUtf8(t.title));
    }
    // A department entered with F2 and Enter is there for the reader editor.
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    w.DBGrid1->edit(w.DBGrid1->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(u"计算机系"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(db().scalar(u"SELECT Code FROM Readerdept"_s).toString(), u"计算机系"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// What a librarian met: a department of the column's 50 characters typed after a blank passed the
// check of its width and then failed on the engine's own ("CHECK constraint failed"). The blanks
// around a value are no part of it: it is saved without them; a longer one is still refused.
TEST_P(ReaderTypeTest, ALookupValueWithABlankAroundItIsSavedWithoutTheBlank)
{
    TFrmReaderFirstData w;
    ShowActive(w);
    ASSERT_EQ(w.CurrentTable, u"Readerdept"_s);
    const QString department = QString(25, u'D') + QString(25, u'x');
    for (const QString& typed : {u" "_s + department, department + u"  "_s, u" "_s + department + u"y"_s}) {
        SCOPED_TRACE(typed.size());
        seam.clear();
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);   // 新增
        w.DBGrid1->edit(w.DBGrid1->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        if (typed.trimmed().size() > 50) {
            EXPECT_EQ(seam.texts(), QStringList{u"输入的部门超过50个字符！"_s});
            w.AdoqData->Cancel();
            continue;
        }
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM Readerdept WHERE Code = ?"_s, {department}).toInt(), 1);
        db().exec(u"DELETE FROM Readerdept"_s);
        w.OpenTable();
    }
}

namespace {
// The reader editor telling when its checks before the save's transaction have passed.
class TCheckedReaderEdit : public TFrmReaderDataEdit {
public:
    std::function<void()> checked;
    bool CheckInput() override
    {
        const bool ok = TFrmReaderDataEdit::CheckInput();
        if (ok && checked)
            std::exchange(checked, {})();
        return ok;
    }
};
} // namespace

// The type deleted at one workstation while a reader of it is saved at another, both released
// at once, round after round: the type goes and the reader is refused, or the reader is saved
// and the type stays.
TEST_P(ReaderTypeTest, ATypeDeletedWhileAReaderOfItIsSavedGoesOnlyWithoutHim)
{
    TRaceRounds other(testDb().params(), &TSchema::ColumnKind);
    ASSERT_TRUE(other.ready()) << other.error().toStdString();
    QStringList wrong;
    int saved = 0;
    const int rounds = 25;
    for (int round = 1; round <= rounds; ++round) {
        const QString type = u"类%1"_s.arg(round);
        const QString code = u"N%1"_s.arg(round);
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, CeQty1, LimitDay1) VALUES (?, 5, 30, 2, 14)"_s,
                  {type});
        seam.clear();
        TCheckedReaderEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(code);
        dlg.EditName->setText(u"孙%1"_s.arg(round));
        dlg.EditSort->setText(type);
        TDeleteOutcome removal;
        // The list's delete (its question answered) on the other workstation, released with the
        // click, or every other round once the editor's checks before its transaction passed.
        other.RoundFrom(
            [&](const std::function<void()>& go) {
                if (round % 2 == 0)
                    dlg.checked = go;
                else
                    go();
                dlg.BtSaveExit->click();
            },
            [&](TDbConnection& c) {
                removal = TRowGuard::Delete(c, u"ReaderType"_s, u"Code"_s, {type}, TReaderTypeRules::DeleteGuard());
            });
        const bool typeThere = db().scalar(u"SELECT 1 FROM ReaderType WHERE Code = ?"_s, {type}).isValid();
        const bool readerThere = db().scalar(u"SELECT 1 FROM Readerinfo WHERE Code = ?"_s, {code}).isValid();
        saved += readerThere;
        bool right = false;
        if (removal.done())
            right = !typeThere && !readerThere && seam.texts() == QStringList{TReaderRules::NoTypeMessage}
                    && dlg.isVisible();
        else if (removal.kind == TDeleteOutcome::Refused)
            right = typeThere && readerThere && removal.text == TReaderTypeRules::InUseMessage && seam.texts().isEmpty()
                    && !dlg.isVisible();
        if (!right)
            wrong << u"round %1: type deleted %2 (%3), there %4; reader there %5; said %6"_s.arg(round)
                         .arg(removal.done())
                         .arg(removal.text)
                         .arg(typeThere)
                         .arg(readerThere)
                         .arg(seam.texts().join(u'|'));
        if (dlg.isVisible())
            dlg.reject();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rounds << " rounds wrong:\n"
                                 << wrong.join(u'\n').toStdString();
    std::cout << "the reader was saved first in " << saved << " of " << rounds << " rounds\n";
}

ZERDO_INSTANTIATE_ENGINES(ReaderTypeTest);

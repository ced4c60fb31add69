// The pre-catalogue's windows on both engines: the editor by its differences from the book
// editor (no code, numbering within the pre-catalogue, the publisher when the ISBN box is left),
// 转库 (the copy, the record kept or gone, a code taken, a failure half-way) and 批量删除 by the
// list's own condition.

#include "CatalogueTest.h"
#include "uBookCond.h"
#include "uBookDataPreEdit.h"
#include "uBookPreData.h"
#include "uCatalogueRules.h"
#include "uMarcIn.h"
#include "uSqlDataSet.h"
#include "LookShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
class BookPreTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zzA', 'ZA', '测试甲', '00')"_s);
        db().exec(u"INSERT INTO BookPub (Code, Isbn) VALUES ('社甲', '7-50')"_s);
        // The catalogue already holds copies of class ZA.
        db().exec(u"INSERT INTO Bookinfo (Code, Name, SortCode, SortNum, Scode) VALUES ('B001', '旧书', 'ZA', '7', 'ZA/7')"_s);
        pre(u"数据库原理"_s, u"7-111"_s, 12.5);
        pre(u"操作系统"_s, u"7-222"_s, 20.25);
        pre(u"O'Reilly 手册"_s, u"7-333"_s, 7);
    }
    void pre(const QString& name, const QString& isbn, double price)
    {
        db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn, BookPrice, AvePrice, SortCode, SortNum, Scode, Writer, RegDate) "
                  "VALUES (?, ?, ?, ?, 'ZB', '1', 'ZB/1', '某人', ?)"_s,
                  {name, isbn, price, price / 2, DateValue(QDate(2026, 3, 4))});
    }
    qint64 preId(const QString& name)
    {
        return db().scalar(u"SELECT Id FROM BookinfoPre WHERE Name = ?"_s, {name}).toLongLong();
    }
    static QStringList listed(TFrmBookPreData& w)
    {
        return ListedRows(w.ADOqData, u"Name"_s);
    }
    void failOn(const char* event, const char* table)
    {
        AddRefusingTrigger(db(), QString::fromLatin1(table), u"forced"_s, {}, QString::fromLatin1(event));
    }
};
} // namespace

TEST_P(BookPreTest, TheEditorNumbersWithinThePreCatalogueAndFindsThePublisherOnLeavingTheIsbn)
{
    TFrmBookPreDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    SaveLook(dlg, u"bookpre_edit.png"_s);
    EXPECT_EQ(dlg.windowTitle(), u"图书预编"_s);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditISBN);
    for (QWidget* w : {static_cast<QWidget*>(dlg.EditCode), static_cast<QWidget*>(dlg.DBEdit4), static_cast<QWidget*>(dlg.ChkSet),
                       static_cast<QWidget*>(dlg.Rb1), static_cast<QWidget*>(dlg.Rb2)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    // Enter in the ISBN box moves on; leaving it finds the publisher.
    QTest::keyClicks(dlg.EditISBN, u"7-50-1234"_s);
    QTest::keyClick(dlg.EditISBN, Qt::Key_Return);
    EXPECT_EQ(dlg.EditPublisher->text(), u"社甲"_s);

    // Any class text is taken; the first record of ZA is number 1 though the catalogue has ZA/7,
    // the next ZB one follows the pre-catalogue's own ZB/1.
    const struct {
        QString typed, num, scode;
    } cases[] = {{u"ZA"_s, u"1"_s, u"ZA/1"_s}, {u"XX"_s, u"1"_s, u"XX/1"_s}, {u"ZB"_s, u"2"_s, u"ZB/2"_s}};
    for (const auto& c : cases) {
        dlg.EditSort->setFocus();
        dlg.EditSort->setText(c.typed);
        QTest::keyClick(dlg.EditSort, Qt::Key_Tab);
        EXPECT_EQ(dlg.DBEdit8->text(), c.num) << c.typed.toStdString();
        EXPECT_EQ(dlg.EditSCode->text(), c.scode);
    }
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();

    // Title and class are required, then 保存增加 with copy-previous starts from the saved one.
    dlg.EditSort->setFocus();
    dlg.EditSort->setText(u"ZA"_s);
    QTest::keyClick(dlg.EditSort, Qt::Key_Tab);
    dlg.BtSaveAdd->click();
    EXPECT_EQ(seam.texts(), QStringList{TCatalogueRules::RequiredMessage});
    seam.clear();
    dlg.EditName->setText(u"新书"_s);
    dlg.ChkCopy->setChecked(true);
    dlg.BtSaveAdd->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditISBN);
    EXPECT_EQ(values(u"SELECT Scode FROM BookinfoPre WHERE Name = '新书'"_s), QStringList{u"ZA/1"_s});
    EXPECT_EQ(dlg.LastSavedId, QString::number(preId(u"新书"_s)));
    EXPECT_EQ(dlg.EditName->text(), u"新书"_s);
    EXPECT_EQ(dlg.EditPublisher->text(), u"社甲"_s);
    EXPECT_EQ(values(u"SELECT COUNT(*) FROM Bookinfo"_s), QStringList{u"1"_s});
}

TEST_P(BookPreTest, TransferAddsACopyKeepingOrRemovingTheRecordAndWritesNothingWhenRefusedOrFailed)
{
    TFrmBookPreData w;
    ShowActive(w);
    SaveLook(w, u"bookpre_list.png"_s);
    EXPECT_EQ(w.windowTitle(), u"图书预编"_s);
    EXPECT_TRUE(w.ChkZk->isChecked());
    EXPECT_EQ(w.EditQty->text(), u"3"_s);
    const qint64 first = preId(u"数据库原理"_s);
    auto copies = [&] { return values(u"SELECT Code FROM Bookinfo WHERE Name = '数据库原理' ORDER BY Code"_s); };
    auto transfer = [&](const QString& name, const QStringList& typed) {
        seam.clear();
        seam.inputs = std::deque<QString>(typed.begin(), typed.end());
        ASSERT_TRUE(w.ADOqData->Locate(u"Id"_s, preId(name)));
        w.Btzk->click();
    };

    // Kept twice: two copies of one record, with its description, not lent, no search codes.
    transfer(u"数据库原理"_s, {u"C001"_s});
    transfer(u"数据库原理"_s, {u"C002"_s});
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(copies(), (QStringList{u"C001"_s, u"C002"_s}));
    {
        auto q = db().exec(u"SELECT BookPrice, AvePrice, Scode, Writer, RegDate, IsOut, Py FROM Bookinfo WHERE Code = 'C002'"_s);
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.5);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 6.25);
        EXPECT_EQ(q.value(2).toString(), u"ZB/1"_s);
        EXPECT_EQ(q.value(3).toString(), u"某人"_s);
        EXPECT_EQ(TDbConnection::toDate(q.value(4)), QDate(2026, 3, 4));
        EXPECT_TRUE(q.isNull(5));
        EXPECT_TRUE(q.isNull(6));
    }

    // Refused: an empty or cancelled code, a code taken in any letter case.
    const struct {
        const char* name;
        QStringList typed;
        QString message;
    } refused[] = {
        {"empty", {u""_s}, TCatalogueRules::TransferNoCodeMessage},
        {"cancelled", {}, TCatalogueRules::TransferNoCodeMessage},
        {"taken", {u"c001"_s}, TCatalogueRules::TransferCodeTakenMessage},
    };
    w.ChkZk->setChecked(false);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        transfer(u"数据库原理"_s, c.typed);
        EXPECT_EQ(seam.texts(), QStringList{c.message});
        EXPECT_EQ(seam.shown.value(0).icon, TMsgIcon::None);
        EXPECT_EQ(copies().size(), 2);
        EXPECT_EQ(values(u"SELECT COUNT(*) FROM BookinfoPre WHERE Id = ?"_s, {first}), QStringList{u"1"_s});
    }

    // Unchecked: the record goes with the transfer.
    transfer(u"数据库原理"_s, {u"C003"_s});
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(copies().size(), 3);
    EXPECT_TRUE(values(u"SELECT Id FROM BookinfoPre WHERE Id = ?"_s, {first}).isEmpty());
    EXPECT_EQ(w.EditQty->text(), u"2"_s);

    // The delete fails: the copy goes back with it.
    failOn("DELETE", "BookinfoPre");
    transfer(u"操作系统"_s, {u"C004"_s});
    EXPECT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.lastText(), u"转库出错：图书编号“C004”没有转入书库，预编记录保持原样。\n原因：forced"_s);
    EXPECT_TRUE(values(u"SELECT Code FROM Bookinfo WHERE Code = 'C004'"_s).isEmpty());
    EXPECT_EQ(values(u"SELECT COUNT(*) FROM BookinfoPre WHERE Name = '操作系统'"_s), QStringList{u"1"_s});
}

// A copy the engine refuses (a trigger of the site, a code longer than its column) is told with
// the code typed before the engine's cause; nothing is written and the record stays.
TEST_P(BookPreTest, ATransferTheEngineRefusesIsToldWithItsCodeBeforeTheCause)
{
    AddRefusingTrigger(db(), u"Bookinfo"_s, u"此编号不收"_s, u"NEW.Code = 'X9'"_s);
    TFrmBookPreData w;
    ShowActive(w);
    w.ChkZk->setChecked(false);
    const QString tooLong(31, u'C');
    const QString checkFailed = engine() == TDbEngine::SQLite
                                    ? u"CHECK constraint failed: length(Code) <= 30"_s
                                    : u"new row for relation \"bookinfo\" violates check constraint \"bookinfo_code_check\""_s;
    const struct {
        QString code;
        QString said;
    } cases[] = {
        {u"X9"_s, u"转库出错：图书编号“X9”未能写入书库，预编记录保持原样。\n原因：此编号不收"_s},
        {tooLong, u"转库出错：图书编号“%1”未能写入书库，预编记录保持原样。\n原因：%2"_s.arg(tooLong, checkFailed)},
    };
    for (const auto& c : cases) {
        seam.clear();
        seam.inputs = {c.code};
        ASSERT_TRUE(w.ADOqData->Locate(u"Id"_s, preId(u"数据库原理"_s)));
        w.Btzk->click();
        EXPECT_EQ(seam.texts(), QStringList{c.said});
        EXPECT_EQ(values(u"SELECT Code FROM Bookinfo"_s), QStringList{u"B001"_s});
        EXPECT_EQ(values(u"SELECT COUNT(*) FROM BookinfoPre WHERE Name = '数据库原理'"_s), QStringList{u"1"_s});
    }
}

TEST_P(BookPreTest, TheBatchDeleteRemovesExactlyTheListedRows)
{
    TFrmBookPreData w;
    ShowActive(w);
    auto remaining = [&] { return values(u"SELECT Name FROM BookinfoPre ORDER BY Id"_s); };

    // Cancelled: nothing goes.
    seam.answers = {mbCancel};
    w.BtDelAll->click();
    EXPECT_EQ(seam.texts(), QStringList{u"是否删除显示的全部记录？"_s});
    EXPECT_EQ(remaining().size(), 3);

    // A quick search with a quote lists one row; only that one goes.
    w.Editcode->setText(u"O'Re"_s);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    EXPECT_EQ(listed(w), QStringList{u"O'Reilly 手册"_s});
    seam.clear();
    seam.answers = {mbOk};
    w.BtDelAll->click();
    EXPECT_EQ(remaining(), (QStringList{u"数据库原理"_s, u"操作系统"_s}));
    EXPECT_TRUE(listed(w).isEmpty());

    // A cancelled condition dialog leaves the list and its condition: again only what is shown.
    pre(u"数据结构"_s, u"7-444"_s, 3);
    w.Editcode->setText(u"数据"_s);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    EXPECT_EQ(listed(w), (QStringList{u"数据库原理"_s, u"数据结构"_s}));
    TModalScript script;
    script.then<TFrmBookCond>([](TFrmBookCond* dlg) {
        SaveLook(*dlg, u"bookpre_cond.png"_s);
        EXPECT_FALSE(dlg->EditCode->isVisible());
        EXPECT_FALSE(dlg->CmbState->isVisible());
        EXPECT_FALSE(dlg->ChkCode->isVisible());
        dlg->EditName->setText(u"操作"_s);
        dlg->BtCancel->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(script.finished());
    seam.clear();
    seam.answers = {mbOk};
    w.BtDelAll->click();
    EXPECT_EQ(remaining(), QStringList{u"操作系统"_s});

    // The condition dialog's terms for the records; its code terms add nothing.
    script.then<TFrmBookCond>([](TFrmBookCond* dlg) {
        dlg->EditCode->setText(u"nothing"_s);
        dlg->CmbState->setCurrentText(u"外借"_s);
        dlg->EditName->setText(u"操作"_s);
        dlg->BtConfirm->click();
    });
    w.BtFind->click();
    EXPECT_EQ(listed(w), QStringList{u"操作系统"_s});
    EXPECT_EQ(w.EditQty->text(), u"1"_s);
}

TEST_P(BookPreTest, TheListAddsEditsAndDeletesRecordsById)
{
    TFrmBookPreData w;
    ShowActive(w);
    ASSERT_TRUE(w.ADOqData->Locate(u"Id"_s, preId(u"操作系统"_s)));
    seam.answers = {mbOk};
    w.BtDelete->click();
    EXPECT_EQ(seam.texts(), QStringList{u"是否删除此记录？"_s});
    EXPECT_EQ(values(u"SELECT Name FROM BookinfoPre ORDER BY Id"_s), (QStringList{u"数据库原理"_s, u"O'Reilly 手册"_s}));
    EXPECT_EQ(w.CurrentId(), QString::number(preId(u"O'Reilly 手册"_s)));
    EXPECT_EQ(w.EditQty->text(), u"2"_s);

    TModalScript script;
    script.then<TFrmBookPreDataEdit>([](TFrmBookPreDataEdit* dlg) {
        EXPECT_EQ(dlg->EditName->text(), u"O'Reilly 手册"_s);
        dlg->EditName->setText(u"改名"_s);
        dlg->BtSaveExit->click();
    });
    w.BtEdit->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(w.ADOqData->FieldByName(u"Name"_s)->AsString(), u"改名"_s);
    script.then<TFrmBookPreDataEdit>([](TFrmBookPreDataEdit* dlg) {
        dlg->EditName->setText(u"加一"_s);
        dlg->EditSort->setText(u"ZA"_s);
        dlg->BtSaveExit->click();
    });
    w.BtAdd->click();
    EXPECT_EQ(w.ADOqData->FieldByName(u"Name"_s)->AsString(), u"加一"_s);
    EXPECT_EQ(w.EditQty->text(), u"3"_s);

    // Marc导入: the dialog, then the list and its footer read again.
    script.then<TFrmMarcIn>([this](TFrmMarcIn* dlg) {
        pre(u"导入的"_s, u"7-555"_s, 1);
        dlg->BtCancel->click();
    });
    w.BtMarc->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(w.EditQty->text(), u"4"_s);
    EXPECT_EQ(w.ADOqData->FieldByName(u"Name"_s)->AsString(), u"加一"_s);
}

ZERDO_INSTANTIATE_ENGINES(BookPreTest);

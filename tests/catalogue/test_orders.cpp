// Book orders and periodical subscriptions on both engines: the amount from either box in exact
// money, the order number tested on leaving its box and again in the save, read-only when
// editing, the arrivals counted by the catalogue and "清除购齐", the quick search and the terms
// of the condition dialogs.

#include "CatalogueTest.h"
#include "uBookDataEdit.h"
#include "uOrderCond.h"
#include "uOrderData.h"
#include "uOrderDataEdit.h"
#include "uOrderRules.h"
#include "uSqlDataSet.h"
#include "LookShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// OrderTest seeds each test with three book orders, two periodical subscriptions and one class
// row, on every engine named by ZERDO_INSTANTIATE_ENGINES below.
class OrderTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to write to, so the seed rows
        // are not inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests read RegQty against BeBuy. D1 starts at 0 and reaches 3 of 3 once three
        // matching books are catalogued. D2 is already over at 4 of 3, and D3 is short at 1 of 2.
        // The writers '王' and '王五' and the YName values feed the searches.
        db().exec(u"INSERT INTO BookShort (Code, Name, YName, Sortcode, Writer, RegQty, BeBuy) VALUES "
                  "('D1', '数据库', 'Database', 'TP31', '王', 3, 0), ('D2', '网络', 'Net', 'TP3', '李', 3, 4), "
                  "('D3', '算法', 'Algo', 'TP31', '王五', 2, 1)"_s);
        // Q1 has 12 of 12 and is cleared, while Q2 has 0 of 12 and stays. The writers differ only
        // in their last character, and the PostNo values '2-1' and '3-5' tell the two rows apart
        // for the condition search.
        db().exec(u"INSERT INTO MagzOrder (Code, Name, Sortcode, Writer, PostNo, RegQty, BeBuy) VALUES "
                  "('Q1', '读者', 'Z1', '编辑部甲', '2-1', 12, 12), ('Q2', '文摘', 'Z1', '编辑部乙', '3-5', 12, 0)"_s);
        // Gives class TP31 a row in Type, the class under which the arrivals test catalogues its
        // books.
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zT', 'TP31', '计算', '00')"_s);
    }
    // Gives the Code of every row in the list's data set, in the order the data set holds them.
    static QStringList listed(TFrmOrderData& w)
    {
        return ListedRows(w.ADOqData, u"Code"_s);
    }
};
} // namespace

TEST_P(OrderTest, TheAmountFollowsEitherBoxAndTheNumberIsUniqueAndFixed)
{
    TFrmBookShortDataEdit dlg;
    // AddMode 1 opens the editor for a new row, while 2 (used below) loads the row that KeyField
    // and KeyValue name.
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"图书征订"_s);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    EXPECT_EQ(dlg.DTPRegDate->date(), BusinessDate);
    SaveLook(dlg, u"order_edit.png"_s);
    struct Case {
        QLineEdit* box;
        QString qty, price, sum;
    };
    // Each case is traced as qty × price. 4 × 12.5 gives "50.00" and 3 × 0.1 gives exactly "0.30",
    // always with two decimals. A non-numeric or empty side leaves the amount empty.
    const QList<Case> cases{
        {dlg.EditPrice, u"4"_s, u"12.5"_s, u"50.00"_s},
        {dlg.EditQty, u"3"_s, u"0.1"_s, u"0.30"_s},
        {dlg.EditQty, u"x"_s, u"2"_s, u""_s},      // not a number: no amount
        {dlg.EditPrice, u""_s, u"2"_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.qty + u'×' + c.price).toStdString());
        // Clearing the amount first stops a previous case's value from standing in for an expected
        // empty one.
        dlg.EditSum->clear();
        dlg.EditQty->setText(c.qty);
        dlg.EditPrice->setText(c.price);
        // setText alone does not leave a box, so the focus and Tab are what run the box's exit
        // handling that recomputes the amount.
        c.box->setFocus();
        QTest::keyClick(c.box, Qt::Key_Tab);
        EXPECT_EQ(dlg.EditSum->text(), c.sum);
    }
    seam.clear();
    // The lower-case "d1" is still reported as taken against D1, and the box is emptied, which is
    // why the next save lacks a code.
    leave(dlg.EditCode, u"d1"_s);
    EXPECT_EQ(seam.texts(), QStringList{TOrderRules::CodeTakenMessage});
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    seam.clear();
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{TOrderRules::RequiredMessage});
    // Taken meanwhile: refused inside the save, nothing written.
    seam.clear();
    dlg.EditCode->setText(u"D9"_s);
    dlg.EditName->setText(u"新书"_s);
    dlg.EditQty->setText(u"4"_s);
    dlg.EditPrice->setText(u"12.5"_s);
    // The row is inserted after the box check would pass but before the save, so only the save's
    // own check can refuse it. The count of 1 shows the dialog wrote no second D9.
    db().exec(u"INSERT INTO BookShort (Code, Name) VALUES ('D9', '别的')"_s);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{TOrderRules::CodeTakenMessage});
    EXPECT_EQ(values(u"SELECT COUNT(*) FROM BookShort WHERE Code = 'D9'"_s), QStringList{u"1"_s});
    db().exec(u"DELETE FROM BookShort WHERE Code = 'D9'"_s);
    seam.clear();
    // The texts set above did not leave any box, so Tab out of the price computes 4 × 12.5 = 50
    // before the save, and that value is read back as BookSum.
    dlg.EditPrice->setFocus();
    QTest::keyClick(dlg.EditPrice, Qt::Key_Tab);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    auto q = db().exec(u"SELECT BookSum, RegQty, BookPrice FROM BookShort WHERE Code = 'D9'"_s);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 50);
    EXPECT_EQ(q.value(1).toInt(), 4);
    EXPECT_EQ(dlg.LastSavedCode, u"D9"_s);
}

TEST_P(OrderTest, EditingKeepsTheNumber)
{
    // Editing: the number cannot change, the title has the focus.
    TFrmMagzOrderDataEdit edit;
    // The editor loads Q2 by its Code, and only the name is changed, so the save must keep the
    // same key.
    edit.AddMode = 2;
    edit.KeyField = u"Code"_s;
    edit.KeyValue = u"Q2"_s;
    ShowActive(edit);
    EXPECT_EQ(edit.windowTitle(), u"征订信息"_s);
    EXPECT_TRUE(edit.EditCode->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), edit.EditName);
    EXPECT_EQ(edit.CmbPubfreq->count(), 10);
    SaveLook(edit, u"order_edit_magz.png"_s);
    edit.EditName->setText(u"文摘新"_s);
    seam.clear();
    edit.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(values(u"SELECT Name FROM MagzOrder WHERE Code = 'Q2'"_s), QStringList{u"文摘新"_s});
}

TEST_P(OrderTest, ArrivalsCountedByTheCatalogueAndTheFullyArrivedLinesCleared)
{
    // Each book matches D1's name and class, which makes the catalogue's count for D1 read 3. D3
    // shares the class but not the name.
    for (int i = 1; i <= 3; ++i) {
        TFrmBookDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.ChkSet->setChecked(false);
        dlg.EditCode->setText(u"B%1"_s.arg(i));
        dlg.EditName->setText(u"数据库"_s);
        dlg.EditSort->setText(u"TP31"_s);
        // Each dialog is destroyed at the end of its iteration, after its save.
        dlg.BtSaveExit->click();
    }
    TFrmBookShortData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"图书征订"_s);
    SaveLook(w, u"order_list.png"_s);
    // The BeBuy shown in the list is the catalogue's count, not the seeded 0.
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"D1"_s));
    EXPECT_EQ(w.ADOqData->FieldByName(u"BeBuy"_s)->AsInteger(), 3);
    w.BtClear->click();
    // BeBuy 3 of 3 goes; 4 over 3 and 1 of 2 stay, and the list shows what is left.
    EXPECT_EQ(values(u"SELECT Code FROM BookShort ORDER BY Code"_s), (QStringList{u"D2"_s, u"D3"_s}));
    // The list is reloaded after the clear, not only the table.
    EXPECT_EQ(listed(w), (QStringList{u"D2"_s, u"D3"_s}));
    TFrmMagzOrderData m;
    ShowActive(m);
    // Q1 (12 of 12) goes and Q2 (0 of 12) stays.
    m.BtClear->click();
    EXPECT_EQ(listed(m), QStringList{u"Q2"_s});
}

TEST_P(OrderTest, TheQuickSearchAndTheConditionTerms)
{
    TFrmBookShortData w;
    ShowActive(w);
    struct Quick {
        QString text;
        QStringList found;
    };
    // "algo" finds D3 through its YName "Algo" whatever the case. "D" hits every code. "_" is
    // matched literally and finds nothing.
    for (const Quick& c : QList<Quick>{{u"algo"_s, {u"D3"_s}}, {u"D"_s, {u"D1"_s, u"D2"_s, u"D3"_s}}, {u"_"_s, {}}}) {
        w.Editcode->setText(c.text);
        QTest::keyClick(w.Editcode, Qt::Key_Return);
        EXPECT_EQ(listed(w), c.found) << c.text.toStdString();
    }
    struct Case {
        const char* what;
        QList<std::pair<QString, QString>> boxes;
        QStringList found;
    };
    // A class alone is a containment match, so "TP3" hits TP31 and TP3. After another term the
    // class must match exactly: 网 with TP31 misses D2, whose class is TP3. 王 hits both 王 and 王五,
    // and "net" finds "Net".
    const QList<Case> cases{
        {"class alone contains", {{u"Sortcode"_s, u"TP3"_s}}, {u"D1"_s, u"D2"_s, u"D3"_s}},
        {"class after a term is exact", {{u"Name"_s, u"网"_s}, {u"Sortcode"_s, u"TP31"_s}}, {}},
        {"class after a term matches exactly", {{u"Name"_s, u"网"_s}, {u"Sortcode"_s, u"TP3"_s}}, {u"D2"_s}},
        {"writer", {{u"Writer"_s, u"王"_s}}, {u"D1"_s, u"D3"_s}},
        {"original title", {{u"YName"_s, u"net"_s}}, {u"D2"_s}},
    };
    // Each queued handler runs when the next dialog of its type opens modally. BtFind's click
    // returns only after that dialog closes, and finished() confirms the handler ran.
    TModalScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.then<TFrmBookShortCond>([&c](TFrmBookShortCond* dlg) {
            EXPECT_EQ(dlg->focusWidget(), dlg->EditCode);
            for (const auto& [column, text] : c.boxes)
                qobject_cast<QLineEdit*>(dlg->Box(column))->setText(text);
            dlg->BtConfirm->click();
        });
        w.BtFind->click();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(listed(w), c.found);
    }
    TFrmMagzOrderData m;
    ShowActive(m);
    script.then<TFrmMagzOrderCond>([](TFrmMagzOrderCond* dlg) {
        SaveLook(*dlg, u"order_cond_magz.png"_s);
        qobject_cast<QLineEdit*>(dlg->Box(u"Writer"_s))->setText(u"乙"_s);
        dlg->BtConfirm->click();
    });
    m.BtFind->click();
    EXPECT_EQ(listed(m), QStringList{u"Q2"_s});
    script.then<TFrmMagzOrderCond>([](TFrmMagzOrderCond* dlg) {
        // "2-" matches Q1's PostNo '2-1' and not Q2's '3-5'.
        qobject_cast<QLineEdit*>(dlg->Box(u"PostNo"_s))->setText(u"2-"_s);
        dlg->BtConfirm->click();
    });
    m.BtFind->click();
    EXPECT_EQ(listed(m), QStringList{u"Q1"_s});
}

ZERDO_INSTANTIATE_ENGINES(OrderTest);

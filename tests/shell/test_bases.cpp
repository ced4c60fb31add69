// The condition dialog base (Enter moves on, Esc cancels, the confirmed condition) and the picker
// base (preset search text, keys of the search box and the grid, what confirming and leaving
// hand back).

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uBaseCond.h"
#include "uFindCode.h"
#include "uMessages.h"
#include "uPublic.h"

#include <QClipboard>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// ---- Condition dialog -------------------------------------------------------------------------

namespace {
class TCodeCond : public TFrmBaseCond {
public:
    TCodeCond()
    {
        auto* layout = new QFormLayout(Panel1);
        EditFrom = new QLineEdit(Panel1);
        EditTo = new QLineEdit(Panel1);
        layout->addRow(QStringLiteral("起始编号:"), EditFrom);
        layout->addRow(QStringLiteral("终止编号:"), EditTo);
        // Focus runs EditFrom, then EditTo, then BtConfirm. The Enter test expects Enter to follow
        // this chain, so reordering these calls changes where Enter lands.
        setTabOrder(EditFrom, EditTo);
        setTabOrder(EditTo, BtConfirm);
        // Both boxes are handed to the base's key handling. The tests rely on it for Enter moving
        // focus on and Esc rejecting the dialog from inside a box.
        AttachKeyHandler(EditFrom);
        AttachKeyHandler(EditTo);
    }

    QLineEdit* EditFrom;
    QLineEdit* EditTo;

protected:
    // Condition is reset first, so a refused confirm, or a second one, keeps no terms from an
    // earlier attempt. Returning false keeps the dialog open, as the refusal test expects. With
    // From "B" and To "A", "B" > "A", so the check refuses and focus goes back to EditFrom.
    bool BuildCondition() override
    {
        Condition = TSqlCondition();
        const QString from = EditFrom->text().trimmed();
        const QString to = EditTo->text().trimmed();
        // The bounds are compared only when both are filled, and the comparison is a plain QString
        // comparison by code units. So "A10" < "A9", and From "A9" with To "A10" is refused.
        if (!from.isEmpty() && !to.isEmpty() && from > to) {
            ShowInfo(QStringLiteral("起始编号不能大于终止编号！"));
            EditFrom->setFocus();
            return false;
        }
        // Terms are joined with &&, and each value is bound to a placeholder. No box gives empty
        // sql, one box gives "Code >= ?", and both give "(Code >= ?) AND (Code <= ?)" with values
        // in From, To order.
        if (!from.isEmpty())
            Condition = Condition && TSqlCondition(QStringLiteral("Code >= ?"), {from});
        if (!to.isEmpty())
            Condition = Condition && TSqlCondition(QStringLiteral("Code <= ?"), {to});
        return true;
    }
};
} // namespace

TEST(ConditionDialog, EnterMovesOnAndEscCancels)
{
    TScriptedSeam seam;
    TCodeCond dlg;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查询条件"));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("请输入查询条件(空格为所有):"));
    EXPECT_EQ(dlg.BtConfirm->text(), QStringLiteral("确定"));
    EXPECT_EQ(dlg.BtCancel->text(), QStringLiteral("取消"));
    // Both the dialog and Panel1 are expected to carry the same window colour.
    for (const QWidget* w : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.Panel1)})
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 242, 222));

    dlg.EditFrom->setFocus();
    QTest::keyClicks(dlg.EditFrom, QStringLiteral("A1"));
    // Return in EditFrom moves focus to EditTo, and keypad Enter in EditTo moves it to BtConfirm.
    // Neither key closes the dialog.
    QTest::keyClick(dlg.EditFrom, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditTo);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(dlg.EditTo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.BtConfirm);
    EXPECT_TRUE(dlg.isVisible());

    dlg.EditTo->setFocus();
    // Esc closes as Rejected, and the empty seam.shown shows that no message box was raised on the
    // way out.
    QTest::keyClick(dlg.EditTo, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(ConditionDialog, ConfirmHandsOverTheConditionWithItsValues)
{
    struct Case {
        const char* from;
        const char* to;
        const char* sql;
        QVariantList values;
    };
    // The empty case yields empty sql and no values. The third case puts quote and comment text
    // into To, and it must appear only in values while the sql keeps its two placeholders.
    const Case cases[] = {
        {"", "", "", {}},
        {"A1", "", "Code >= ?", {QStringLiteral("A1")}},
        {"A1", "B9' or 1=1 --", "(Code >= ?) AND (Code <= ?)", {QStringLiteral("A1"), QStringLiteral("B9' or 1=1 --")}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh seam and dialog, so no message or condition carries from one case
        // to the next.
        TScriptedSeam seam;
        TCodeCond dlg;
        ShowActive(dlg);
        dlg.EditFrom->setText(QString::fromUtf8(c.from));
        dlg.EditTo->setText(QString::fromUtf8(c.to));
        QTest::mouseClick(dlg.BtConfirm, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible()) << c.from;
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.from;
        EXPECT_EQ(dlg.Condition.sql(), QString::fromUtf8(c.sql)) << c.from;
        EXPECT_EQ(dlg.Condition.values(), c.values) << c.from;
    }
}

TEST(ConditionDialog, ARefusedConditionKeepsTheDialogOpen)
{
    TScriptedSeam seam;
    TCodeCond dlg;
    dlg.EditFrom->setText(QStringLiteral("B"));
    dlg.EditTo->setText(QStringLiteral("A"));
    // The dialog runs modally through exec. The script step acts on the open TCodeCond: the
    // refused confirm must leave it visible, and BtCancel then ends exec with Rejected.
    TModalScript script;
    script.then<TCodeCond>([&](TCodeCond* d) {
        QTest::mouseClick(d->BtConfirm, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->BtCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(script.forcedClose());
    // Exactly one message is expected, the one for From being greater than To.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("起始编号不能大于终止编号！")});
}

TEST(ConditionDialog, TextTheDatabaseCannotStoreIsRefusedNamingItsBox)
{
    TScriptedSeam seam;
    TCodeCond dlg;
    ShowActive(dlg);
    QTest::keyClicks(dlg.EditFrom, QStringLiteral("A1"));
    // The clipboard holds "B" followed by a NUL character, and Ctrl+V pastes it into EditTo.
    QApplication::clipboard()->setText(QStringLiteral("B") + QChar(u'\0'));
    dlg.EditTo->setFocus();
    QTest::keyClick(dlg.EditTo, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(dlg.BtConfirm, Qt::LeftButton);
    // The refusal names the box by its form caption from the constructor, without the colon. The
    // dialog stays open, Condition stays empty and focus returns to EditTo.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("“终止编号”中含有不能保存的字符，请清除后重新输入！")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Condition.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditTo);
    // The box's text is selected: what is typed next replaces it.
    QTest::keyClicks(dlg.EditTo, QStringLiteral("B9"));
    QTest::mouseClick(dlg.BtConfirm, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After the retyped "B9", the confirm goes through with values in From, To order.
    EXPECT_EQ(dlg.Condition.values(), (QVariantList{QStringLiteral("A1"), QStringLiteral("B9")}));
}

// ---- Picker -------------------------------------------------------------------------------------

namespace {
struct TBook {
    QString code;
    QString name;
};

// There are four fixed books, and codes B01 and B02 share the prefix "B0". A preset of "b0"
// therefore lists 2 rows, and "b" also lists 2.
const QList<TBook> kBooks{{QStringLiteral("A01"), QStringLiteral("红楼梦")},
                          {QStringLiteral("B01"), QStringLiteral("西游记")},
                          {QStringLiteral("B02"), QStringLiteral("水浒传")},
                          {QStringLiteral("C01"), QStringLiteral("三国演义")}};

// A picker over a fixed list: mode 0 matches the start of the code, mode 1 the name anywhere.
// The grid titles are captions; the field names travel in the header's field-name role.
class TBookPicker : public TFrmFindCode {
public:
    // withName false builds a one-column grid with codes only, for the no-name cases.
    explicit TBookPicker(bool withName = true, QList<TBook> books = kBooks)
        : m_withName(withName)
        , m_books(std::move(books))
    {
    }

    // Records each text RunSearch received, in order, so tests can check how many searches ran and
    // with what.
    QStringList searches;

protected:
    // Each call builds a new model. Column 0 carries the caption for display and "code" in
    // FieldNameRole, and column 1 does the same with "name" when m_withName is set.
    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override
    {
        searches << text;
        auto rows = std::make_unique<QStandardItemModel>(0, m_withName ? 2 : 1);
        rows->setHeaderData(0, Qt::Horizontal, QStringLiteral("编号"));
        rows->setHeaderData(0, Qt::Horizontal, QStringLiteral("code"), FieldNameRole);
        if (m_withName) {
            rows->setHeaderData(1, Qt::Horizontal, QStringLiteral("书名"));
            rows->setHeaderData(1, Qt::Horizontal, QStringLiteral("name"), FieldNameRole);
        }
        for (const TBook& b : m_books) {
            // Mode 0 is a case-insensitive prefix match on the code, and mode 1 a case-sensitive
            // substring match on the name. Empty text matches every book in both modes, which is
            // why an unpreset picker lists 4 rows. "记" in mode 1 matches only 西游记.
            const bool match = FindMode == 0 ? b.code.startsWith(text, Qt::CaseInsensitive) : b.name.contains(text);
            if (!match)
                continue;
            QList<QStandardItem*> row{new QStandardItem(b.code)};
            if (m_withName)
                row << new QStandardItem(b.name);
            rows->appendRow(row);
        }
        return rows;
    }

private:
    bool m_withName;
    QList<TBook> m_books;
};

// Yields 0 while the picker has no model, so it can be called before any search has run.
int rowCount(const TFrmFindCode& picker)
{
    return picker.Rows() ? picker.Rows()->rowCount() : 0;
}

void doubleClickRow(TFrmFindCode& picker, int row)
{
    // What the window system delivers: a click, then the double click.
    const QPoint at = picker.DBGrid1->visualRect(picker.Rows()->index(row, 0)).center();
    QTest::mouseClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

TEST(Picker, WithoutRowsOnlyLeavingClosesItAndNothingIsChosen)
{
    TScriptedSeam seam;
    TBookPicker picker;
    // "Z" starts no code, so the preset search leaves the grid empty.
    picker.ResultCode = QStringLiteral("Z");
    ShowActive(picker);
    EXPECT_EQ(picker.Edit1->text(), QStringLiteral("Z"));
    ASSERT_EQ(rowCount(picker), 0);

    // With no rows, Return still moves focus to the grid. Return in the grid, a double click on
    // empty space and BtConfirm all leave the picker open.
    QTest::keyClick(picker.Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), picker.DBGrid1);
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    QTest::mouseClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(picker.isVisible());
    QTest::mouseClick(picker.BtConfirm, Qt::LeftButton);
    EXPECT_TRUE(picker.isVisible());

    // Only Esc closes it, as Rejected, and the preset "Z" is emptied rather than handed back.
    QTest::keyClick(picker.DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    EXPECT_EQ(picker.ResultCode, QString());
    EXPECT_EQ(picker.ResultName, QString());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(Picker, ThePresetTextSearchesAndTheKeysChooseARow)
{
    TBookPicker picker;
    picker.ResultCode = QStringLiteral("b0");
    ShowActive(picker);
    // The picker opens untitled, in mode 0, with the code-search caption and the shared window
    // colour.
    EXPECT_EQ(picker.windowTitle(), QString());
    EXPECT_EQ(picker.FindMode, 0);
    EXPECT_EQ(picker.TbCaption->text(), QStringLiteral("按编码查找"));
    for (const QWidget* w : {static_cast<QWidget*>(&picker), static_cast<QWidget*>(picker.Panel2),
                             static_cast<QWidget*>(picker.ToolBar1)})
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 242, 222));
    EXPECT_EQ(picker.Edit1->text(), QStringLiteral("b0"));
    EXPECT_EQ(QApplication::focusWidget(), picker.Edit1);
    // The preset text is searched once on showing, and focus starts in Edit1.
    EXPECT_EQ(picker.searches, QStringList{QStringLiteral("b0")});
    ASSERT_EQ(rowCount(picker), 2);

    // Typing searches again.
    QTest::keyClick(picker.Edit1, Qt::Key_End);
    // Typing at the end gives "b02" and narrows the grid to 1 row. Backspace restores "b0" and its
    // 2 rows.
    QTest::keyClick(picker.Edit1, Qt::Key_2);
    EXPECT_EQ(picker.searches.last(), QStringLiteral("b02"));
    EXPECT_EQ(rowCount(picker), 1);
    QTest::keyClick(picker.Edit1, Qt::Key_Backspace);
    ASSERT_EQ(rowCount(picker), 2);

    // Down leaves Edit1 for the grid. The grid's own Down then moves to the second row, B02, and
    // Return accepts it with its name.
    QTest::keyClick(picker.Edit1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), picker.DBGrid1);
    QTest::keyClick(picker.DBGrid1, Qt::Key_Down);
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("B02"));
    EXPECT_EQ(picker.ResultName, QStringLiteral("水浒传"));
}

TEST(Picker, TextTheDatabaseCannotStoreIsRefusedAndTheBoxKeepsItsSearch)
{
    TScriptedSeam seam;
    TBookPicker picker;
    picker.ResultCode = QStringLiteral("b");
    ShowActive(picker);
    ASSERT_EQ(rowCount(picker), 2);
    // The pasted text ends in a NUL character, so the paste is refused with a message naming the
    // search box.
    QApplication::clipboard()->setText(QStringLiteral("0") + QChar(u'\0'));
    QTest::keyClick(picker.Edit1, Qt::Key_End);
    QTest::keyClick(picker.Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("“查找内容”中含有不能保存的字符，请清除后重新输入！")});
    // The box keeps "b", and no second search runs, since searches still holds only "b".
    EXPECT_EQ(picker.Edit1->text(), QStringLiteral("b"));
    EXPECT_EQ(picker.searches, QStringList{QStringLiteral("b")});
    EXPECT_EQ(rowCount(picker), 2);
    // The search goes on as typed.
    QTest::keyClick(picker.Edit1, Qt::Key_0);
    QTest::keyClick(picker.Edit1, Qt::Key_2);
    EXPECT_EQ(picker.searches.last(), QStringLiteral("b02"));
    EXPECT_EQ(rowCount(picker), 1);
}

TEST(Picker, DoubleClickAndConfirmChooseTheRowAndAOneColumnGridGivesNoName)
{
    struct Case {
        bool withName;
        bool doubleClick;
        const char* code;
        const char* name;
    };
    // A double click on row 3 chooses C01. BtConfirm with no row moved to chooses the first row,
    // A01. The one-column grid gives an empty name either way.
    const Case cases[] = {{true, true, "C01", "三国演义"},
                          {true, false, "A01", "红楼梦"},
                          {false, true, "C01", ""},
                          {false, false, "A01", ""}};
    for (const Case& c : cases) {
        TBookPicker picker(c.withName);
        ShowActive(picker);
        ASSERT_EQ(rowCount(picker), 4);
        if (c.doubleClick)
            doubleClickRow(picker, 3);
        else
            QTest::mouseClick(picker.BtConfirm, Qt::LeftButton);
        EXPECT_EQ(picker.result(), QDialog::Accepted) << c.code;
        EXPECT_EQ(picker.ResultCode, QString::fromUtf8(c.code));
        EXPECT_EQ(picker.ResultName, QString::fromUtf8(c.name));
    }
}

TEST(Picker, HidingTheNameColumnLeavesOneColumnShown)
{
    TBookPicker picker;
    ShowActive(picker);
    // With column 1 hidden, Return, Return is expected to give the code but no name, even though
    // the model still holds the name column.
    picker.DBGrid1->setColumnHidden(1, true);
    QTest::keyClick(picker.Edit1, Qt::Key_Return);
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("A01"));
    EXPECT_EQ(picker.ResultName, QString());
}

TEST(Picker, EveryWayOfLeavingEmptiesAPresetResult)
{
    struct Case {
        const char* how;
        // std::function lets the differently typed lambdas share one array.
        std::function<void(TBookPicker&)> leave;
    };
    const Case cases[] = {
        {"Esc in the search box", [](TBookPicker& p) { QTest::keyClick(p.Edit1, Qt::Key_Escape); }},
        {"Esc in the grid", [](TBookPicker& p) { QTest::keyClick(p.DBGrid1, Qt::Key_Escape); }},
        {"退出(&E)", [](TBookPicker& p) { QTest::mouseClick(p.BtCancel, Qt::LeftButton); }},
        {"the close box", [](TBookPicker& p) { p.close(); }},
    };
    for (const Case& c : cases) {
        TBookPicker picker;
        // The preset "B" lists 2 rows, and a preset name is set too, so the test checks that
        // leaving empties both.
        picker.ResultCode = QStringLiteral("B");
        picker.ResultName = QStringLiteral("旧名");
        ShowActive(picker);
        ASSERT_EQ(rowCount(picker), 2) << c.how;
        c.leave(picker);
        // Each way of leaving must close as Rejected and empty both ResultCode and ResultName.
        EXPECT_FALSE(picker.isVisible()) << c.how;
        EXPECT_EQ(picker.result(), QDialog::Rejected) << c.how;
        EXPECT_EQ(picker.ResultCode, QString()) << c.how;
        EXPECT_EQ(picker.ResultName, QString()) << c.how;
    }
}

TEST(Picker, EachShowStartsOverInCodeMode)
{
    TBookPicker picker;
    TModalScript script;
    // In the first run the test switches to mode 1 and searches "记", which matches only B01, then
    // accepts it with Return, Return.
    script.then<TBookPicker>([](TBookPicker* p) {
        EXPECT_EQ(p->FindMode, 0);
        p->FindMode = 1;
        p->Edit1->setText(QStringLiteral("记"));
        EXPECT_EQ(rowCount(*p), 1);
        QTest::keyClick(p->Edit1, Qt::Key_Return);
        QTest::keyClick(p->DBGrid1, Qt::Key_Return);
    });
    // The second show is expected back in mode 0, with the accepted B01 as the new preset, so it
    // lists one row before being cancelled.
    script.then<TBookPicker>([](TBookPicker* p) {
        EXPECT_EQ(p->FindMode, 0);
        EXPECT_EQ(p->Edit1->text(), QStringLiteral("B01"));   // the last choice is the new preset
        EXPECT_EQ(rowCount(*p), 1);
        QTest::mouseClick(p->BtCancel, Qt::LeftButton);
    });
    EXPECT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("B01"));
    // Cancelling the second run empties the ResultCode kept from the first.
    EXPECT_EQ(picker.exec(), QDialog::Rejected);
    EXPECT_EQ(picker.ResultCode, QString());
    // finished expects both script steps to have run, and forcedClose that neither run needed
    // closing from outside.
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
}

// A picker over the database: the field names come from the query even when the grid shows
// captions, and the search text is a bound LIKE pattern.
namespace {
// Picks SystemUser rows through the given connection. The query aliases the columns to Code and
// Name, so the field names come from the query while the headers show captions.
class TOperatorPicker : public TFrmFindCode {
public:
    explicit TOperatorPicker(TDbConnection& conn)
        : m_conn(conn)
    {
    }

protected:
    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override
    {
        // The grid model scrolls both ways, so its query is not forward-only.
        QSqlQuery q(m_conn.database());
        // The dialect supplies the LIKE expression on UseCode, and the search text goes in only as
        // the bound value.
        q.prepare(QStringLiteral("SELECT UseCode AS Code, UseName AS Name FROM SystemUser WHERE ")
                  + m_conn.dialect().like(QStringLiteral("UseCode")) + QStringLiteral(" ORDER BY UseCode"));
        // The pattern is built in StartsWith mode. The test below shows that "_" in the typed text
        // matches only a literal underscore.
        q.addBindValue(LikePattern(text, TLikeMode::StartsWith));
        // A failed query throws EDbError with the driver's error text instead of returning an
        // empty model.
        if (!q.exec())
            throw EDbError(q.lastError().text());
        auto rows = std::make_unique<QSqlQueryModel>();
        rows->setQuery(std::move(q));
        rows->setHeaderData(0, Qt::Horizontal, QStringLiteral("用户编码"));
        rows->setHeaderData(1, Qt::Horizontal, QStringLiteral("用户名称"));
        return rows;
    }

private:
    // Held by reference, so the connection must outlive the picker.
    TDbConnection& m_conn;
};

using DbPickerTest = DbTest;
} // namespace

TEST_P(DbPickerTest, ReadsCodeAndNameByFieldNameAndMatchesTypedTextLiterally)
{
    db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName) VALUES (?, ?)"),
              {QStringLiteral("a_b"), QStringLiteral("甲")});
    db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName) VALUES (?, ?)"),
              {QStringLiteral("axb"), QStringLiteral("乙")});
    TOperatorPicker picker(db());
    picker.ResultCode = QStringLiteral("A_");
    ShowActive(picker);
    // "A_" matches a_b but not axb. This shows that "_" is no wildcard and that case is ignored
    // here.
    ASSERT_EQ(rowCount(picker), 1);   // "_" is no wildcard
    // Columns are found by field name regardless of case, and a header caption finds no column.
    EXPECT_EQ(picker.FieldColumn(QStringLiteral("CODE")), 0);
    EXPECT_EQ(picker.FieldColumn(QStringLiteral("name")), 1);
    EXPECT_EQ(picker.FieldColumn(QStringLiteral("用户编码")), -1);
    // With no row moved to, confirm takes the first and only row, a_b, and its name 甲.
    QTest::mouseClick(picker.BtConfirm, Qt::LeftButton);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("a_b"));
    EXPECT_EQ(picker.ResultName, QStringLiteral("甲"));
}

// DbPickerTest uses TEST_P, so its tests run only through this instantiation.
ZERDO_INSTANTIATE_ENGINES(DbPickerTest);

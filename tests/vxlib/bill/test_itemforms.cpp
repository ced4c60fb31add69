// The item forms: the quantity dialog over a grid's line (its edits, F2, Enter in the last
// edit, leaving without posting), the new-part form (a save with its derived codes and a
// refused save that keeps what was typed) and the item-name picker (one, several and no
// match), on both engines where they reach the database.

#include "BillFixture.h"
#include "ImeFixture.h"
#include "uVXAddItemRct.h"
#include "uVXDBGrid.h"
#include "uVXDBVGrid.h"
#include "uVXLabelEdit.h"
#include "uVXNewMaterial.h"
#include "uVXSelectItemName.h"
#include "uVxMemTable.h"

#include <QTest>

#include <memory>

namespace {

// A grid over item lines; `withPlus` adds the columns of the stock-out form.
struct TLinesGrid {
    // Five fields: Qty is an integer and the others are 30-character strings. The one row is
    // filled by position, so the stock-out grid gets Qty 2 and Charger 王, and the other grid gets
    // Model X1 and Qty 2; the remaining fields stay null.
    explicit TLinesGrid(bool stockOut = false)
    {
        const QStringList names = stockOut ? QStringList{u"ItemCode"_s, u"ItemName"_s, u"Qty"_s, u"Charger"_s, u"Class"_s}
                                           : QStringList{u"ItemCode"_s, u"ItemName"_s, u"Model"_s, u"Qty"_s, u"Price"_s};
        for (const QString& n : names)
            table.FieldDefs().Add(n, n == u"Qty"_s ? ftInteger : ftString, n == u"Qty"_s ? 0 : 30);
        table.CreateTable();
        table.Open();
        table.AppendRecord({u"A001"_s, u"O'Hara pump"_s, stockOut ? QVariant(2) : QVariant(u"X1"_s),
                            stockOut ? QVariant(u"王"_s) : QVariant(2)});
        // The stock-out grid differs from the other only in its columns and in this object name;
        // the stock-out test expects pickers on Charger and Class.
        parent.setObjectName(stockOut ? u"FrmRpSOutItem"_s : u"FrmRpInItem"_s);
        grid = new TVXDBGrid(&parent);
        grid->SetDataSource(&source);
        grid->Columns().RebuildColumns();
        // Only the non-stock-out grid has a Model column; the dialog test expects its edit to be
        // linked read-only.
        if (TVXColumn* model = grid->ColumnByFieldName(u"Model"_s))
            model->SetReadOnly(true);
        // The dialog takes its label captions from the column titles, so the first edit is
        // expected to read 编号.
        grid->Columns()[0]->Title()->SetCaption(u"编号"_s);
        parent.resize(500, 200);
        ShowActive(parent);
    }
    // Deleting the grid in the body takes it off its parent before the members are destroyed
    // (parent, then source, then table), so it never outlives the source or table it shows.
    ~TLinesGrid() { delete grid; }

    TVxMemTable table;
    // Declared after table, so the source is built on a table that already exists.
    TDataSource source{&table};
    QWidget parent;
    TVXDBGrid* grid;
};

TEST(AddItemDialog, ItsEditsFollowTheGridsColumnsAndF2PostsTheLine)
{
    TLinesGrid lines;
    TModalScript script;
    script.then<TFrmAddItemRct>([](TFrmAddItemRct* form) {
        EXPECT_EQ(form->windowTitle(), u"请输入数量"_s);
        QStringList fields;
        for (tVXDBLabelEdit* e : form->Edits)
            fields << e->DataField();
        EXPECT_EQ(fields, (QStringList{u"ItemCode"_s, u"ItemName"_s, u"Model"_s, u"Qty"_s, u"Price"_s}));
        // The edits stack from (80, 65) in steps of 22, so the fifth, Price, sits at (80, 153).
        for (int i = 0; i < form->Edits.size(); ++i)
            EXPECT_EQ(form->Edits[i]->geometry().topLeft(), QPoint(80, 65 + 22 * i)) << i;
        EXPECT_EQ(form->Edits[0]->LabelCaption(), u"编号"_s);
        EXPECT_FALSE(form->Edits[0]->isEnabled());
        EXPECT_FALSE(form->Edits[1]->isEnabled());
        EXPECT_TRUE(form->EditFor(u"Model"_s)->LinkReadOnly());
        EXPECT_FALSE(form->EditFor(u"Qty"_s)->LinkReadOnly());
        tVXDBLabelEdit* qty = form->EditFor(u"Qty"_s);
        EXPECT_EQ(form->focusWidget(), qty);
        qty->selectAll();
        QTest::keyClicks(qty, u"7"_s);
        // F2 posts the line; the test then sees the table back in dsBrowse with the typed 7.
        QTest::keyClick(qty, Qt::Key_F2);
    });
    ShowAddItemDialog(lines.grid);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(lines.table.State(), dsBrowse);
    EXPECT_EQ(lines.table.FieldByName(u"Qty"_s)->AsInteger(), 7);
}

TEST(AddItemDialog, EnterInTheLastEditPostsAndEscCancels)
{
    const struct {
        int key;
        int qty;
    } cases[] = {{Qt::Key_Return, 8}, {Qt::Key_Escape, 2}};
    for (const auto& c : cases) {
        TLinesGrid lines;
        TModalScript script;
        script.then<TFrmAddItemRct>([&](TFrmAddItemRct* form) {
            tVXDBLabelEdit* qty = form->EditFor(u"Qty"_s);
            qty->selectAll();
            QTest::keyClicks(qty, u"8"_s);
            form->Edits.last()->setFocus();
            QTest::keyClick(form->Edits.last(), Qt::Key(c.key));
        });
        ShowAddItemDialog(lines.grid);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose()) << c.key;
        EXPECT_EQ(lines.table.State(), dsBrowse);
        EXPECT_EQ(lines.table.FieldByName(u"Qty"_s)->AsInteger(), c.qty) << c.key;
    }
}

TEST(AddItemDialog, OnlyForTheItemCodeAndWithTheStockOutFormsPickers)
{
    {
        TLinesGrid lines;
        // Index 1 is ItemName; the dialog opens only for the item-code column, and the script has
        // no step for it.
        lines.grid->SetSelectedIndex(1);
        TModalScript script;   // a dialog would be closed by force
        ShowAddItemDialog(lines.grid);
        EXPECT_FALSE(script.forcedClose());
    }
    TLinesGrid lines(true);
    TModalScript script;
    script.then<TFrmAddItemRct>([](TFrmAddItemRct* form) {
        QStringList fields;
        for (tVXDBLabelEdit* e : form->Edits)
            fields << e->DataField() + (e->Button().Visible() ? u"..."_s : u""_s);
        EXPECT_EQ(fields, (QStringList{u"ItemCode"_s, u"ItemName"_s, u"Qty"_s, u"Charger..."_s, u"Class..."_s}));
        QTest::keyClick(form, Qt::Key_Escape);
    });
    ShowAddItemDialog(lines.grid);
    EXPECT_TRUE(script.finished());
}

// ---------------------------------------------------------------------------------------------

class ItemFormsTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        imeFile = dir.filePath(u"Ime.DCT"_s);
        // Read against the new-part test's expectations, each ImeLine gives a character's WB, WBH
        // and PY letters in that order, so 齿轮 becomes PY "cl", WBH "sh" and WB "hl".
        ASSERT_TRUE(WriteImeTable(imeFile, {ImeLine(u"齿"_s, 'h', 's', 'c'), ImeLine(u"轮"_s, 'l', 'h', 'l')}));
        target.FieldDefs().Add(u"ItemCode"_s, ftString, 30);
        target.CreateTable();
        target.Open();
        target.AppendRecord({u"OLD"_s});
        TField* f = target.FieldByName(u"ItemCode"_s);
        // Each text set on the target field is recorded before it is stored, so `handled` shows
        // what reached the field through its text handler and how often.
        f->OnSetText = [this](TField* field, const QString& text) {
            handled << text;
            field->SetAsString(text);
        };
    }

    // Types into a row of a vertical grid, reached with Enter from the first, and leaves it
    // with Enter.
    static void typeRow(TVXDBVGrid* grid, int row, const QString& text)
    {
        grid->setFocus();
        // Row 0 is selected first, so `row` Enters always count from the top; each Enter moves one
        // row down.
        grid->SetSelectedIndex(0);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClicks(grid, text);
        QTest::keyClick(grid, Qt::Key_Return);
    }

    QVariantList item(const QString& code)
    {
        // The columns come in the order of the expectations: ItemName, Model, PartsCode,
        // LevelCode, PY, WBH, WB.
        auto q = db().exec(u"SELECT ItemName, Model, PartsCode, LevelCode, PY, WBH, WB FROM tMaterial WHERE ItemCode = ?"_s,
                           {code});
        QVariantList row;
        // No matching row gives an empty list; otherwise there are seven values, with nulls read
        // as empty strings.
        if (q.next())
            for (int i = 0; i < 7; ++i)
                row << q.value(i).toString();
        return row;
    }

    QString imeFile;
    TVxMemTable target;
    QStringList handled;
};

TEST_P(ItemFormsTest, TheNewPartFormSavesTheItemWithItsCodes)
{
    // The seeded "OLD" is cleared so the form sees an empty item code and derives one.
    target.Edit();
    target.FieldByName(u"ItemCode"_s)->Clear();
    target.Post();
    TModalScript script;
    script.then<TFrmNewMaterial>([&](TFrmNewMaterial* form) {
        EXPECT_EQ(form->windowTitle(), u"新件"_s);
        form->ImeTableFile = imeFile;
        EXPECT_EQ(form->DBVBase->Columns().Count(), 2);
        EXPECT_EQ(form->Base2->Columns().Count(), 2);
        EXPECT_EQ(form->dbvPlus->Columns().Count(), 1);
        EXPECT_EQ(form->TblMaterial()->FieldByName(u"ItemName"_s)->AsString(), u"齿轮"_s);
        // typeRow leaves Base2 row 0 with Enter, so the next keys go into row 1, PartsCode; both
        // are stored upper-cased as "X9" and "P 77".
        typeRow(form->Base2, 0, u"x9"_s);
        QTest::keyClicks(form->Base2, u"p 77"_s);
        QTest::keyClick(form->Base2, Qt::Key_Return);   // the last row: on to the next grid
        EXPECT_EQ(form->focusWidget(), form->dbvPlus);
        QTest::keyClick(form->dbvPlus, Qt::Key_F5);
    });
    // The third argument fills ItemName, which the script checks before typing.
    ShowNewMaterialForm(target.FieldByName(u"ItemCode"_s), {}, u"齿轮"_s);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_TRUE(seam.shown.isEmpty()) << qPrintable(seam.texts().join(u'|'));
    // An empty item code is the parts code; the level code what follows its first space.
    EXPECT_EQ(item(u"P 77"_s), (QVariantList{u"齿轮"_s, u"X9"_s, u"P 77"_s, u"77"_s, u"cl"_s, u"sh"_s, u"hl"_s}));
    // The new name also gets a tMaterialName row, with PY from the IME letters and OrderID 2, one
    // above the seeded row.
    auto q = db().exec(u"SELECT PY, WBH, WB, OrderID FROM tMaterialName WHERE ItemName = ?"_s, {u"齿轮"_s});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"cl"_s);
    EXPECT_EQ(q.value(3).toInt(), 2);
    EXPECT_EQ(target.FieldByName(u"ItemCode"_s)->AsString(), u"P 77"_s);
    // The derived code reaches the calling field once, through its text handler.
    EXPECT_EQ(handled, QStringList{u"P 77"_s});
}

TEST_P(ItemFormsTest, ARefusedSaveShowsTheErrorAndKeepsWhatWasTyped)
{
    TModalScript script;
    script.then<TFrmNewMaterial>([&](TFrmNewMaterial* form) {
        form->ImeTableFile = imeFile;
        // Row 1 of Base2 is PartsCode; ItemName stays null because the form was opened without a
        // name.
        typeRow(form->Base2, 1, u"q1"_s);
        QTest::keyClick(form->Base2, Qt::Key_F5);   // no item name: the database refuses
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Error);
        EXPECT_TRUE(seam.lastText().contains(u"值不能为空"_s)) << qPrintable(seam.lastText());
        // After the refusal the form keeps the typed parts code in its upper-cased form, so the
        // same record can be saved again.
        EXPECT_EQ(form->TblMaterial()->FieldByName(u"PartsCode"_s)->AsString(), u"Q1"_s);
        // Row 1 of DBVBase is ItemName; with it filled, the second F5 saves, and the item code
        // again comes from the parts code Q1.
        typeRow(form->DBVBase, 1, u"Gear"_s);
        QTest::keyClick(form->DBVBase, Qt::Key_F5);
    });
    // No calling field and no name: the form still saves to tMaterial.
    ShowNewMaterialForm(nullptr, {}, {});
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(item(u"Q1"_s).value(0), QVariant(u"Gear"_s));
}

TEST_P(ItemFormsTest, SelectItemNameTakesOneOffersSeveralAndOpensTheNewPartFormForNone)
{
    enum Window { None, Picker, NewPart };
    const struct {
        QString name, model;
        bool byModel;
        Window window;
        QString result;   // "" for null
    } cases[] = {
        {u"pump"_s, {}, false, None, u"A001"_s},
        {u"50%"_s, {}, false, None, u"A002"_s},       // not "500 valve"
        {u"valve"_s, u"X2"_s, true, None, u"A002"_s},
        {u"valve"_s, u"X2"_s, false, Picker, u"A003"_s},
        {u"nothing"_s, {}, false, NewPart, {}},
        {u"  "_s, {}, false, None, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from "OLD" with an empty `handled`, so a case that wrote nothing would
        // fail both checks.
        target.Edit();
        target.FieldByName(u"ItemCode"_s)->SetAsString(u"OLD"_s);
        target.Post();
        handled.clear();
        module.SysControl.NameFilterByModel = c.byModel;
        TModalScript script;
        if (c.window == Picker)
            script.then<TFrmSelectItemName>([](TFrmSelectItemName* form) {
                EXPECT_EQ(form->windowTitle(), u"请选择品种"_s);
                EXPECT_EQ(column(form->Items(), u"编号"_s), (QStringList{u"A002"_s, u"A003"_s}));
                QTest::keyClick(form->dbgrid, Qt::Key_Down);
                QTest::keyClick(form->dbgrid, Qt::Key_Return);
            });
        if (c.window == NewPart)
            script.then<TFrmNewMaterial>([](TFrmNewMaterial* form) {
                EXPECT_EQ(form->TblMaterial()->FieldByName(u"ItemName"_s)->AsString(), u"nothing"_s);
                QTest::keyClick(form, Qt::Key_Escape);
            });
        SelectItemName(c.name, c.model, target.FieldByName(u"ItemCode"_s));
        EXPECT_TRUE(script.finished()) << qPrintable(c.name);
        EXPECT_FALSE(script.forcedClose()) << qPrintable(c.name);
        EXPECT_EQ(target.FieldByName(u"ItemCode"_s)->AsString(), c.result) << qPrintable(c.name);
        // Even a null result passes through the handler once, as an empty text.
        EXPECT_EQ(handled, QStringList{c.result}) << qPrintable(c.name);
    }
}

TEST_P(ItemFormsTest, AnItemCodeNoRowMatchesIsLookedUpAsAName)
{
    // A bill line whose item name is looked up by its item code.
    TVXRctStr bill;
    TMstSection* code = bill.MstSections().Add();
    code->FieldName = u"ItemCode"_s;
    // The bracketed name is the key column of tMaterial; BMaterial is the structure the code
    // section uses.
    code->TableName = u"tMaterial[ItemCode]"_s;
    code->ActionType = u"BMaterial"_s;
    TMstSection* name = bill.MstSections().Add();
    name->FieldName = u"ItemName"_s;
    name->TableName = u"tMaterial"_s;
    // ItemName is filled by looking up the ItemCode value; the lookup test below also shows the
    // fed field emptied when the lookup fails.
    name->LookupKey = u"ItemCode"_s;
    bill.FieldDefs().Add(u"ItemCode"_s, ftString, 30);
    bill.FieldDefs().Add(u"ItemName"_s, ftString, 60);
    bill.CreateTable();
    bill.Open();
    for (TField* f : bill.FieldList())
        f->OnSetText = [&bill](TField* field, const QString& text) { bill.FieldSetText(field, text); };
    bill.Append();

    TField* itemCode = bill.FieldByName(u"ItemCode"_s);
    // "hose" is no item code, so it is tried as a name; its one match, A004, sets the code and
    // then its looked-up name.
    itemCode->SetText(u"hose"_s);   // no item has that code; one has it in its name
    EXPECT_EQ(itemCode->AsString(), u"A004"_s);
    EXPECT_EQ(bill.FieldByName(u"ItemName"_s)->AsString(), u"Ohara hose"_s);

    TModalScript script;
    script.then<TFrmNewMaterial>([](TFrmNewMaterial* form) { QTest::keyClick(form, Qt::Key_Escape); });
    itemCode->SetText(u"gasket"_s);   // nor in a name: the new-part form opens
    EXPECT_TRUE(script.finished());
    // The new-part form was left with Escape, so the code and the name it feeds stay empty.
    EXPECT_EQ(itemCode->AsString(), u""_s);
    EXPECT_EQ(bill.FieldByName(u"ItemName"_s)->AsString(), u""_s);
}

TEST_P(ItemFormsTest, ALookupThatFailsShowsTheErrorBox)
{
    // The data side returns the failure; the bill windows' hook shows it as before: an error
    // box with the engine's words and the statement.
    TVXRctStr bill;
    TMstSection* code = bill.MstSections().Add();
    code->FieldName = u"PartNo"_s;
    // The table does not exist, so the lookup statement fails on either engine.
    code->TableName = u"tNoSuchTable[PartNo]"_s;
    TMstSection* name = bill.MstSections().Add();
    name->FieldName = u"ItemName"_s;
    name->LookupKey = u"PartNo"_s;
    bill.FieldDefs().Add(u"PartNo"_s, ftString, 30);
    bill.FieldDefs().Add(u"ItemName"_s, ftString, 60);
    bill.CreateTable();
    bill.Open();
    for (TField* f : bill.FieldList())
        f->OnSetText = [&bill](TField* field, const QString& text) { bill.FieldSetText(field, text); };
    bill.Append();
    // Preset so the last check shows the failure empties the fed field.
    bill.FieldByName(u"ItemName"_s)->SetAsString(u"old"_s);

    seam.clear();
    // Exactly one error box follows, titled with the application name and ending with the failed
    // statement; the typed value itself is kept.
    bill.FieldByName(u"PartNo"_s)->SetText(u"P-1"_s);
    ASSERT_EQ(seam.shown.size(), 1) << qPrintable(seam.texts().join(u'\n'));
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Error);
    EXPECT_EQ(seam.shown[0].caption, QCoreApplication::applicationName());
    EXPECT_TRUE(seam.shown[0].text.endsWith(u" Select ItemName From tNoSuchTable WHere PartNo =?"_s))
        << qPrintable(seam.shown[0].text);
    EXPECT_EQ(bill.FieldByName(u"PartNo"_s)->AsString(), u"P-1"_s);
    EXPECT_EQ(bill.FieldByName(u"ItemName"_s)->AsString(), u""_s) << "what it feeds is emptied";
    // Cancel discards the appended row.
    bill.Cancel();
}

// Runs every ItemFormsTest case once for each engine the macro instantiates.
ZERDO_INSTANTIATE_ENGINES(ItemFormsTest);

} // namespace

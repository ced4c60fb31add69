// The selection window and the field picker over the fixture's structures, on both engines:
// the picker by action type (and not at all for another dataset), conditions typed in the
// condition grid matched literally, the search box, F12, confirming into the calling field,
// SelectValue cancelled and confirmed, and the window position kept in ConnectSQL.ini.

#include "BillFixture.h"
#include "uFrmIME.h"
#include "uIniFile.h"
#include "uVXAddItemRct.h"
#include "uVXDBCtrls.h"
#include "uVXDBGrid.h"
#include "uVXDBVGrid.h"
#include "uVXLabelEdit.h"
#include "uVXEdits.h"
#include "uVXStdCtrls.h"
#include "uVxMemTable.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

class SelectWindowTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        if (IsSkipped())
            return;
        // A bill's lines: the item code picked from BMaterial, the name by pinyin/wubi, a date,
        // a quantity without a picker and a note without a section.
        const struct {
            // `action` null means no section; an empty action, as for Qty, gives a section with no
            // picker.
            const char16_t* field;
            TFieldType type;
            int size;
            const char16_t* action;   // null: no section
        } fields[] = {
            {u"ItemCode", ftString, 30, u"BMaterial"}, {u"ItemName", ftString, 60, u"bpywb"},
            {u"InDate", ftDate, 0, u"BGetDate"},       {u"Qty", ftInteger, 0, u""},
            {u"Note", ftString, 20, nullptr},
        };
        for (const auto& f : fields) {
            lines.FieldDefs().Add(QString::fromUtf16(f.field), f.type, f.size);
            if (f.action) {
                TMstSection* s = lines.MstSections().Add();
                s->FieldName = QString::fromUtf16(f.field);
                s->ActionType = QString::fromUtf16(f.action);
            }
        }
        lines.CreateTable();
        lines.Open();
        // Every text set on any line field is recorded as "Field=text" before being stored.
        for (TField* f : lines.FieldList())
            f->OnSetText = [this](TField* field, const QString& text) {
                handled << field->FieldName() + u"="_s + text;
                field->SetAsString(text);
            };
        // The appended line stays unposted; the keypad-plus test checks that it is never posted.
        lines.Append();
        source = std::make_unique<TDataSource>(&lines);
        grid = std::make_unique<TVXDBGrid>();
        grid->SetDataSource(source.get());
        grid->resize(500, 200);
        ShowActive(*grid);
    }
    void TearDown() override
    {
        // The grid goes before the base TearDown detaches the settings and the module.
        grid.reset();
        BillTest::TearDown();
    }

    void selectColumn(const QString& field)
    {
        TVXColumn* c = grid->ColumnByFieldName(field);
        // A failed assertion returns only from this helper, so the test goes on with the previous
        // selection.
        ASSERT_NE(c, nullptr);
        grid->SetSelectedIndex(c->Index());
    }

    // Types a condition value into the condition grid and runs the query with Enter.
    static void query(TFrmSelect* form, const QString& typed)
    {
        // A structure with conditions opens on the condition page, and Enter runs the query and
        // switches to the list; without typed text the query has no condition.
        EXPECT_EQ(form->Pages->currentWidget(), form->Condition);
        if (!typed.isEmpty())
            QTest::keyClicks(form->DBGridCondition, typed);
        QTest::keyClick(form->DBGridCondition, Qt::Key_Return);
        EXPECT_EQ(form->Pages->currentWidget(), form->Find);
    }

    TVXRctStr lines;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TVXDBGrid> grid;
    QStringList handled;
};

TEST_P(SelectWindowTest, ThePickerGoesByTheFieldsActionType)
{
    VXTools().ShowDatePicker = [](TField* field, QWidget*) { field->SetAsDate(QDate(2026, 3, 1)); };

    selectColumn(u"Note"_s);
    // Note has no section, so the only result is the one message; the other pickers in this test
    // must show none (the final check is still 1).
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_EQ(seam.texts(), QStringList{u"请先设置数据浏览结构!!"_s});

    selectColumn(u"Qty"_s);
    // Qty's section has an empty action type: nothing opens and no text reaches the field.
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_TRUE(handled.isEmpty());

    selectColumn(u"InDate"_s);
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_EQ(lines.FieldByName(u"InDate"_s)->AsDate(), QDate(2026, 3, 1));
    ASSERT_EQ(handled.size(), 1);
    EXPECT_TRUE(handled[0].startsWith(u"InDate="_s)) << qPrintable(handled[0]);

    handled.clear();
    selectColumn(u"ItemName"_s);
    {
        TModalScript script;
        script.then<TFrmIME>([](TFrmIME* ime) {
            // bpywb opens the IME window keyed by the field name; "b" plus Return picks 泵, the
            // tMaterialName row with PY "b".
            EXPECT_EQ(ime->Key, u"IItemName"_s);
            QTest::keyClicks(ime->EdtIME, u"b"_s);
            QTest::keyClick(ime->EdtIME, Qt::Key_Return);
        });
        VXTools().ShowFieldPicker(grid.get());
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    EXPECT_EQ(lines.FieldByName(u"ItemName"_s)->AsString(), u"泵"_s);
    EXPECT_EQ(handled, QStringList{u"ItemName=泵"_s});

    handled.clear();
    selectColumn(u"ItemCode"_s);
    {
        TModalScript script;
        script.then<TFrmSelect>([](TFrmSelect* form) {
            EXPECT_EQ(form->Code(), u"BMaterial"_s);
            EXPECT_EQ(form->windowTitle(), u"请选择资料"_s);
            // Add and New show only for a grid's ItemCode under BMaterial; SelectValue, with no
            // grid, hides Add.
            EXPECT_TRUE(form->BtnAdd->isVisible());   // a grid's ItemCode under BMaterial
            EXPECT_TRUE(form->BtnNew->isVisible());
            QTest::keyClick(form, Qt::Key_Escape);
        });
        VXTools().ShowFieldPicker(grid.get());
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(seam.shown.size(), 1);
}

TEST_P(SelectWindowTest, EditsAndVerticalGridsReachThePickerToo)
{
    int picked = 0;
    // Each call sets a day one later than the last, so the two checks tell the edit's call from
    // the vertical grid's.
    VXTools().ShowDatePicker = [&picked](TField* field, QWidget*) {
        ++picked;
        field->SetAsDate(QDate(2026, 4, 1 + picked));
    };
    TVXDBEDIT edit;
    edit.SetDataSource(source.get());
    edit.SetDataField(u"InDate"_s);
    VXTools().ShowFieldPicker(&edit);
    EXPECT_EQ(lines.FieldByName(u"InDate"_s)->AsDate(), QDate(2026, 4, 2));

    TVXDBVGrid vgrid;
    vgrid.SetDataSource(source.get());
    // The vertical grid lists fields in order (ItemCode, ItemName, InDate), so index 2 is InDate.
    vgrid.SetSelectedIndex(2);   // InDate
    ASSERT_EQ(vgrid.SelectedField(), lines.FieldByName(u"InDate"_s));
    VXTools().ShowFieldPicker(&vgrid);
    EXPECT_EQ(lines.FieldByName(u"InDate"_s)->AsDate(), QDate(2026, 4, 3));
    EXPECT_EQ(handled.size(), 2);
}

TEST_P(SelectWindowTest, AnotherDatasetIsLeftAlone)
{
    TVxMemTable other;
    other.FieldDefs().Add(u"ItemCode"_s, ftString, 30);
    other.CreateTable();
    other.Open();
    other.Append();
    TDataSource otherSource(&other);
    // The other table is no TVXRctStr and has no sections, so no picker or message applies.
    grid->SetDataSource(&otherSource);
    TModalScript script;   // any window would be closed by force
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_TRUE(other.FieldByName(u"ItemCode"_s)->IsNull());
    // Restored before the local source is destroyed, so the grid never keeps a pointer to it.
    grid->SetDataSource(source.get());
}

TEST_P(SelectWindowTest, TypedConditionsAreMatchedLiterallyAndCancellingReturnsNothing)
{
    const struct {
        QString typed;
        QStringList codes;
    } cases[] = {
        {u"O'Hara"_s, {u"A001"_s}},
        {u"o'hara"_s, {u"A001"_s}},            // letter case does not count
        {u"50%"_s, {u"A002"_s}},               // '%' is no wildcard: not "500 valve"
        {u"valve"_s, {u"A002"_s, u"A003"_s}},
        {u""_s, {u"A001"_s, u"A002"_s, u"A003"_s, u"A004"_s}},   // no value: no condition
    };
    for (const auto& c : cases) {
        QStringList listed;
        TModalScript script;
        script.then<TFrmSelect>([&](TFrmSelect* form) {
            query(form, c.typed);
            listed = column(form->TblSelect(), u"ItemCode"_s);
            // Escape from the search box cancels: SelectValue returns false and leaves `value` as
            // it was.
            QTest::keyClick(form->EdtFind, Qt::Key_Escape);
        });
        QString value = u"untouched"_s;
        EXPECT_FALSE(SelectValue(u"ItemCode"_s, u"BMaterial"_s, value));
        EXPECT_EQ(value, u"untouched"_s);
        EXPECT_TRUE(script.finished());
        // Only the set of rows is checked, not their order.
        listed.sort();
        EXPECT_EQ(listed, c.codes) << qPrintable(c.typed);
    }
    EXPECT_TRUE(seam.shown.isEmpty()) << qPrintable(seam.texts().join(u'|'));
}

TEST_P(SelectWindowTest, TheSearchBoxLocatesF12SwitchesAndEnterReturnsTheRow)
{
    TModalScript script;
    script.then<TFrmSelect>([&](TFrmSelect* form) {
        query(form, {});
        EXPECT_EQ(form->focusWidget(), form->EdtFind);
        // Typing "bf" locates A002 by its PY "BFV" and shows it in the hot panel; the extra "z"
        // matches no row, which empties the panel and turns the text blue.
        EXPECT_EQ(form->LblTip->text(), u"拼音输入:"_s);   // input code mode 0: the PY column
        EXPECT_FALSE(form->BtnAdd->isVisible());           // no grid to add to

        QTest::keyClicks(form->EdtFind, u"bf"_s);
        EXPECT_EQ(form->TblSelect()->FieldByName(u"ItemCode"_s)->AsString(), u"A002"_s);
        EXPECT_EQ(form->PnlHot->text(), u"[BFV]"_s);
        EXPECT_EQ(form->EdtFind->palette().color(QPalette::Text), QColor(Qt::black));
        QTest::keyClicks(form->EdtFind, u"z"_s);
        EXPECT_EQ(form->PnlHot->text(), u""_s);
        EXPECT_EQ(form->EdtFind->palette().color(QPalette::Text), QColor(Qt::blue));

        // F6: the next input code mode; without a WB column the first menu entry is searched.
        QTest::keyClick(form->EdtFind, Qt::Key_F6);
        EXPECT_EQ(LibSettings()->InputCodeMode, 1);
        EXPECT_EQ(form->LblTip->text(), u"编号输入:"_s);

        QTest::keyClick(form->EdtFind, Qt::Key_F12);
        EXPECT_EQ(form->Pages->currentWidget(), form->Condition);
        QTest::keyClick(form->DBGridCondition, Qt::Key_F12);
        EXPECT_EQ(form->Pages->currentWidget(), form->Find);

        // The menu lists the text columns by title; 名称 becomes the search column.
        QStringList titles;
        // The menu lists the text columns by their captions, in column order; triggering entry 1
        // makes 名称 the search column, and "OHARA h" then finds "Ohara hose" regardless of letter
        // case.
        for (QAction* a : form->Menu->actions())
            titles << a->text();
        EXPECT_EQ(titles, (QStringList{u"编号"_s, u"名称"_s, u"车型"_s, u"拼音"_s}));
        form->Menu->actions()[1]->trigger();
        EXPECT_EQ(form->LblTip->text(), u"名称输入:"_s);
        form->EdtFind->clear();
        QTest::keyClicks(form->EdtFind, u"OHARA h"_s);
        EXPECT_EQ(form->PnlHot->text(), u"[Ohara hose]"_s);
        // Return confirms the located row, so SelectValue returns true with its ItemCode.
        QTest::keyClick(form->EdtFind, Qt::Key_Return);
    });
    QString value;
    EXPECT_TRUE(SelectValue(u"ItemCode"_s, u"BMaterial"_s, value));
    EXPECT_EQ(value, u"A004"_s);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
}

TEST_P(SelectWindowTest, ConfirmingWritesTheCallingFieldThroughItsHandler)
{
    selectColumn(u"ItemCode"_s);
    TModalScript script;
    script.then<TFrmSelect>([&](TFrmSelect* form) {
        // "pump" leaves one row, A001, and Return writes its code into the grid's field through
        // the field's handler.
        query(form, u"pump"_s);
        QTest::keyClick(form->EdtFind, Qt::Key_Return);
    });
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(lines.FieldByName(u"ItemCode"_s)->AsString(), u"A001"_s);
    EXPECT_EQ(handled, QStringList{u"ItemCode=A001"_s});
}

TEST_P(SelectWindowTest, KeypadPlusAddsTheRowAsALineAndAsksItsQuantity)
{
    selectColumn(u"ItemCode"_s);
    TModalScript script;
    script.then<TFrmSelect>([&](TFrmSelect* form) {
        EXPECT_TRUE(form->BtnAdd->isVisible());
        query(form, u"hose"_s);
        // The key opens the quantity dialog modally: pressed after this step, so the script
        // can act on that dialog.
        QTimer::singleShot(0, form, [form] { QTest::keyClick(form->EdtFind, Qt::Key_Plus, Qt::KeypadModifier); });
    });
    // The steps run in order: the list, the quantity dialog opened from it, then the list again
    // once the dialog has posted.
    script.then<TFrmAddItemRct>([](TFrmAddItemRct* dialog) {
        tVXDBLabelEdit* qty = dialog->EditFor(u"Qty"_s);
        ASSERT_NE(qty, nullptr);
        EXPECT_EQ(dialog->focusWidget(), qty);
        QTest::keyClicks(qty, u"3"_s);
        QTest::keyClick(qty, Qt::Key_F2);
    });
    script.then<TFrmSelect>([](TFrmSelect* form) { QTest::keyClick(form->EdtFind, Qt::Key_Escape); });
    VXTools().ShowFieldPicker(grid.get());
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(column(&lines, u"ItemCode"_s), QStringList{u"A004"_s});   // the empty line was never posted
    EXPECT_EQ(lines.FieldByName(u"Qty"_s)->AsInteger(), 3);
    // Only checked as contained, since other line fields may also be set when the line is added.
    EXPECT_TRUE(handled.contains(u"ItemCode=A004"_s)) << qPrintable(handled.join(u'|'));
}

TEST_P(SelectWindowTest, TheWindowPositionIsSavedAndReadAgain)
{
    {
        TModalScript script;
        script.then<TFrmSelect>([](TFrmSelect* form) {
            // Without conditions the list shows at once.
            EXPECT_EQ(form->Pages->currentWidget(), form->Find);
            // With no conditions there is no page to go back to, so the back button is hidden.
            EXPECT_FALSE(form->BtnPrior->isVisible());
            form->move(30, 40);
            form->resize(700, 420);
            QTest::mouseClick(form->BtnSaveWin, Qt::LeftButton);
            QTest::keyClick(form, Qt::Key_Escape);
        });
        QString value;
        EXPECT_FALSE(SelectValue(u"ItemCode"_s, u"BAll"_s, value));
        EXPECT_TRUE(script.finished());
    }
    const TIniFile ini(WindowPositionFile());
    // Positions are stored per structure, under this prefix followed by the structure code.
    const QString section = u"选择窗口BAll"_s;
    EXPECT_EQ(ini.value(section, u"Top"_s), u"40"_s);
    EXPECT_EQ(ini.value(section, u"Left"_s), u"30"_s);
    EXPECT_EQ(ini.value(section, u"Width"_s), u"700"_s);
    EXPECT_EQ(ini.value(section, u"Height"_s), u"420"_s);

    // The second open of the same structure reads back the saved geometry.
    TModalScript script;
    script.then<TFrmSelect>([](TFrmSelect* form) {
        EXPECT_EQ(form->pos(), QPoint(30, 40));
        EXPECT_EQ(form->size(), QSize(700, 420));
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QString value;
    EXPECT_FALSE(SelectValue(u"ItemCode"_s, u"BAll"_s, value));
    EXPECT_TRUE(script.finished());
}

TEST_P(SelectWindowTest, AWindowPositionThatCannotBeSavedIsToldWithItsCause)
{
    // The folder does not exist; the save is refused with a message naming the path and the cause,
    // the file is not created, and Escape still closes the window.
    const QString file = dir.filePath(u"无此文件夹/ConnectSQL.ini"_s);
    SetWindowPositionFile(file);
    TModalScript script;
    script.then<TFrmSelect>([](TFrmSelect* form) {
        QTest::mouseClick(form->BtnSaveWin, Qt::LeftButton);
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QString value;
    EXPECT_FALSE(SelectValue(u"ItemCode"_s, u"BAll"_s, value));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seam.texts(), QStringList{u"无法保存文件 "_s + file + u": 文件夹不存在"_s});
    EXPECT_FALSE(QFile::exists(file));
}

TEST_P(SelectWindowTest, TheTitleMenusSaveMarkStoresTheListsLayoutAfterAsking)
{
    // The one queued answer confirms the question asked before a hidden column is stored; its text
    // names the column by caption.
    seam.answers = {mbYes};
    TModalScript script;
    script.then<TFrmSelect>([](TFrmSelect* form) {
        query(form, {});
        form->DBGrid->ColumnByFieldName(u"Model"_s)->SetVisible(false);
        form->DBGrid->ColumnByFieldName(u"ItemName"_s)->SetWidth(150);
        // Stores the list's layout into the BMaterial structure: visibility per section and the
        // changed width as displaySize.
        form->DBGrid->TitleMenuAction(tmSaveSettings);
        QTest::keyClick(form->EdtFind, Qt::Key_Escape);
    });
    QString value;
    SelectValue(u"ItemCode"_s, u"BMaterial"_s, value);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seam.texts(), QStringList{u"是否真的要屏蔽字段!车型"_s});

    TVXRctStr stored;
    stored.LoadStructure(u"BMaterial"_s);
    const TMstSections& sections = stored.MstSections();
    // Reloading the structure shows Model hidden, ItemName at 150 and ItemCode still visible.
    const int model = FindSectionIndex(sections, u"Model"_s);
    const int name = FindSectionIndex(sections, u"ItemName"_s);
    ASSERT_GE(model, 0);
    ASSERT_GE(name, 0);
    EXPECT_FALSE(sections[model]->Visible);
    EXPECT_EQ(sections[name]->displaySize, 150);
    EXPECT_TRUE(sections[FindSectionIndex(sections, u"ItemCode"_s)]->Visible);
}

// Runs every SelectWindowTest case once for each engine the macro instantiates.
ZERDO_INSTANTIATE_ENGINES(SelectWindowTest);

} // namespace

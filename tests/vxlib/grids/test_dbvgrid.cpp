// The vertical record grid over a memory table: layout, record moves under DBGridMode, tabbing,
// the delete question, the editor's button, titles, pick lists and the candidate pad; last, what
// both data-aware grids share.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uVXDBGrid.h"
#include "uVXDBVGrid.h"
#include "uVXTools.h"
#include "uVxIMEPad.h"
#include "uVxMemTable.h"
#include "LookShots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A vertical grid on a form over a table (Id, Name, Price, Flag, Born, Clock, Stamp), five
// records, shown and focused, the message seam scripted.
class VGridFixture : public ::testing::Test {
protected:
    // Only the field definitions, the grid and its font are set here; the table stays closed and
    // the grid has no data source until a test calls open() and show(), so a test can add fields
    // or options first, as the twelve-field layout test does.
    void SetUp() override
    {
        table.FieldDefs().Add(u"Id"_s, ftInteger);
        table.FieldDefs().Add(u"Name"_s, ftString, 20);
        table.FieldDefs().Add(u"Price"_s, ftCurrency);
        table.FieldDefs().Add(u"Flag"_s, ftBoolean);
        table.FieldDefs().Add(u"Born"_s, ftDate);
        table.FieldDefs().Add(u"Clock"_s, ftTime);
        table.FieldDefs().Add(u"Stamp"_s, ftDateTime);
        form.resize(400, 360);
        grid = new TVXDBVGrid(&form);
        grid->setGeometry(10, 10, 360, 320);
        QFont f(u"Noto Sans CJK SC"_s);
        f.setPointSize(9);
        grid->setFont(f);
    }

    // Each record's values come from its Id: record 1 has Name 书1, Price 1.5, Flag true (odd Ids
    // are true), Born 2020-01-01, Clock 08:01 and Stamp 2020-02-01 09:00. The cursor is left on
    // the first record.
    void open(int records = 5)
    {
        table.Open();
        for (int id = 1; id <= records; ++id)
            table.AppendRecord({id, u"书%1"_s.arg(id), double(id) * 1.5, id % 2 == 1, QDate(2020, 1, id),
                                QTime(8, id), QDateTime(QDate(2020, 2, id), QTime(9, 0))});
        table.First();
    }

    // The data source is attached here rather than in SetUp, so the grid first lays out over an
    // already open table; processEvents lets the show and focus events run before the test sends
    // keys.
    void show()
    {
        grid->SetDataSource(&source);
        ShowActive(form);
        grid->setFocus();
        QApplication::processEvents();
    }

    // Keys go to whichever widget has focus, so once the in-place editor is open they reach the
    // editor and not the grid; with no focus widget they fall back to the grid.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : grid, Qt::Key(k), mods);
    }

    // The Id of the current record tells the tests which record the cursor is on after a move.
    int id() const { return table.FieldByName(u"Id"_s)->AsInteger(); }
    QString name() const { return table.FieldByName(u"Name"_s)->AsString(); }
    bool editorOpen() const { return grid->InplaceEditor() && grid->InplaceEditor()->isVisible(); }
    // The cast assumes the grid's in-place editor is a TDBVGridInplaceEdit; with no editor yet
    // created the result is null.
    TDBVGridInplaceEdit* editor() const { return static_cast<TDBVGridInplaceEdit*>(grid->InplaceEditor()); }
    // The centre of a cell of a field row: the title column (0) or the data column (1).
    QPoint cell(int col, int fieldRow) const
    {
        // Adding the grid's indicator offset lets callers count field rows from 0, whatever rows
        // come before the first field row.
        return grid->CellRect(col, fieldRow + grid->IndicatorOffset()).center();
    }

    // Declared first, so it is destroyed last and still stands in for the message boxes while the
    // grid and table are being torn down.
    TScriptedSeam seam;
    TVxMemTable table;
    TDataSource source{&table};
    // Declared after the table and the data source, so it is destroyed before them, taking the
    // grid it owns with it while both are still alive.
    QWidget form;
    // Owned by the form through its parent, never deleted by the fixture.
    TVXDBVGrid* grid = nullptr;
};

// ---- Layout ---------------------------------------------------------------------------------

class VGridLayout : public VGridFixture {};

// Two columns are the fixed title column and the data column; the row count is one row per field
// plus a hidden first row of height 0.
TEST_F(VGridLayout, TwelveFieldsGiveTwoColumnsAndThirteenRowsTheFirstHidden)
{
    for (int i = 1; i <= 12; ++i)
        table.FieldDefs().Add(u"F%1"_s.arg(i), ftString, 10);
    open(1);
    show();
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->FixedCols(), 1);
    // 7 + 12 + 1 = 20: the fixture's seven fields, the twelve added ones, and the hidden row.
    EXPECT_EQ(grid->RowCount(), 7 + 12 + 1);   // the fixture's seven fields and twelve more
    EXPECT_EQ(grid->RowHeights(0), 0);

    // A table with only the twelve added fields gives 12 + 1 = 13 rows once the grid is switched
    // over to it.
    TVxMemTable twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.FieldDefs().Add(u"F%1"_s.arg(i), ftString, 10);
    twelve.Open();
    TDataSource other{&twelve};
    grid->SetDataSource(&other);
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 13);
    EXPECT_EQ(grid->RowHeights(0), 0);
    EXPECT_GT(grid->RowHeights(1), 0);
    // Switched back before the local source and table go out of scope at the end of the test, so
    // the grid does not point at a destroyed source when the fixture tears it down.
    grid->SetDataSource(&source);
}

TEST_F(VGridLayout, TitlesWidthIsKeptAcrossLayoutsAndOpeningsAndGoesWithTheTitles)
{
    // Set before any data source or layout exists; the checks that follow show the width survives
    // show(), a close and reopen, and a fresh layout.
    grid->SetTitlesWidth(60);
    EXPECT_EQ(grid->ColWidths(0), 60);
    open();
    show();
    EXPECT_EQ(grid->ColWidths(0), 60);
    table.Close();
    table.Open();
    grid->LayoutChanged();
    EXPECT_EQ(grid->ColWidths(0), 60);
    // The data column keeps its own width of 120, separate from the titles width.
    EXPECT_EQ(grid->ColWidths(1), 120);

    // Clearing dgTitles drops the title column, so the grid has one unfixed column and no title
    // offset.
    grid->SetDBOptions(grid->DBOptions() & ~TDBVGridOptions(dgTitles));
    EXPECT_EQ(grid->TitleOffset(), 0);
    EXPECT_EQ(grid->ColCount(), 1);
    EXPECT_EQ(grid->FixedCols(), 0);
    grid->SetTitlesWidth(80);
    // Column 0 is now the data column, so a new titles width no longer reaches it and it keeps
    // 120.
    EXPECT_EQ(grid->ColWidths(0), 120);
}

// The row height is the font's "Wg" height + 3 + the line, at least 20.
TEST_F(VGridLayout, RowsAreAtLeastTwentyHighAndFollowTheFontAbove)
{
    // The search starts at 6 px and stops at the first pixel size whose "Wg" box is 13 high; the
    // ASSERT after the loop catches a font where no size up to 39 px gives 13.
    QFont small(u"Noto Sans CJK SC"_s);
    int pixels = 6;
    for (; pixels < 40; ++pixels) {
        small.setPixelSize(pixels);
        if (QFontMetrics(small).boundingRect(u"Wg"_s).height() == 13)
            break;
    }
    ASSERT_EQ(QFontMetrics(small).boundingRect(u"Wg"_s).height(), 13);
    grid->setFont(small);
    open();
    show();
    // With a 13 px text height the formula gives 16 plus the line width, which the test expects to
    // stay below the floor, so the height is 20.
    EXPECT_EQ(grid->DefaultRowHeight(), 20);

    QFont large(u"Noto Sans CJK SC"_s);
    large.setPixelSize(30);
    grid->setFont(large);
    const int expected = QFontMetrics(large).boundingRect(u"Wg"_s).height() + 3 + grid->GridLineWidth();
    EXPECT_EQ(grid->DefaultRowHeight(), std::max(20, expected));
    // Guards that the 30 px case exercises the font-driven height and not the floor of 20.
    EXPECT_GT(grid->DefaultRowHeight(), 20);
}

// Automatic rows are TPassthroughColumn objects built from the visible fields; hiding Name and
// laying out again removes its row, leaving six field rows plus the hidden row, and Price moves up
// to index 1.
TEST_F(VGridLayout, AHiddenFieldLosesItsAutomaticRowButACustomRowStays)
{
    open();
    show();
    ASSERT_EQ(grid->Columns().Count(), 7);
    EXPECT_TRUE(dynamic_cast<TPassthroughColumn*>(grid->Columns()[1]));
    table.FieldByName(u"Name"_s)->SetVisible(false);
    grid->LayoutChanged();
    EXPECT_EQ(grid->Columns().Count(), 6);
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(grid->Columns()[1]->FieldName(), u"Price"_s);

    // Adding columns by hand switches the collection to Customized: three named rows plus the
    // hidden row gives 4, a hidden field keeps a named row, and a name with no field (Gone) gives
    // a row with no field and no selected field.
    grid->Columns().Clear();
    grid->Columns().Add()->SetFieldName(u"Id"_s);
    grid->Columns().Add()->SetFieldName(u"Name"_s);
    grid->Columns().Add()->SetFieldName(u"Gone"_s);
    ASSERT_EQ(grid->Columns().State(), TVXDBGridColumnsState::Customized);
    EXPECT_FALSE(dynamic_cast<TPassthroughColumn*>(grid->Columns()[0]));
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Columns()[1]->Field(), table.FieldByName(u"Name"_s));   // hidden, but named
    EXPECT_EQ(grid->Columns()[2]->Field(), nullptr);
    grid->SetSelectedIndex(2);
    EXPECT_EQ(grid->SelectedField(), nullptr);
}

// On an automatic row the column's alignment, caption and read-only flag are written through to
// the field itself, so IsAlignmentAssigned stays false on the column while the field carries the
// alignment.
TEST_F(VGridLayout, AnAutomaticRowWritesAlignmentCaptionAndReadOnlyIntoItsField)
{
    open();
    show();
    TVColumn* c = grid->Columns()[1];
    c->SetAlignment(Qt::AlignRight);
    c->Title()->SetCaption(u"书名"_s);
    c->SetReadOnly(true);
    TField* f = table.FieldByName(u"Name"_s);
    EXPECT_EQ(f->Alignment(), Qt::AlignRight);
    EXPECT_EQ(f->DisplayLabel(), u"书名"_s);
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_FALSE(c->IsAlignmentAssigned());
    EXPECT_EQ(c->Title()->Caption(), u"书名"_s);
}

// F2 on the Name row opens the editor, so the saved image shows titles, the record and an open
// editor; only a non-null image is checked.
TEST_F(VGridLayout, RendersTitlesAndTheRecord)
{
    open();
    table.FieldByName(u"Name"_s)->SetDisplayLabel(u"书名"_s);
    table.FieldByName(u"Price"_s)->SetDisplayLabel(u"定价"_s);
    grid->SetDefaultColWidth(180);
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    SaveLook(shot, u"dbvgrid.png"_s);
    EXPECT_FALSE(shot.isNull());
}

// ---- Record moves under DBGridMode ----------------------------------------------------------

struct TModeCase {
    // Used as the suffix of each generated test name.
    const char* name;
    // The DBGridMode flags under test; 0 sets none of them.
    TDBGridMode mode;
    // Whether F2 has opened the in-place editor before the key is sent.
    bool editorShown;
    int key;   // Left, Right, or Tab (from the last field row)
    // Id of the record expected after the key; every case starts on record 3.
    int expectedId;
};

class VGridModeTable : public VGridFixture, public ::testing::WithParamInterface<TModeCase> {};

// One case per table entry: set the mode, optionally open the editor, press the key, then check
// the record and that no edit or insert was left open.
TEST_P(VGridModeTable, MovesOnlyAsThePermissionsSay)
{
    const TModeCase& c = GetParam();
    open();
    table.SetRecNo(3);
    // For Left and Right with the editor shown, dgAlwaysShowEditor is also turned on; Tab cases
    // leave the options as they are.
    if (c.editorShown && c.key != Qt::Key_Tab)
        grid->SetDBOptions(grid->DBOptions() | dgAlwaysShowEditor);
    show();
    grid->SetDBGridMode(c.mode);
    // Tab cases start on row 6 (Stamp, the last field row) so Tab leaves the record; arrow cases
    // start on row 1 (Name).
    grid->SetSelectedIndex(c.key == Qt::Key_Tab ? 6 : 1);
    if (c.editorShown) {
        key(Qt::Key_F2);
        ASSERT_TRUE(editorOpen());
        // The caret sits at the edge the key points to, so the key reaches past the end of the
        // text instead of moving within it.
        if (c.key == Qt::Key_Left)
            editor()->setCursorPosition(0);
        else
            editor()->setCursorPosition(int(editor()->text().length()));
    } else {
        ASSERT_FALSE(editorOpen());
    }
    key(c.key);
    EXPECT_EQ(id(), c.expectedId);
    EXPECT_EQ(table.State(), dsBrowse);
    // After a Tab past the last row the selection wraps to row 0, whether the record moved or not.
    if (c.key == Qt::Key_Tab) {
        EXPECT_EQ(grid->SelectedIndex(), 0);
    }
}

// Read by mode: with no flags the record never moves; dmAppend moves it (Left to 2, Right and Tab
// to 4) only while the editor is hidden; dmNext does the same only while it is shown.
const TModeCase kModeCases[] = {
    {"EmptyLeftHidden", 0, false, Qt::Key_Left, 3},
    {"EmptyRightHidden", 0, false, Qt::Key_Right, 3},
    {"EmptyTabHidden", 0, false, Qt::Key_Tab, 3},
    {"EmptyLeftShown", 0, true, Qt::Key_Left, 3},
    {"EmptyRightShown", 0, true, Qt::Key_Right, 3},
    {"EmptyTabShown", 0, true, Qt::Key_Tab, 3},
    {"AppendLeftHidden", dmAppend, false, Qt::Key_Left, 2},
    {"AppendRightHidden", dmAppend, false, Qt::Key_Right, 4},
    {"AppendTabHidden", dmAppend, false, Qt::Key_Tab, 4},
    {"AppendLeftShown", dmAppend, true, Qt::Key_Left, 3},
    {"AppendRightShown", dmAppend, true, Qt::Key_Right, 3},
    {"AppendTabShown", dmAppend, true, Qt::Key_Tab, 3},
    {"NextLeftHidden", dmNext, false, Qt::Key_Left, 3},
    {"NextRightHidden", dmNext, false, Qt::Key_Right, 3},
    {"NextTabHidden", dmNext, false, Qt::Key_Tab, 3},
    {"NextLeftShown", dmNext, true, Qt::Key_Left, 2},
    {"NextRightShown", dmNext, true, Qt::Key_Right, 4},
    {"NextTabShown", dmNext, true, Qt::Key_Tab, 4},
};

// Names each instantiated case from its name field, e.g.
// Cases/VGridModeTable.MovesOnlyAsThePermissionsSay/AppendRightHidden.
INSTANTIATE_TEST_SUITE_P(Cases, VGridModeTable, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class VGridMoves : public VGridFixture {};

// On the last record there is no next one, so Tab past the last row under dmAppend starts an
// insert at row 0; Escape cancels it and the count stays at 5.
TEST_F(VGridMoves, TabPastTheLastRowAtTheEndAppendsAndStartsAtTheFirstRow)
{
    open();
    table.Last();
    show();
    grid->SetDBGridMode(dmAppend);
    grid->SetSelectedIndex(6);
    key(Qt::Key_Tab);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(table.RecordCount(), 5);
}

// Return and Shift+Return step rows like Tab and Shift+Tab; End and Home select the last and first
// row without changing the record, while Ctrl+End moves to the last record (Id 5).
TEST_F(VGridMoves, EnterMovesLikeTabAndUpDownMoveBetweenRows)
{
    open();
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(grid->SelectedIndex(), 6);
    key(Qt::Key_Home);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(id(), 1);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(id(), 5);
}

// With one custom column there is a single field row, so Home and End move records instead: from
// record 3, End gives 5 and Home gives 1.
TEST_F(VGridMoves, HomeAndEndMoveRecordsOnASingleRowGrid)
{
    open();
    grid->Columns().Add()->SetFieldName(u"Name"_s);
    show();
    table.SetRecNo(3);
    key(Qt::Key_End);
    EXPECT_EQ(id(), 5);
    key(Qt::Key_Home);
    EXPECT_EQ(id(), 1);
}

// Leaving the row writes the editor text into the field and leaves the table in dsEdit without
// posting; Escape then cancels the edit and the old value 书1 comes back.
TEST_F(VGridMoves, TypedTextReachesTheFieldWhenTheRowIsLeftAndEscResets)
{
    open();
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    editor()->selectAll();
    QTest::keyClicks(editor(), u"abc"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(name(), u"abc"_s);
    key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(name(), u"书1"_s);
}

// The calculated field is added before open() so it becomes part of the table's fields, and its
// handler copies Price into it on each calculation.
TEST_F(VGridMoves, TabSkipsReadOnlyAndCalculatedRows)
{
    TField* calc = table.AddCalcField(u"Total"_s, ftCurrency);
    table.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName(u"Total"_s)->SetAsMoney(ds->FieldByName(u"Price"_s)->AsMoney());
    };
    open();
    show();
    grid->SetDBGridMode(0);
    int calcRow = -1;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->Field() == calc)
            calcRow = i;
    // The calculated row must be last, so that the row before it is the last editable one and Tab
    // from there wraps.
    ASSERT_EQ(calcRow, grid->Columns().Count() - 1);
    table.FieldByName(u"Price"_s)->SetReadOnly(true);   // read-only field
    // Flag's row is made read-only; with Price's field read-only too, Tab from row 1 skips rows 2
    // and 3 and lands on 4.
    grid->Columns()[3]->SetReadOnly(true);              // Flag: read-only row (through its field)
    grid->SetSelectedIndex(1);
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->SelectedIndex(), 4);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // From the row before the calculated (last) one, past it and round to the first row; the
    // record stays (no record moves allowed).
    grid->SetSelectedIndex(calcRow - 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(id(), 1);
}

// With column resizing on, a title click only raises OnTitleClick and keeps row 0 selected; with
// it off, the same click also selects that row. A data cell click selects its row and raises
// OnCellClick.
TEST_F(VGridMoves, ATitleClickRaisesTheTitleEventAndMovesOnlyWithoutColumnResize)
{
    open();
    show();
    TVColumn* clicked = nullptr;
    TVColumn* cellClicked = nullptr;
    grid->OnTitleClick = [&](TVColumn* c) { clicked = c; };
    grid->OnCellClick = [&](TVColumn* c) { cellClicked = c; };
    grid->SetSelectedIndex(0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0, 3));
    EXPECT_EQ(clicked, grid->Columns()[3]);
    EXPECT_EQ(grid->SelectedIndex(), 0);

    grid->SetDBOptions(grid->DBOptions() & ~TDBVGridOptions(dgColumnResize));
    clicked = nullptr;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0, 3));
    EXPECT_EQ(clicked, grid->Columns()[3]);
    EXPECT_EQ(grid->SelectedIndex(), 3);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1, 4));
    EXPECT_EQ(grid->SelectedIndex(), 4);
    EXPECT_EQ(cellClicked, grid->Columns()[4]);
}

// Only column 2 has a menu: the right click on row 1's data cell opens nothing, the one on row 2's
// title cell opens it and marks the grid as the popup's component.
TEST_F(VGridMoves, ARightClickOnAFieldRowOpensItsRowMenu)
{
    open();
    show();
    QMenu rowMenu;
    rowMenu.addAction(u"复制"_s);
    grid->Columns()[2]->SetPopupMenu(&rowMenu);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell(1, 1));
    EXPECT_FALSE(rowMenu.isVisible());
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell(0, 2));
    EXPECT_TRUE(rowMenu.isVisible());
    EXPECT_EQ(rowMenu.property("popupComponent").value<QObject*>(), grid);
    // Hidden so the popup does not outlive the test.
    rowMenu.hide();
}

TEST_F(VGridMoves, TheOptionsSetterGivesTheCellGridItsLineAndSizingOptions)
{
    // The default options already give the cell grid column sizing.
    EXPECT_TRUE(grid->HasOption(goColSizing));
    grid->SetDBOptions(DefaultDBVGridOptions & ~TDBVGridOptions(dgColLines | dgRowLines));
    // Failure output names the option that is missing.
    for (TSWGridOption o : {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goReceiptMode, goColSizing,
                            goRowMoving, goEditing, goTabs})
        EXPECT_TRUE(grid->HasOption(o)) << o;
    // dgColumnResize controls both column sizing and row moving in the cell grid.
    grid->SetDBOptions(DefaultDBVGridOptions & ~TDBVGridOptions(dgColumnResize));
    EXPECT_FALSE(grid->HasOption(goColSizing));
    EXPECT_FALSE(grid->HasOption(goRowMoving));
    grid->SetDBOptions(grid->DBOptions() | dgMultiSelect);
    open();
    show();
    grid->Bookmarks().SetCurrentRowSelected(true);
    // Turning dgMultiSelect off empties the marked records, from one to none.
    grid->SetDBOptions(grid->DBOptions() & ~TDBVGridOptions(dgMultiSelect));
    EXPECT_EQ(grid->Bookmarks().Count(), 0);
}

// ---- Delete ---------------------------------------------------------------------------------

class VGridDelete : public VGridFixture {};

// Without dmDelete, Ctrl+Delete shows no question and the five records stay.
TEST_F(VGridDelete, WithoutDmDeleteNothingIsAskedOrDeleted)
{
    open();
    show();
    grid->SetDBGridMode(dmAppend | dmInsert | dmNext);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(table.RecordCount(), 5);
}

// Each step answers the question from the scripted list: Cancel keeps 5 records, OK deletes the
// current one (4), two marked records are deleted together (2), and with dgConfirmDelete off the
// current record goes without a question (1).
TEST_F(VGridDelete, AsksForOneRecordOrForTheSelectedOnes)
{
    open();
    show();
    grid->SetDBGridMode(dmDelete);
    seam.answers = {mbCancel};
    key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].text, u"Delete record?"_s);
    EXPECT_EQ(table.RecordCount(), 5);

    // Clearing the seam between steps makes each size check count only that step's questions.
    seam.clear();
    seam.answers = {mbOk};
    key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(table.RecordCount(), 4);

    grid->SetDBOptions(grid->DBOptions() | dgMultiSelect);
    table.First();
    grid->Bookmarks().SetCurrentRowSelected(true);
    table.Last();
    grid->Bookmarks().SetCurrentRowSelected(true);
    seam.clear();
    seam.answers = {mbOk};
    key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].text, u"Delete all selected records?"_s);
    EXPECT_EQ(table.RecordCount(), 2);

    grid->SetDBOptions(grid->DBOptions() & ~TDBVGridOptions(dgConfirmDelete));
    seam.clear();
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(table.RecordCount(), 1);
}

// ---- The editor -----------------------------------------------------------------------------

class VGridEditor : public VGridFixture {
protected:
    // Hooks are installed on the shared VXTools object and log a call only when the grid is the
    // widget passed in.
    void SetUp() override
    {
        VGridFixture::SetUp();
        saved = VXTools();
        // Reset to a default TVXTools first, so only the two hooks below differ from the defaults
        // during the test.
        VXTools() = TVXTools();
        VXTools().ShowDatePicker = [this](TField* f, QWidget* w) {
            if (w == grid)
                calls.append(u"date:"_s + f->FieldName());
        };
        VXTools().ShowFieldPicker = [this](QWidget* w) {
            if (w == grid)
                calls.append(u"field"_s);
        };
    }
    // Puts back the tools saved in SetUp, so later tests see them unchanged.
    void TearDown() override { VXTools() = saved; }

    TVXTools saved;
    // Picker calls in the order they happened, e.g. "field" or "date:Clock".
    QStringList calls;
};

// Down in an ellipsis row presses the button: the date picker for time and date-time rows,
// the field picker for every other row (dates included).
TEST_F(VGridEditor, TheButtonActionFollowsTheFieldType)
{
    // Rows checked: 1 Name (string), 4 Born (date), 5 Clock (time), 6 Stamp (date-time); Down
    // presses the button without leaving the row.
    open();
    show();
    for (TVXColumn* c : grid->Columns())
        c->SetButtonStyle(cbsEllipsis);
    for (int row : {1, 4, 5, 6}) {
        grid->SetSelectedIndex(row);
        key(Qt::Key_F2);
        ASSERT_TRUE(editorOpen());
        ASSERT_EQ(editor()->EditStyle(), TEditStyle::Ellipsis);
        key(Qt::Key_Down);
        EXPECT_EQ(grid->SelectedIndex(), row);
    }
    EXPECT_EQ(calls, (QStringList{u"field"_s, u"field"_s, u"date:Clock"_s, u"date:Stamp"_s}));
    SaveLook(*grid, u"dbvgrid_button.png"_s);

    calls.clear();
    // The editor is still on row 6 from the loop, so a click on its button opens the date picker
    // for Stamp.
    QTest::mouseClick(editor(), Qt::LeftButton, {}, editor()->ButtonRect().center());
    EXPECT_EQ(calls, QStringList{u"date:Stamp"_s});
}

// On a read-only grid Down in an ellipsis row opens no picker; once OnEditButtonClick is set, the
// same key runs the handler with the grid as sender, and still no picker.
TEST_F(VGridEditor, AReadOnlyGridRunsNoDefaultActionButItsHandler)
{
    open();
    show();
    grid->SetReadOnly(true);
    for (TVXColumn* c : grid->Columns())
        c->SetButtonStyle(cbsEllipsis);
    grid->SetSelectedIndex(6);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    key(Qt::Key_Down);
    EXPECT_TRUE(calls.isEmpty());
    int handled = 0;
    grid->OnEditButtonClick = [&](QObject* sender) { handled += sender == grid ? 1 : 0; };
    key(Qt::Key_Down);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(calls.isEmpty());
}

// The list is as high as its items up to seven rows: 3 items give 3 rows, 20 give 7, each rows ×
// row height + 4; Escape closes it and the field is left as 书1.
TEST_F(VGridEditor, PickListsOpenAsHighAsTheirItemsUpToTheDropDownRows)
{
    open();
    show();
    TVColumn* c = grid->Columns()[1];
    struct {
        int items;
        int rows;
    } cases[] = {{3, 3}, {20, 7}};
    for (const auto& k : cases) {
        QStringList items;
        for (int i = 0; i < k.items; ++i)
            items.append(u"项%1"_s.arg(i));
        c->PickList() = items;
        grid->SetSelectedIndex(0);
        grid->SetSelectedIndex(1);
        key(Qt::Key_F2);
        ASSERT_EQ(editor()->EditStyle(), TEditStyle::PickList);
        key(Qt::Key_Down);
        auto* list = dynamic_cast<TDBVGridPopupListbox*>(editor()->ActiveList());
        ASSERT_TRUE(list && editor()->ListVisible());
        EXPECT_EQ(list->height(), k.rows * list->sizeHintForRow(0) + 4) << k.items;
        EXPECT_EQ(list->currentRow(), -1);   // the value is none of the items
        key(Qt::Key_Escape);
        EXPECT_FALSE(editor()->ListVisible());
    }
    EXPECT_EQ(name(), u"书1"_s);
}

// Record 1's Flag is true; typed letters never reach the editor text or the field, while Space
// flips the field to false at once.
TEST_F(VGridEditor, ABooleanRowSwallowsTypingAndSpaceToggles)
{
    open();
    show();
    grid->SetSelectedIndex(3);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    TField* flag = table.FieldByName(u"Flag"_s);
    ASSERT_TRUE(flag->AsBoolean());
    QTest::keyClicks(editor(), u"xy"_s);
    EXPECT_TRUE(editor()->text().isEmpty());
    EXPECT_TRUE(flag->AsBoolean());
    key(Qt::Key_Space);
    EXPECT_FALSE(flag->AsBoolean());
}

// Hot index 0 makes Return skip the handler and move on with the field unchanged; hot index 2 asks
// the handler for item 2, writes its code 图书馆 into Name and moves to row 2.
TEST_F(VGridEditor, EnterInACandidateRowTakesTheHotCandidateOrNothingAndMovesOn)
{
    open();
    show();
    grid->Columns()[1]->SetIMEControl(true);
    int asked = 0;
    grid->OnCellImeCode = [&](QObject*, int item, QString& code) {
        ++asked;
        code = item == 2 ? u"图书馆"_s : u"别的"_s;
    };
    TVxIMEPad* pad = grid->CandidatePad()->Pad();
    ASSERT_NE(pad, nullptr);

    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    pad->SetHotIndex(0);
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(name(), u"书1"_s);

    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    pad->Items() = QStringList{u"一"_s, u"图书馆"_s};
    pad->SetHotIndex(2);
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(name(), u"图书馆"_s);
}

// The handler clears the code, so clicking the pad with a hot candidate sets Name to null, empties
// the editor and resets the hot index to 0.
TEST_F(VGridEditor, AClickOnThePadWithNoCodeEmptiesFieldAndEditor)
{
    open();
    show();
    grid->Columns()[1]->SetIMEControl(true);
    grid->OnCellImeCode = [](QObject*, int, QString& code) { code.clear(); };
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    TVxIMEPad* pad = grid->CandidatePad()->Pad();
    pad->Items() = QStringList{u"一"_s};
    pad->SetHotIndex(1);
    emit pad->MouseDown();
    EXPECT_TRUE(table.FieldByName(u"Name"_s)->IsNull());
    EXPECT_TRUE(editor()->text().isEmpty());
    EXPECT_EQ(pad->HotIndex(), 0);
}

} // namespace

// ---- What both data-aware grids share -------------------------------------------------------

namespace {
// An empty fixture: each typed test builds its own table, form and grid so both grid types run the
// same steps.
template <class Grid>
class BothDataGrids : public ::testing::Test {};
using TDataGrids = ::testing::Types<TVXDBGrid, TVXDBVGrid>;
TYPED_TEST_SUITE(BothDataGrids, TDataGrids);
} // namespace

// A font set on the grid reaches both the editor and the titles until SetTitleFont gives the
// titles their own; after that only the editor follows (25 px) and the titles keep 15 px.
TYPED_TEST(BothDataGrids, ANewFontReachesTheEditorAndTheTitlesUntilTheTitlesHaveTheirOwn)
{
    TScriptedSeam seam;
    TVxMemTable table;
    table.FieldDefs().Add(u"Name"_s, ftString, 20);
    table.Open();
    table.AppendRecord({u"书"_s});
    table.First();
    TDataSource source{&table};
    QWidget form;
    form.resize(320, 220);
    auto* grid = new TypeParam(&form);
    grid->setGeometry(0, 0, 300, 200);
    grid->SetDataSource(&source);
    ShowActive(form);
    grid->setFocus();
    grid->ShowEditor();
    ASSERT_TRUE(grid->InplaceEditor());

    QFont first(u"Noto Sans CJK SC"_s);
    first.setPixelSize(21);
    grid->setFont(first);
    EXPECT_EQ(grid->InplaceEditor()->font().pixelSize(), 21);
    EXPECT_EQ(grid->TitleFont().pixelSize(), 21);

    QFont own = first;
    own.setPixelSize(15);
    grid->SetTitleFont(own);
    QFont second = first;
    second.setPixelSize(25);
    grid->setFont(second);
    EXPECT_EQ(grid->InplaceEditor()->font().pixelSize(), 25);
    EXPECT_EQ(grid->TitleFont().pixelSize(), 15);
}

// A fresh insert left untouched is cancelled when the focus moves away only under dgCancelOnExit
// (back to dsBrowse, 1 row); without it the insert stays open with 2 rows.
TYPED_TEST(BothDataGrids, LeavingTheGridDropsAnUntouchedInsertOnlyWhenItCancelsOnExit)
{
    struct TCase {
        bool cancelOnExit;
        TDataSetState after;
        int rows;
    };
    // Everything is built inside the loop, so the second case starts from a fresh table and grid.
    for (const TCase c : {TCase{true, dsBrowse, 1}, TCase{false, dsInsert, 2}}) {
        SCOPED_TRACE(c.cancelOnExit);
        TScriptedSeam seam;
        TVxMemTable table;
        table.FieldDefs().Add(u"Name"_s, ftString, 20);
        table.Open();
        table.AppendRecord({u"书"_s});
        table.First();
        TDataSource source{&table};
        QWidget form;
        form.resize(320, 260);
        auto* grid = new TypeParam(&form);
        grid->setGeometry(0, 0, 300, 200);
        auto* other = new QLineEdit(&form);
        other->setGeometry(0, 210, 300, 30);
        const auto options = grid->DBOptions();
        // The cast turns the single flag into the grid's own options type, so its complement
        // clears just that flag for either grid type.
        grid->SetDBOptions(c.cancelOnExit ? options | dgCancelOnExit : options & ~decltype(options)(dgCancelOnExit));
        grid->SetDataSource(&source);
        ShowActive(form);
        grid->setFocus();
        table.Append();
        ASSERT_EQ(table.State(), dsInsert);

        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(table.State(), c.after);
        EXPECT_EQ(table.RowCount(), c.rows);
    }
}

TYPED_TEST(BothDataGrids, TextTypedIntoTheCellIsWrittenWhenTheFocusLeavesFromTheEditor)
{
    TScriptedSeam seam;
    TVxMemTable table;
    table.FieldDefs().Add(u"Name"_s, ftString, 20);
    table.Open();
    table.AppendRecord({u"书"_s});
    table.First();
    TDataSource source{&table};
    QWidget form;
    form.resize(320, 260);
    auto* grid = new TypeParam(&form);
    grid->setGeometry(0, 0, 300, 200);
    auto* other = new QLineEdit(&form);
    other->setGeometry(0, 210, 300, 30);
    grid->SetDataSource(&source);
    ShowActive(form);
    grid->setFocus();
    grid->ShowEditor();
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    // The editor must hold the focus, so the typed keys land in it and the later focus change
    // leaves from the editor.
    ASSERT_TRUE(grid->InplaceEditor()->hasFocus());
    grid->InplaceEditor()->selectAll();
    QTest::keyClicks(grid->InplaceEditor(), u"Abc"_s);

    other->setFocus();
    QApplication::processEvents();
    // Written into the field, not posted: leaving the grid is no save.
    EXPECT_EQ(table.FieldByName(u"Name"_s)->AsString(), u"Abc"_s);
}

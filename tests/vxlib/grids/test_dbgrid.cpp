/*
 * Tests TVXDBGrid on the shared DBGridFixture: rows and the scroll bar, layout options and
 * painting, keyboard and mouse handling, marked records and the title menu, the in-place editor's
 * pick list, Boolean and button cells, the find box, export through a recorded document writer,
 * the TLayoutGrid interface and the candidate pad. Tests set seam's answers before an action that
 * asks a question, and read seam.shown, seam.opened and the seam's texts for what was displayed or
 * opened. VXTools() is a registry shared by all grids: every test that changes it saves a copy
 * first and puts it back at the end, so registrations do not leak into later tests.
 */
#include "DBGridFixture.h"

#include "QtPrinters.h"
#include "uVXBeep.h"
#include "uVXColors.h"
#include "uVXDocument.h"
#include "uVXTools.h"
#include "uVxIMEPad.h"
#include "LookShots.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace {

// Five records; the mark tests read their Id values as 1 to 5 in this order.
const QStringList kNames{u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s, u"钱七"_s};

class DBGridRecords : public DBGridFixture {};

// Four data columns plus the indicator make five grid columns, and the title row plus five records
// make six rows. Row 1 is the first data row, so moving the cursor 3 records on puts it on row 4.
TEST_F(DBGridRecords, ShowsOneRowPerRecordAndFollowsTheCursor)
{
    fill(kNames);
    show();
    EXPECT_EQ(grid->DataColCount(), 4);
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->RowCount(), 1 + 5);
    EXPECT_EQ(grid->Row(), 1);
    table.MoveBy(3);
    EXPECT_EQ(grid->Row(), 4);
    SaveLook(*grid, u"dbgrid_records.png"_s);
}

// While BeginUpdate holds the lock, the layout asked by hiding a column, and by two DeferLayout
// calls, stays pending: processing events leaves three data columns. Only after EndUpdate does one
// layout run, leaving two.
TEST_F(DBGridRecords, ADeferredLayoutWaitsForTheLocksAndRunsOnce)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->AddColumn(u"Price"_s);
    show();
    grid->BeginUpdate();
    grid->Columns()[2]->SetVisible(false);   // a layout asked while painting is locked
    grid->DeferLayout();
    grid->DeferLayout();
    QApplication::processEvents();
    EXPECT_TRUE(grid->LayoutPending());
    EXPECT_EQ(grid->DataColCount(), 3);
    grid->EndUpdate();
    QApplication::processEvents();
    EXPECT_FALSE(grid->LayoutPending());
    EXPECT_EQ(grid->DataColCount(), 2);
}

// The bar counts records from 1, and its maximum is 200 + page - 1 so that the last page starts at
// record 200. With a page of 20 the range is 1 to 219. A page step moves the record by one page
// (50 to 70 for a page of 20); releasing the slider moves the record to the slider position;
// PageDown from the first record lands on record 1 + page, on the last visible row.
TEST_F(DBGridRecords, TheVerticalBarFollowsTheRecordNumberAndMovesTheRecord)
{
    QStringList many;
    for (int i = 1; i <= 200; ++i)
        many.append(u"书%1"_s.arg(i));
    fill(many);
    show();
    QScrollBar* bar = grid->verticalScrollBar();
    const int page = grid->DataLink()->BufferCount();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 200 + page - 1);
    EXPECT_EQ(bar->pageStep(), page);
    table.SetRecNo(50);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(grid->RowCount(), 1 + page);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(id(), 50 + page);
    bar->setSliderPosition(120);
    emit bar->sliderReleased();
    EXPECT_EQ(id(), 120);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(id(), 200);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(id(), 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(id(), 1 + page);
    EXPECT_EQ(grid->Row(), page);
    SaveLook(*grid, u"dbgrid_bar.png"_s);
}

} // namespace

namespace {

// ---- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    int defaultRowHeight;
    TVXDBGridOptions options;
    // 0 leaves the row height unchecked for that case.
    int expectedRowHeight;     // 0: not checked
    int expectedFirstColMin;   // the first grid column at least this wide
};

class DBGridLayout : public DBGridFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DBGridLayout, RowsAndFirstColumnFollowTheFontAndOptions)
{
    const LayoutCase& c = GetParam();
    fill(kNames);
    grid->SetDefaultRowHeight(c.defaultRowHeight);
    grid->SetDBOptions(c.options);
    show();
    if (c.expectedRowHeight > 0) {
        EXPECT_EQ(grid->RowHeights(1), c.expectedRowHeight) << c.what;
    }
    EXPECT_GE(grid->ColWidths(0), c.expectedFirstColMin) << c.what;
    // Grid columns shift right by one only when dgIndicator is set.
    EXPECT_EQ(grid->IndicatorOffset(), (c.options & dgIndicator) ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DBGridLayout,
    ::testing::Values(LayoutCase{"20 with a 9-point font", 20, DefaultDBGridOptions, 20, 20},
                      LayoutCase{"30 stays 30", 30, DefaultDBGridOptions, 30, 20},
                      LayoutCase{"no indicator", 20, DefaultDBGridOptions & ~TVXDBGridOptions(dgIndicator), 20, 20},
                      LayoutCase{"receipt mode", 20, DefaultDBGridOptions | dgReceiptMode, 20, 20}));

class DBGridLook : public DBGridFixture {};

// Name is hidden, so freezing two columns freezes Id and Price; with the indicator that makes 1 +
// 2 fixed grid columns. Scrolling to the last column gives LeftCol 3, the first scrollable grid
// column, while the frozen Id cell keeps its x position and both frozen cells stay on screen.
TEST_F(DBGridLook, FrozenColumnsWithAHiddenOneStayInPlaceAndAreNeverHighlighted)
{
    fill(kNames);
    table.FieldDefs();
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->AddColumn(u"Price"_s);
    grid->AddColumn(u"Flag"_s);
    for (int i = 0; i < 3; ++i)
        grid->Columns()[i]->SetWidth(120);
    grid->Columns()[3]->SetWidth(500);
    grid->Columns()[1]->SetVisible(false);
    grid->SetFrozenCols(2);
    show();
    // Id and Price are the two frozen visible columns.
    EXPECT_EQ(grid->FixedCols(), 1 + 2);
    EXPECT_EQ(grid->DataColumn(0)->FieldName(), u"Id"_s);
    EXPECT_EQ(grid->DataColumn(1)->FieldName(), u"Price"_s);
    const int idLeft = grid->CellRect(1, 1).left();
    grid->SetLeftCol(grid->ColCount() - 1);
    EXPECT_EQ(grid->LeftCol(), 3);
    EXPECT_EQ(grid->CellRect(1, 1).left(), idLeft);
    EXPECT_FALSE(grid->CellRect(2, 1).isEmpty());
    EXPECT_FALSE(grid->CellRect(3, 1).isEmpty());

    // The current cell in a frozen column: black text on the grid colour, no highlight; it can
    // still be edited.
    grid->SetSelectedIndex(0);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    const QImage img = grid->viewport()->grab().toImage();
    const QRect r = grid->CellRect(1, 1);
    // The pixel just inside the current frozen cell is the plain window colour, showing no
    // highlight was painted.
    EXPECT_EQ(img.pixelColor(r.left() + 3, r.top() + 3), clWindow);
    SaveLook(*grid, u"dbgrid_frozen.png"_s);
}

TEST_F(DBGridLook, ReceiptModePaintsTheIndicatorFlat)
{
    fill(kNames);
    grid->SetDBOptions(DefaultDBGridOptions | dgReceiptMode);
    grid->SetFixedColor(QColor(200, 220, 240));
    show();
    const QImage img = grid->viewport()->grab().toImage();
    // Indicator column, second data row; its top-left corner must hold the fixed colour, not an
    // edge shade.
    const QRect r = grid->CellRect(0, 2);
    // Flat: no light or dark edge at the cell's corner.
    EXPECT_EQ(img.pixelColor(r.left(), r.top()), QColor(200, 220, 240));
}

TEST_F(DBGridLook, MultiLevelTitlesAndTheTextStyleEvent)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->AddColumn(u"Price"_s);
    grid->SetColumnTitle(0, u"编号"_s, Qt::AlignLeft);
    grid->SetColumnTitle(1, u"图书_名称"_s, Qt::AlignLeft);
    grid->SetColumnTitle(2, u"图书_价格"_s, Qt::AlignLeft);
    grid->OnGetCellTextStyle = [](QObject*, const QString& field, QString& text, QColor& color) {
        if (field == u"Name"_s && text == u"王五"_s)
            color = clRed;
    };
    show();
    // Name and Price share a leading part, so the tree has two top nodes, Id's leaf and the shared
    // band, and the title row is taller than a data row.
    ASSERT_EQ(grid->TitleTree().ChildCount(), 2);
    EXPECT_EQ(grid->TitleTree().Children()[1]->Text, u"图书"_s);
    EXPECT_GT(grid->RowHeights(0), grid->RowHeights(1));
    const QImage img = grid->viewport()->grab().toImage();
    // Column 2 is Name after the indicator and Id; row 3 is the third record, the one whose name
    // the handler colours.
    const QRect r = grid->CellRect(2, 3);
    EXPECT_EQ(img.pixelColor(r.right() - 2, r.top() + 2), cl3DLight);
    SaveLook(*grid, u"dbgrid_titles.png"_s);
}

} // namespace

namespace {

// ---- Keys -----------------------------------------------------------------------------------

class DBGridKeys : public DBGridFixture {};

// Index 3 is the last data column, so Enter wraps to index 0 of the next record and opens the
// editor there. Inside the editor Enter moves one column and stays on the record.
TEST_F(DBGridKeys, EnterMovesLikeTabAndOpensTheEditorWrappingToTheNextRecord)
{
    fill(kNames);
    show();
    grid->SetSelectedIndex(3);
    key(Qt::Key_Return);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_TRUE(editorOpen());
    // From inside the editor Enter moves on again.
    key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(id(), 2);
}

TEST_F(DBGridKeys, ShiftTabOnTheFirstColumnGoesToTheLastOfThePreviousRecord)
{
    // The table persists between passes, so it is filled only on the first. The second pass starts
    // on record 2 left by the first, and is moved back to 3 before the same check.
    for (bool indicator : {true, false}) {
        SCOPED_TRACE(indicator ? "indicator" : "no indicator");
        if (table.RecordCount() == 0)
            fill(kNames);
        grid->SetDBOptions(indicator ? DefaultDBGridOptions : DefaultDBGridOptions & ~TVXDBGridOptions(dgIndicator));
        show();
        table.RecNo() == 3 ? void() : table.SetRecNo(3);
        grid->SetSelectedIndex(0);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(id(), 2);
        EXPECT_EQ(grid->SelectedIndex(), 3);
    }
}

struct DownCase {
    const char* what;
    TVXDBGridOptions options;
    int expectedCount;
    TDataSetState expectedState;
};

class DBGridDownAtEnd : public DBGridFixture, public ::testing::WithParamInterface<DownCase> {};

// Down on the last record appends a record only with dgAllowAdd; either way the selection goes
// back to index 0.
TEST_P(DBGridDownAtEnd, AppendsOnlyWithAllowAdd)
{
    const DownCase& c = GetParam();
    fill(kNames);
    grid->SetDBOptions(c.options);
    show();
    table.Last();
    grid->SetSelectedIndex(2);
    key(Qt::Key_Down);
    EXPECT_EQ(table.RowCount(), c.expectedCount) << c.what;
    EXPECT_EQ(table.State(), c.expectedState) << c.what;
    EXPECT_EQ(grid->SelectedIndex(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DBGridDownAtEnd,
                         ::testing::Values(DownCase{"without dgAllowAdd", DefaultDBGridOptions, 5, dsBrowse},
                                           DownCase{"with dgAllowAdd", DefaultDBGridOptions | dgAllowAdd, 6, dsInsert}));

struct KeyCase {
    const char* what;
    TVXDBGridOptions options;
    bool openEditor;
    int key;
    Qt::KeyboardModifiers mods;
    int expectedRows;          // rows of the data set afterwards
    TDataSetState expectedState;
};

class DBGridKeyTable : public DBGridFixture, public ::testing::WithParamInterface<KeyCase> {};

// Starts on record 2 in the Name column. The answer is scripted in case a delete question comes
// up; cases that never ask leave it unused.
TEST_P(DBGridKeyTable, InsertAndDeleteFollowTheOptionsAndTheEditor)
{
    const KeyCase& c = GetParam();
    fill(kNames);
    grid->SetDBOptions(c.options);
    show();
    table.SetRecNo(2);
    grid->SetSelectedIndex(1);
    if (c.openEditor) {
        key(Qt::Key_F2);
        ASSERT_TRUE(editorOpen()) << c.what;
    }
    seam.answers = {mbOk};
    key(c.key, c.mods);
    EXPECT_EQ(table.RowCount(), c.expectedRows) << c.what;
    EXPECT_EQ(table.State(), c.expectedState) << c.what;
}

const TVXDBGridOptions kAdd = DefaultDBGridOptions | dgAllowAdd;

INSTANTIATE_TEST_SUITE_P(
    Cases, DBGridKeyTable,
    ::testing::Values(KeyCase{"Insert without dgAllowAdd", DefaultDBGridOptions, false, Qt::Key_Insert, {}, 5, dsBrowse},
                      KeyCase{"Insert with dgAllowAdd", kAdd, false, Qt::Key_Insert, {}, 6, dsInsert},
                      KeyCase{"Insert with dgAllowAdd, no dgEditing", kAdd & ~TVXDBGridOptions(dgEditing), false,
                              Qt::Key_Insert, {}, 5, dsBrowse},
                      KeyCase{"Delete", DefaultDBGridOptions, false, Qt::Key_Delete, {}, 4, dsBrowse},
                      KeyCase{"Delete with the editor open (edits the text)", DefaultDBGridOptions, true, Qt::Key_Delete, {}, 5,
                              dsEdit},
                      KeyCase{"Ctrl+Delete with the editor open", DefaultDBGridOptions, true, Qt::Key_Delete,
                              Qt::ControlModifier, 4, dsBrowse}));

// The declined question leaves all five records. The single message shown carries a fixed caption
// and text, with Cancel as its default button.
TEST_F(DBGridKeys, DeleteAsksFirstAndADeclinedQuestionChangesNothing)
{
    fill(kNames);
    show();
    seam.answers = {mbCancel};
    key(Qt::Key_Delete);
    EXPECT_EQ(table.RecordCount(), 5);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].caption, u"询问"_s);
    EXPECT_EQ(seam.shown[0].text, u"您是否确定删除?"_s);
    EXPECT_EQ(seam.shown[0].defaultButton, mbCancel);
}

// The handler refuses every exit, so Right leaves the selection on index 0, and the handler's err
// text is shown in a message box.
TEST_F(DBGridKeys, ARefusedColumnExitKeepsColumnAndRecordAndShowsItsText)
{
    fill(kNames);
    show();
    grid->OnColExit = [](QObject*, bool& canExit, QString& err) {
        canExit = false;
        err = u"请先输入名称"_s;
    };
    key(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].caption, u"提示"_s);
    EXPECT_EQ(seam.shown[0].text, u"请先输入名称"_s);
}

// Typing into a closed cell opens the editor with the typed text. Moving down posts it, leaving
// the data set in browse with the first record's name changed.
TEST_F(DBGridKeys, TypingEditsTheCellAndMovingPostsIt)
{
    fill(kNames);
    show();
    grid->SetSelectedIndex(1);
    type(u"孙八"_s);
    EXPECT_TRUE(editorOpen());
    key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    table.First();
    EXPECT_EQ(name(), u"孙八"_s);
}

// Index 2 is Price, which cannot take "1.2.3". The post fails with one message box; the cursor
// stays on the first record and the editor keeps the bad text. Cancel afterwards drops the pending
// edit.
TEST_F(DBGridKeys, AValueTheFieldCannotTakeEndsInTheErrorBoxAndTheEditorKeepsItsText)
{
    fill(kNames);
    show();
    grid->SetSelectedIndex(2);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    grid->InplaceEditor()->selectAll();
    type(u"1.2.3"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(id(), 1);
    EXPECT_EQ(grid->InplaceEditor()->text(), u"1.2.3"_s);
    table.Cancel();
}

// Moving the focus to another widget while an inserted record is still untouched cancels it,
// leaving five records in browse.
TEST_F(DBGridKeys, LeavingTheGridCancelsAnUntouchedNewRecord)
{
    fill(kNames);
    QLineEdit other(&form);
    other.setGeometry(10, 5, 100, 25);
    grid->SetDBOptions(DefaultDBGridOptions | dgAllowAdd);
    show();
    key(Qt::Key_Insert);
    ASSERT_EQ(table.State(), dsInsert);
    other.setFocus();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(DBGridKeys, TheHotKeyHintOnFocus)
{
    fill(kNames);
    QString hint;
    grid->OnHotKeyHint = [&](QObject*, const QString& h) { hint = h; };
    show();
    EXPECT_EQ(hint, u" [+键]: 选择当前记录  [CTRL键] + [F键]: 查找当前列 "_s);
}

// A committed input method string opens the closed Name cell with that string, and Down posts it.
// In the Id column the committed text passes the field's filter first: "1二3" keeps only "13".
TEST_F(DBGridKeys, ACommittedInputMethodTextOpensTheClosedCell)
{
    fill(kNames);
    show();
    grid->SetSelectedIndex(1);
    QInputMethodEvent e;
    e.setCommitString(u"周九"_s);
    QApplication::sendEvent(grid, &e);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(grid->InplaceEditor()->text(), u"周九"_s);
    key(Qt::Key_Down);
    table.First();
    EXPECT_EQ(name(), u"周九"_s);

    // The field's filter applies to the committed text: a number column keeps the digits.
    grid->SetSelectedIndex(0);
    QInputMethodEvent digits;
    digits.setCommitString(u"1二3"_s);
    QApplication::sendEvent(grid, &digits);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(grid->InplaceEditor()->text(), u"13"_s);
}

} // namespace

namespace {

// ---- Marks and the title menu ---------------------------------------------------------------

class DBGridMarks : public DBGridFixture {
protected:
    // Turns each bookmark back into its record's Id and sorts, so the comparisons do not depend on
    // the order of the bookmark list.
    QList<int> markedIds()
    {
        QList<int> ids;
        TField* f = table.FieldByName(u"Id"_s);
        for (int i = 0; i < grid->Bookmarks().Count(); ++i)
            ids.append(table.RowValue(table.BookmarkRow(grid->Bookmarks().Items(i)), f).toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// Numpad + toggles the current record's mark, and Ctrl+Enter toggles without opening the editor.
// Inside an open editor numpad + neither marks nor changes the text.
TEST_F(DBGridMarks, NumpadPlusAndCtrlEnterToggleTheCurrentRecord)
{
    fill(kNames);
    show();
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(markedIds(), QList<int>({1}));
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(markedIds(), QList<int>());
    key(Qt::Key_Down);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(markedIds(), QList<int>({2}));
    EXPECT_FALSE(editorOpen());
    // Inside an open editor '+' marks nothing and never reaches the cell.
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    const QString before = grid->InplaceEditor()->text();
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(markedIds(), QList<int>({2}));
    EXPECT_EQ(grid->InplaceEditor()->text(), before);
}

// The press records row 3 as the pressed indicator, for the sunken paint; the release clears it to
// -1 and marks the third record while the cursor stays on the first.
TEST_F(DBGridMarks, AClickOnAnIndicatorMarksThatRowWithoutMovingAndShowsItSunken)
{
    fill(kNames);
    show();
    const QPoint at = grid->CellRect(0, 3).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid->PressedIndicatorRow(), 3);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid->PressedIndicatorRow(), -1);
    EXPECT_EQ(markedIds(), QList<int>({3}));
    EXPECT_EQ(id(), 1);
    SaveLook(*grid, u"dbgrid_marks.png"_s);
}

// Without titles, row 0 is the first data row, so its indicator marks the first record.
TEST_F(DBGridMarks, WithoutTitlesTheFirstDataRowsIndicatorMarksToo)
{
    fill(kNames);
    grid->SetDBOptions(DefaultDBGridOptions & ~TVXDBGridOptions(dgTitles));
    show();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 0).center());
    EXPECT_EQ(markedIds(), QList<int>({1}));
}

// The anchor is record 3. Two Shift+Down mark 3, 4 and 5; Shift+Up gives back 5. Two more Shift+Up
// return to the anchor and pass it, marking 2 while 3 stays marked. A plain Down clears every
// mark.
TEST_F(DBGridMarks, ShiftArrowsExtendAndShrinkOverTheAnchorAndPlainMovesClear)
{
    fill(kNames);
    grid->SetDBOptions(DefaultDBGridOptions | dgMultiSelect);
    show();
    table.SetRecNo(3);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(markedIds(), QList<int>({3, 4, 5}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(markedIds(), QList<int>({3, 4}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(markedIds(), QList<int>({2, 3}));
    key(Qt::Key_Down);
    EXPECT_EQ(markedIds(), QList<int>());
}

// Each Ctrl+click toggles the clicked record and moves the cursor to it; clicking record 2 again
// unmarks it. A plain click clears the others and marks only record 5.
TEST_F(DBGridMarks, CtrlClickTogglesAndAPlainClickMarksTheClickedRecordAlone)
{
    fill(kNames);
    grid->SetDBOptions(DefaultDBGridOptions | dgMultiSelect);
    show();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1, 4));
    EXPECT_EQ(markedIds(), QList<int>({2, 4}));
    EXPECT_EQ(id(), 4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1, 2));
    EXPECT_EQ(markedIds(), QList<int>({4}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 5));
    EXPECT_EQ(markedIds(), QList<int>({5}));
}

TEST_F(DBGridMarks, AfterAReSortCtrlDeleteRemovesExactlyTheMarkedRecords)
{
    fill({u"d"_s, u"b"_s, u"e"_s, u"a"_s, u"c"_s});
    table.IndexDefs().Add(u"ixName"_s, u"Name"_s);
    table.CreateIndexes();
    show();
    for (int recNo : {1, 3, 4}) {
        table.SetRecNo(recNo);
        key(Qt::Key_Plus, Qt::KeypadModifier);
    }
    ASSERT_EQ(markedIds(), QList<int>({1, 3, 4}));
    // Sorted by name the marked d, e and a stand at the 4th, 5th and 1st places: the marks at the
    // places they were made at (1, 3 and 4) would name a, c and d.
    table.SetIndexFieldNames(u"Name"_s);
    QStringList sorted;
    for (table.First(); !table.Eof(); table.Next())
        sorted.append(name());
    ASSERT_EQ(sorted, QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    table.First();
    seam.answers = {mbOk};
    // Ctrl+Delete with an OK answer deletes d, e and a by bookmark, so b and c remain and the
    // bookmark list is emptied.
    key(Qt::Key_Delete, Qt::ControlModifier);
    QStringList left;
    for (table.First(); !table.Eof(); table.Next())
        left.append(name());
    EXPECT_EQ(left, QStringList({u"b"_s, u"c"_s}));
    EXPECT_EQ(grid->Bookmarks().Count(), 0);
}

TEST_F(DBGridMarks, TheTitleMenuOffersItsEntriesAndDisablesUnregisteredTools)
{
    fill(kNames);
    show();
    // The registry is emptied so that only the export dialog is registered; entries whose tool is
    // missing must come out disabled.
    const TVXTools saved = VXTools();
    VXTools() = TVXTools();
    bool exported = false;
    VXTools().ShowExportDialog = [&](QWidget* g) { exported = g == grid; };
    QObject* saveSender = nullptr;
    grid->OnSaveTitleClick = [&](QObject* s) { saveSender = s; };

    // Right button on the title row of the first data column opens the title menu.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cellCentre(1, 0));
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, cellCentre(1, 0));
    QMenu* menu = grid->TitleMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QStringList entries;
    QStringList enabled;
    for (QAction* a : menu->actions()) {
        entries.append(a->isSeparator() ? u"-"_s : a->text());
        if (a->isEnabled() && !a->isSeparator())
            enabled.append(a->text());
    }
    EXPECT_EQ(entries, QStringList({u"输入及显示控制"_s, u"数据转入转出"_s, u"数据定位"_s, u"全部选定"_s, u"清除所选"_s,
                                    u"-"_s, u"保存设置"_s, u"恢复设置"_s, u"-"_s, u"数据输出"_s, u"数据图表"_s}));
    EXPECT_EQ(enabled, QStringList({u"数据定位"_s, u"全部选定"_s, u"清除所选"_s, u"保存设置"_s, u"恢复设置"_s,
                                    u"数据输出"_s}));
    menu->hide();

    // Selecting all marks all five records without moving the cursor; the save action calls the
    // handler with the grid as sender, and the output action passes the grid to the registered
    // export dialog.
    grid->TitleMenuAction(tmSelectAll);
    EXPECT_EQ(markedIds(), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(id(), 1);
    grid->TitleMenuAction(tmClearMarks);
    EXPECT_EQ(grid->Bookmarks().Count(), 0);
    grid->TitleMenuAction(tmSaveSettings);
    EXPECT_EQ(saveSender, grid);
    grid->TitleMenuAction(tmOutput);
    EXPECT_TRUE(exported);
    VXTools() = saved;
}

TEST_F(DBGridMarks, ARightClickOnACellOpensItsColumnMenu)
{
    fill(kNames);
    QMenu columnMenu;
    columnMenu.addAction(u"复制"_s);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->Columns()[1]->SetPopupMenu(&columnMenu);
    show();
    // Grid column 2 is Name after the indicator and Id, so the right-click opens that column's own
    // menu rather than the title menu.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cellCentre(1, 2));
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, cellCentre(1, 2));
    EXPECT_TRUE(columnMenu.isVisible());
    columnMenu.hide();
}

} // namespace

namespace {

// ---- Cell editor: pick list and Boolean cells -----------------------------------------------

class DBGridEditor : public DBGridFixture {
protected:
    // The in-place editor is cast to the grid's own editor class to reach its list and button
    // members.
    TVXDBGridInplaceEdit* editor() const { return static_cast<TVXDBGridInplaceEdit*>(grid->InplaceEditor()); }
    bool flag() const { return table.FieldByName(u"Flag"_s)->AsBoolean(); }
};

TEST_F(DBGridEditor, APickListOpensWithDownSearchesTypedLettersAndAcceptsWithEnter)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    TVXColumn* names = grid->Columns()[1];
    names->PickList() = QStringList({u"abc"_s, u"abd"_s, u"xyz"_s});
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    ASSERT_EQ(editor()->EditStyle(), TEditStyle::PickList);
    key(Qt::Key_Down);
    TPopupListbox* list = editor()->ActiveList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(editor()->ListVisible());
    // 3 entries with 7 drop-down rows: 3 rows high.
    EXPECT_EQ(list->height(), 3 * list->sizeHintForRow(0) + 4);
    EXPECT_EQ(QApplication::focusWidget(), editor());

    qint64 now = 10000;
    // The list reads time from this clock, so the test controls the gap between typed letters.
    list->Clock = [&now] { return now; };
    type(u"a"_s);
    now += 500;
    type(u"b"_s);
    // 500 ms after "a", "b" extends the search to "ab", finding "abc"; 2500 ms later "x" starts a
    // new search.
    EXPECT_EQ(list->SearchText(), u"ab"_s);
    EXPECT_EQ(list->currentItem()->text(), u"abc"_s);
    now += 2500;
    type(u"x"_s);
    EXPECT_EQ(list->SearchText(), u"x"_s);
    EXPECT_EQ(list->currentItem()->text(), u"xyz"_s);
    // Composed text searches the open list too.
    now += 2500;
    QInputMethodEvent composed;
    composed.setCommitString(u"ab"_s);
    QApplication::sendEvent(editor(), &composed);
    EXPECT_EQ(list->currentItem()->text(), u"abc"_s);
    now += 2500;
    type(u"x"_s);
    // After the pause "x" restarts the search on "xyz", and Up moves to "abd"; Enter then closes
    // the list and posts it.
    key(Qt::Key_Up);
    EXPECT_EQ(list->currentItem()->text(), u"abd"_s);
    key(Qt::Key_Return);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(name(), u"abd"_s);

    // Esc closes without a change.
    key(Qt::Key_Down);
    ASSERT_TRUE(editor()->ListVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(name(), u"abd"_s);
}

// Index 3 is Flag. A Boolean cell's editor shows no text, and the first record's flag starts true.
// Space, numpad +, Ctrl pressed and released alone, and a click each flip it once.
TEST_F(DBGridEditor, SpaceNumpadPlusCtrlAloneAndAClickToggleABooleanCell)
{
    fill(kNames);
    show();
    grid->SetSelectedIndex(3);
    key(Qt::Key_F2);
    ASSERT_TRUE(editorOpen());
    EXPECT_TRUE(editor()->text().isEmpty());
    ASSERT_TRUE(flag());
    key(Qt::Key_Space);
    EXPECT_FALSE(flag());
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(flag());
    QTest::keyPress(editor(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(editor(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(flag());
    QTest::mouseClick(editor(), Qt::LeftButton, {}, editor()->rect().center());
    EXPECT_TRUE(flag());
    // Ctrl with another key (Ctrl+Delete) is no toggle: the cell keeps its value. One press and
    // one release of Ctrl around the Delete, as the user makes them (QTest's keyClick with a
    // modifier presses and releases Ctrl once more, and the two toggles would undo each other).
    QTest::keyPress(editor(), Qt::Key_Control, Qt::ControlModifier);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent del(type, Qt::Key_Delete, Qt::ControlModifier);
        QApplication::sendEvent(editor(), &del);
    }
    QTest::keyRelease(editor(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(flag());
    // Nor does it delete the record (the question is not answered).
    table.Cancel();
    table.First();
    EXPECT_TRUE(flag());
    EXPECT_EQ(table.RecordCount(), 5);
}

// Ctrl toggles a Boolean cell only when it was pressed and released with no other key in
// between, in whatever order the keys go down and up: each order below is left to one of the
// editor's resets of its Ctrl-alone state (a key pressed, a key offered to the shortcuts, a
// repeated Ctrl, a key released).
TEST_F(DBGridEditor, CtrlTogglesABooleanCellOnlyWhenNoOtherKeyCameBetween)
{
    fill(kNames);
    show();
    // A window shortcut on Ctrl+S counts its activations, to check that keys the shortcut takes
    // are still seen as breaking a Ctrl-alone press.
    int shortcuts = 0;
    QShortcut save(QKeySequence(Qt::CTRL | Qt::Key_S), &form);
    QObject::connect(&save, &QShortcut::activated, &form, [&shortcuts] { ++shortcuts; });

    // One key going down or up, as the platform delivers it (QTest offers a press to the
    // shortcuts first; with Ctrl among the modifiers it also presses Ctrl before the key and
    // releases it after).
    enum Step { Down, Up, Repeat };
    struct Key {
        Step step;
        Qt::Key key;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    struct Case {
        const char* what;
        QList<Key> keys;
        bool toggles;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {"Ctrl alone", {{Down, Qt::Key_Control}, {Up, Qt::Key_Control}}, true},
        {"Delete released before Ctrl",
         {{Down, Qt::Key_Control}, {Down, Qt::Key_Delete, ctrl}, {Up, Qt::Key_Delete}, {Up, Qt::Key_Control}},
         false},
        {"Ctrl released before Delete",
         {{Down, Qt::Key_Control}, {Down, Qt::Key_Delete, ctrl}, {Up, Qt::Key_Control}, {Up, Qt::Key_Delete}},
         false},
        {"Delete down before Ctrl and up while it is held",
         {{Down, Qt::Key_Delete}, {Down, Qt::Key_Control}, {Up, Qt::Key_Delete, ctrl}},   // then Ctrl up
         false},
        {"a key the window's shortcut takes, Ctrl released first",
         {{Down, Qt::Key_Control}, {Down, Qt::Key_S, ctrl}, {Up, Qt::Key_Control}, {Up, Qt::Key_S}},
         false},
        {"Ctrl held until it repeats",
         {{Down, Qt::Key_Control}, {Repeat, Qt::Key_Control}, {Up, Qt::Key_Control}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a browse state on the Flag cell; F2 is pressed only if the editor
        // is closed, since pressing it on an open editor is not part of any case.
        table.Cancel();
        grid->SetSelectedIndex(3);
        if (!editorOpen())
            key(Qt::Key_F2);
        ASSERT_TRUE(editorOpen());
        ASSERT_EQ(QApplication::focusWidget(), editor());
        const bool before = flag();
        shortcuts = 0;
        for (const Key& k : c.keys) {
            // Keys go to whichever widget has focus at that step, as the platform would deliver
            // them.
            QWidget* w = QApplication::focusWidget();
            ASSERT_TRUE(w);
            if (k.step == Down) {
                QTest::keyPress(w, k.key, k.mods);
            } else if (k.step == Up) {
                QTest::keyRelease(w, k.key, k.mods);
            } else {
                // The last constructor argument marks the press as an auto-repeat.
                QKeyEvent repeated(QEvent::KeyPress, k.key, ctrl, QString(), true);
                QApplication::sendEvent(w, &repeated);
            }
        }
        EXPECT_EQ(flag(), c.toggles ? !before : before);
        // Only the case whose second key is S expects the shortcut to fire, once.
        EXPECT_EQ(shortcuts, c.keys.size() > 1 && c.keys[1].key == Qt::Key_S ? 1 : 0);
        EXPECT_EQ(table.RecordCount(), 5) << "Ctrl+Delete's question is not answered";
    }
}

// With an empty registry, numpad + on an ellipsis cell does nothing. After a picker is registered,
// numpad + and a click on the button each call it once with the grid, giving 2.
TEST_F(DBGridEditor, TheEditButtonOpensTheRegisteredPickerAndNothingWithout)
{
    fill(kNames);
    grid->AddColumn(u"Name"_s);
    grid->Columns()[0]->SetButtonStyle(cbsEllipsis);
    show();
    const TVXTools saved = VXTools();
    VXTools() = TVXTools();
    key(Qt::Key_F2);
    ASSERT_EQ(editor()->EditStyle(), TEditStyle::Ellipsis);
    key(Qt::Key_Plus, Qt::KeypadModifier);   // nothing registered: nothing happens
    int picks = 0;
    VXTools().ShowFieldPicker = [&](QWidget* w) { picks += w == grid ? 1 : 0; };
    key(Qt::Key_Plus, Qt::KeypadModifier);
    QTest::mouseClick(editor(), Qt::LeftButton, {}, editor()->ButtonRect().center());
    EXPECT_EQ(picks, 2);
    VXTools() = saved;
    SaveLook(*grid, u"dbgrid_button.png"_s);
}

// ---- Find box -------------------------------------------------------------------------------

class DBGridFind : public DBGridFixture {
protected:
    // Starts on record 4, "cherry", in the Name column.
    void SetUp() override
    {
        DBGridFixture::SetUp();
        fill({u"Apple"_s, u"banana"_s, u"Apricot"_s, u"cherry"_s, u"APPLE2"_s});
        show();
        table.SetRecNo(4);
        grid->SetSelectedIndex(1);
    }
    TFindEdit* box() const { return grid->FindEdit(); }
};

// Ctrl+F opens the box with focus. "apr" matches "Apricot" regardless of case; Backspace to "ap"
// goes back to "Apple", the first match. Esc hides the box, returns to "cherry", where the search
// started, and gives focus back to the grid.
TEST_F(DBGridFind, APrefixIgnoringCaseMovesAndEscReturnsToTheStart)
{
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(box() && box()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box());
    type(u"apr"_s);
    EXPECT_EQ(name(), u"Apricot"_s);
    SaveLook(form, u"dbgrid_find.png"_s);
    key(Qt::Key_Backspace);
    EXPECT_EQ(name(), u"Apple"_s);
    key(Qt::Key_Escape);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_EQ(name(), u"cherry"_s);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// The locate entry of the title menu opens the same box; Enter closes it and stays on the found
// record.
TEST_F(DBGridFind, EnterStaysOnTheFoundRecord)
{
    grid->TitleMenuAction(tmLocate);
    ASSERT_TRUE(box()->isVisible());
    type(u"BAN"_s);
    key(Qt::Key_Return);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_EQ(name(), u"banana"_s);
}

// Two OK answers are ready in case Delete or Insert reached the grid; no message shown proves they
// did not. Home and Delete remove the "c", leaving "h". Up still moves the grid, from "cherry" to
// "Apricot", with the box left open.
TEST_F(DBGridFind, DeleteAndInsertEditTheBoxOnlyAndArrowsMoveTheGrid)
{
    seam.answers = {mbOk, mbOk};
    key(Qt::Key_F, Qt::ControlModifier);
    type(u"ch"_s);
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    key(Qt::Key_Insert);
    EXPECT_EQ(box()->text(), u"h"_s);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(table.State(), dsBrowse);
    key(Qt::Key_Up);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(name(), u"Apricot"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(DBGridFind, ARefusedCharacterBeepsAndAnEmptyOrDateColumnHasNoBox)
{
    // In the Id column a letter is refused with one beep and the box stays empty; "2" moves to the
    // record with Id 2.
    grid->SetSelectedIndex(0);   // Id: digits only
    key(Qt::Key_F, Qt::ControlModifier);
    const int beeps = VXBeepCount();
    type(u"x"_s);
    EXPECT_EQ(VXBeepCount(), beeps + 1);
    EXPECT_TRUE(box()->text().isEmpty());
    type(u"2"_s);
    EXPECT_EQ(id(), 2);
    key(Qt::Key_Return);

    // A date column has no find box; an empty or closed data set beeps.
    TVxMemTable dated;
    dated.FieldDefs().Add(u"Day"_s, ftDate);
    dated.Open();
    dated.AppendRecord({QDate(2026, 1, 2)});
    TDataSource datedSource(&dated);
    // A data set whose only column is a date opens no box. Reopened, it has no records, and the
    // find box just beeps; closed, Ctrl+F beeps too.
    grid->SetDataSource(&datedSource);
    grid->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(box()->isVisible());
    dated.Close();
    dated.Open();
    int before = VXBeepCount();
    grid->ShowFindEdit();
    EXPECT_EQ(VXBeepCount(), before + 1);
    EXPECT_FALSE(box()->isVisible());
    dated.Close();
    before = VXBeepCount();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(VXBeepCount(), before + 1);
    // Detaches the grid before dated and datedSource, locals of this test, are destroyed while the
    // fixture's grid lives on.
    grid->SetDataSource(nullptr);
}

TEST(DBGridFindLookup, TheLookupColumnLocatesTheWholeKeyFoundIgnoringCase)
{
    TScriptedSeam seam;
    TVxMemTable books;
    books.FieldDefs().Add(u"Code"_s, ftString, 10);
    books.FieldDefs().Add(u"Title"_s, ftString, 20);
    books.Open();
    books.AppendRecord({u"A10"_s, u"计算机"_s});
    books.AppendRecord({u"a1"_s, u"数学"_s});
    TVxMemTable loans;
    loans.FieldDefs().Add(u"Reader"_s, ftString, 10);
    loans.FieldDefs().Add(u"Code"_s, ftString, 10);
    loans.AddField(u"Reader"_s, ftString, 10);
    loans.AddField(u"Code"_s, ftString, 10);
    // Title is looked up through Code in books. Loan r2 stores "A1" while the book's code is "a1",
    // and r3's "B7" has no book.
    loans.AddLookupField(u"Title"_s, ftString, 20, u"Code"_s, &books, u"Code"_s, u"Title"_s);
    loans.Open();
    loans.AppendRecord({u"r1"_s, u"A10"_s});
    loans.AppendRecord({u"r2"_s, u"A1"_s});
    loans.AppendRecord({u"r3"_s, u"B7"_s});
    loans.Last();
    TDataSource source(&loans);
    QWidget form;
    TVXDBGrid grid(&form);
    grid.setGeometry(0, 30, 400, 200);
    grid.SetDataSource(&source);
    ShowActive(form);
    grid.setFocus();
    // Index 2 is the lookup column. The committed text is a prefix of the second book's title,
    // whose code "a1" matches r2's "A1" only when case is ignored, so the cursor moves from the
    // last loan to r2.
    grid.SetSelectedIndex(2);
    ASSERT_TRUE(grid.SelectedField()->IsLookup());
    grid.ShowFindEdit();
    QInputMethodEvent e;
    e.setCommitString(u"数"_s);
    QApplication::sendEvent(grid.FindEdit(), &e);
    EXPECT_EQ(loans.FieldByName(u"Reader"_s)->AsString(), u"r2"_s);
}

// ---- Word export ----------------------------------------------------------------------------

// What the grid's Word documents were given, writing by writing: a paragraph as "¶" and its
// text, a row as its cells.
struct TWordLog {
    int documents = 0;
    // One entry per Commit, failed or not.
    QStringList files;               // each writing's file
    QList<QList<QStringList>> writings;   // what each writing committed
    // Shared by every writer made during a test, so a test can switch failures on and off between
    // exports.
    bool works = true;               // false: each Commit fails with `cause`
    QString cause;
};

class TRecordedWord : public TVXDocumentWriter {
public:
    // Counts every writer created, so a test can tell whether a second export reused the first.
    explicit TRecordedWord(TWordLog* log) : m_log(log) { ++log->documents; }
    bool Open(const QString& fileName, QString*) override
    {
        m_file = fileName;
        m_writing.clear();
        return true;
    }
    bool AddParagraph(const QString& text) override
    {
        m_writing.append({u"¶"_s, text});
        return true;
    }
    bool AddTableRow(const QStringList& cells) override
    {
        m_writing.append(cells);
        return true;
    }
    // The file is logged before the failure check, so failed writings still show which file they
    // aimed at.
    bool Commit(QString* cause) override
    {
        m_log->files.append(m_file);
        if (!m_log->works) {
            *cause = m_log->cause;
            return false;
        }
        m_log->writings.append(m_writing);
        return true;
    }
    void Cancel() override {}

private:
    TWordLog* m_log;
    QString m_file;
    QList<QStringList> m_writing;
};

class DBGridWord : public DBGridFixture {
protected:
    void SetUp() override
    {
        DBGridFixture::SetUp();
        saved = VXTools();
        // Every export asks this factory for a writer that records into word.
        VXTools().NewWordDocument = [this] { return std::make_unique<TRecordedWord>(&word); };
        fill({u"甲"_s, u"乙"_s, u"丙"_s});
        grid->AddColumn(u"Name"_s);
        grid->AddColumn(u"Flag"_s);
        grid->SetColumnTitle(0, u"书名"_s, Qt::AlignLeft);
        grid->SetColumnTitle(1, u"已还"_s, Qt::AlignLeft);
        show();
        // Starts on record 2, so the tests can check the cursor comes back after the export walks
        // all records.
        table.SetRecNo(2);
    }
    void TearDown() override { VXTools() = saved; }

    TVXTools saved;
    TWordLog word;
};

TEST_F(DBGridWord, TwoColumnsAndThreeRecordsMakeOneFourByTwoTableAndASecondExportContinues)
{
    seam.fileNames = {u"/tmp/grid.rtf"_s};
    // Title paragraph, header row, one row per record with the Boolean shown as text, an empty
    // paragraph and the footer paragraph: seven entries, and the file is opened once.
    ASSERT_TRUE(grid->ExportToWord(u"借阅清单"_s, u"合计 3"_s, grid));
    EXPECT_EQ(id(), 2);
    const QList<QStringList> first{{u"¶"_s, u"借阅清单"_s}, {u"书名"_s, u"已还"_s}, {u"甲"_s, u"是"_s},
                                   {u"乙"_s, u"否"_s},      {u"丙"_s, u"是"_s},   {u"¶"_s, QString()},
                                   {u"¶"_s, u"合计 3"_s}};
    ASSERT_EQ(word.writings.size(), 1);
    EXPECT_EQ(word.writings[0], first);
    EXPECT_EQ(seam.opened.size(), 1);

    // The same document goes on, into the same file.
    ASSERT_TRUE(grid->ExportToWord(QString(), QString(), grid));
    EXPECT_EQ(word.documents, 1);
    ASSERT_EQ(word.writings.size(), 2);
    EXPECT_EQ(word.writings[1], (first.mid(1, 4) + QList<QStringList>{{u"¶"_s, QString()}}));
    EXPECT_EQ(word.files, QStringList({u"/tmp/grid.rtf"_s, u"/tmp/grid.rtf"_s}));
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(DBGridWord, ACancelledNameDoesNothingAndOnlyAMissingWriterSaysWordIsNotInstalled)
{
    // The save dialog cancelled: no file, no message.
    seam.fileNames = {};
    EXPECT_FALSE(grid->ExportToWord({}, {}, grid));
    EXPECT_TRUE(word.files.isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(seam.prompts, QStringList{u"保存为 Word 文档"_s});

    // A write that fails without a known cause names the file, and the next export asks again.
    seam.fileNames = {u"/tmp/grid.rtf"_s, u"/tmp/other.rtf"_s};
    // The failed Commit's message names the file; the next export asks for a name again and gets
    // the second one.
    word.works = false;
    EXPECT_FALSE(grid->ExportToWord({}, {}, grid));
    EXPECT_EQ(seam.texts(), QStringList{u"生成文件:/tmp/grid.rtf出错！"_s});
    word.works = true;
    EXPECT_TRUE(grid->ExportToWord({}, {}, grid));
    EXPECT_EQ(word.files, (QStringList{u"/tmp/grid.rtf"_s, u"/tmp/other.rtf"_s}));

    seam.clear();
    // Without a factory, the export fails with its own message.
    VXTools().NewWordDocument = nullptr;
    EXPECT_FALSE(grid->ExportToWord({}, {}, grid));
    EXPECT_EQ(seam.texts(), QStringList{u"WORD没有正确安装！"_s});
    // Both lookups ignore case: "flag" finds the Flag column.
    EXPECT_EQ(grid->ColumnByTitle(u"书名"_s), grid->Columns()[0]);
    EXPECT_EQ(grid->ColumnByFieldName(u"flag"_s), grid->Columns()[1]);
}

TEST_F(DBGridWord, AFileThatCannotBeWrittenIsToldWithItsCause)
{
    // A known cause is added to the message on a new line, and a failed file is never opened.
    seam.fileNames = {u"/tmp/grid.rtf"_s};
    word.works = false;
    word.cause = u"磁盘空间不足"_s;
    EXPECT_FALSE(grid->ExportToWord({}, {}, grid));
    EXPECT_EQ(seam.texts(), QStringList{u"生成文件:/tmp/grid.rtf出错！\n磁盘空间不足"_s});
    EXPECT_TRUE(seam.opened.isEmpty());
}

// On a machine where no program opens the document, the operator is told where it was written.
TEST_F(DBGridWord, ADocumentNothingOpensIsToldWhereItWasWritten)
{
    // The file is still passed on to be opened, as a local file URL; when that fails, an
    // information message gives its path.
    seam.fileNames = {u"/tmp/grid.rtf"_s};
    seam.browserOpens = false;
    ASSERT_TRUE(grid->ExportToWord({}, {}, grid));
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(u"/tmp/grid.rtf"_s)});
    EXPECT_EQ(seam.texts(), QStringList{u"本机没有可以打开此文件的程序。文件已保存在：\n/tmp/grid.rtf"_s});
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Information);
}

} // namespace

namespace {

// ---- Window layouts and the candidate pad ---------------------------------------------------

class DBGridLayoutGrid : public DBGridFixture {};

// Unknown field names are refused; names match without regard to case. Layout column 0 is grid
// column 1, after the indicator, so its width shows at ColWidths(1).
TEST_F(DBGridLayoutGrid, ALayoutBuildsTheColumnsAndReadsThemBack)
{
    fill(kNames);
    show();
    TLayoutGrid& layout = *grid;
    layout.ClearColumns();
    EXPECT_TRUE(layout.AddColumn(u"Name"_s));
    EXPECT_TRUE(layout.AddColumn(u"price"_s));
    EXPECT_FALSE(layout.AddColumn(u"Missing"_s));
    layout.SetColumnWidth(0, 150);
    layout.SetColumnTitle(1, u"定价"_s, Qt::AlignRight);
    ASSERT_EQ(layout.ColumnCount(), 2);
    EXPECT_EQ(layout.ColumnField(0), u"Name"_s);
    EXPECT_EQ(layout.ColumnWidth(0), 150);
    EXPECT_EQ(grid->DataColCount(), 2);
    EXPECT_EQ(grid->ColWidths(1), 150);
    EXPECT_EQ(grid->DataColumn(1)->Title()->Caption(), u"定价"_s);
}

// The data set opened again makes its fields anew, perhaps where fields of other names stood:
// every column binds its own field again.
TEST_F(DBGridLayoutGrid, ColumnsBindTheirOwnFieldsWhenTheDataSetIsOpenedAgain)
{
    fill(kNames);
    show();
    TLayoutGrid& layout = *grid;
    layout.ClearColumns();
    for (const QString& f : {u"Name"_s, u"Price"_s, u"Id"_s})
        ASSERT_TRUE(layout.AddColumn(f));
    // Each order rebuilds the table with the same names at new indexes and one record. Every
    // column must bind the field with its own name, not the field that now stands at its old
    // index.
    const QStringList orders[] = {{u"Price"_s, u"Flag"_s, u"Id"_s, u"Name"_s},
                                  {u"Flag"_s, u"Name"_s, u"Price"_s, u"Id"_s},
                                  {u"Id"_s, u"Price"_s, u"Name"_s, u"Flag"_s}};
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(u',').toStdString());
        for (int c = 0; c < 3; ++c)
            ASSERT_NE(grid->DataColumn(c)->Field(), nullptr);
        table.Close();
        table.FieldDefs().Clear();
        for (const QString& f : order)
            table.FieldDefs().Add(f, f == u"Name" ? ftString : f == u"Price" ? ftCurrency : f == u"Flag" ? ftBoolean : ftInteger,
                                  f == u"Name" ? 20 : 0);
        table.Open();
        table.Append();
        table.FieldByName(u"Id"_s)->SetAsInteger(1);
        table.FieldByName(u"Name"_s)->SetAsString(u"甲"_s);
        table.Post();
        for (int c = 0; c < 3; ++c) {
            TField* f = grid->DataColumn(c)->Field();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->FieldName(), grid->DataColumn(c)->FieldName());
        }
        // Index 0 is the Name column, the first one added.
        grid->SetSelectedIndex(0);
        EXPECT_EQ(grid->SelectedField()->FieldName(), u"Name"_s);
    }
}

// A pad that records what the grid asks of it.
class TRecordingPad : public TGridCandidatePad {
public:
    // No pad widget: the grid can reach this pad only through the other calls, which the counters
    // record.
    TVxIMEPad* Pad() override { return nullptr; }
    void ClearItems() override { ++clears; }
    void PopupFor(QLineEdit* editor) override { shownFor = editor; }
    void HidePad() override { ++hides; }
    int clears = 0;
    int hides = 0;
    QLineEdit* shownFor = nullptr;
};

TEST_F(DBGridLayoutGrid, SizedColumnsKeepTheirWidthsAndAnInputMethodOffColumnTakesNone)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->Columns()[0]->SetImeMode(imDisable);
    show();
    // Grid column 2 is data column 1, Name, so the dragged width lands on that column. Id starts
    // selected with input methods off; moving to Name turns them back on.
    grid->SetColWidths(2, 210);   // what a drag on the title line ends in
    EXPECT_EQ(grid->Columns()[1]->Width(), 210);
    EXPECT_EQ(grid->ColumnWidth(1), 210);
    EXPECT_FALSE(grid->testAttribute(Qt::WA_InputMethodEnabled));
    key(Qt::Key_Right);
    EXPECT_TRUE(grid->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(DBGridLayoutGrid, AnImeControlColumnFillsThePadAndStoresThePickedCode)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->Columns()[1]->SetIMEControl(true);
    TRecordingPad pad;
    grid->SetCandidatePad(&pad);
    QString asked;
    grid->OnCellTextChange = [&](QObject*, const QString& text, TVxIMEPad*) { asked = text; };
    // The handler gives a code only for item 2.
    grid->OnCellImeCode = [](QObject*, int item, QString& code) { code = item == 2 ? u"图书馆"_s : QString(); };
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    grid->InplaceEditor()->selectAll();
    // Each typed text is passed to OnCellTextChange and the pad is shown for the editor. Picking
    // item 2 hides the pad, puts the handler's code in the editor and posts it.
    type(u"t"_s);
    EXPECT_EQ(asked, u"t"_s);
    EXPECT_EQ(pad.shownFor, grid->InplaceEditor());
    grid->CandidatePicked(2);
    EXPECT_EQ(pad.hides, 1);
    EXPECT_EQ(grid->InplaceEditor()->text(), u"图书馆"_s);
    EXPECT_EQ(name(), u"图书馆"_s);
}

// Every grid has the library's pad: filled by the column's handler, shown under the editor
// without taking the focus, and a click on it stores the pick.
TEST_F(DBGridLayoutGrid, TheLibrarysPadShowsUnderTheEditorAndItsClickPicks)
{
    fill(kNames);
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Name"_s);
    grid->Columns()[1]->SetIMEControl(true);
    // Gets the library's pad and fills it with two entries built from the typed text.
    grid->OnCellTextChange = [](QObject*, const QString& text, TVxIMEPad* pad) {
        ASSERT_NE(pad, nullptr);
        pad->Items() = QStringList{text + u"一"_s, text + u"图书馆"_s};
    };
    grid->OnCellImeCode = [](QObject*, int item, QString& code) { code = item == 2 ? u"图书馆"_s : QString(); };
    show();
    grid->SetSelectedIndex(1);
    key(Qt::Key_F2);
    grid->InplaceEditor()->selectAll();
    type(u"t"_s);
    TVxIMEPad* pad = grid->CandidatePad()->Pad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->Items(), (QStringList{u"t一"_s, u"t图书馆"_s}));
    // The pad's top-left sits at the editor's bottom-left in screen coordinates, and the editor
    // keeps the focus.
    EXPECT_EQ(pad->pos(), grid->InplaceEditor()->mapToGlobal(QPoint(0, grid->InplaceEditor()->height())));
    EXPECT_TRUE(grid->InplaceEditor()->hasFocus());
    // Index 2, the second of the two entries here, is the hot one; the mouse-down picks it, hides
    // and empties the pad and posts the code.
    pad->SetHotIndex(2);
    emit pad->MouseDown();
    EXPECT_FALSE(pad->isVisible());
    EXPECT_TRUE(pad->Items().isEmpty());
    EXPECT_EQ(name(), u"图书馆"_s);
}

} // namespace

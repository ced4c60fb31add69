/*
 * Tests a cell grid base class through a subclass that keeps cell texts in a map and records the
 * texts the editor stores and every column move. The tests cover defaults, range errors, geometry,
 * keyboard navigation and scrolling, selection, painted colours, the in-place editor, mouse
 * sizing, moving and drag selection, the wheel and the scroll bars. The fixture shows a 300×160
 * grid with no border and no bars, so viewport pixels map directly to cells. Columns start at 0,
 * 65, 130 and so on, and rows start at 0, 31, 62 and so on.
 */
#include "uVXGrids.h"

#include "uVXColors.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A cell grid with a text per cell; records what the editor hands back.
class TTestGrid : public TVXCustomGrid {
public:
    // Keyed by (column, row). GetEditText uses operator[], so reading a cell that was never set
    // inserts and returns an empty string.
    std::map<std::pair<int, int>, QString> cells;
    QList<QString> stored;            // texts given to SetEditText, in order
    // One (from, to) pair per ColumnMoved call, in the order of the calls.
    QList<std::pair<int, int>> columnMoves;
    // Returned from GetEditLimit. The read-only test sets it to -1 and expects the editor's text
    // to stay unchanged.
    int editLimit = 0;

    QString GetEditText(int col, int row) override { return cells[{col, row}]; }
    void SetEditText(int col, int row, const QString& value) override
    {
        stored << value;
        cells[{col, row}] = value;
    }
    int GetEditLimit() override { return editLimit; }
    void ColumnMoved(int from, int to) override { columnMoves.append({from, to}); }

    using TVXCustomGrid::ScrollBarAction;
};

// A shown grid of 10 columns and 20 rows whose viewport is exactly its size: three data
// columns (64 + 1 line) and four data rows (30 + 1 line) fit beside the fixed column and row.
class CellGrid : public ::testing::Test {
protected:
    // Turning off the border and the bars makes the viewport the whole 300×160. Across, 65 for the
    // fixed column plus 3 × 65 gives 260, with 40 pixels of a fourth column. Down, 31 plus 4 × 31
    // gives 155, with 5 pixels of row 5.
    void SetUp() override
    {
        grid = std::make_unique<TTestGrid>();
        grid->SetBorderStyle(TGridBorderStyle::None);
        grid->SetScrollBars(TGridScrollBars::None);
        grid->SetColCount(10);
        grid->SetRowCount(20);
        grid->resize(300, 160);
        grid->show();
        // The ASSERT stops SetUp, and with it the test, if the window is never exposed. Painting
        // and focus checks therefore run only on a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        grid->setFocus();
    }

    // These helpers target the viewport, whose coordinates are the ones CellRect and MouseCoord
    // use.
    void press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, mods, QPoint(x, y));
    }
    void moveTo(int x, int y) { QTest::mouseMove(grid->viewport(), QPoint(x, y)); }
    void release(int x, int y) { QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(x, y)); }

    // Renders the grid into an image so that tests can check the colour of single pixels.
    QImage picture() { return grid->grab().toImage(); }

    TVXInplaceEdit* editor() const { return grid->InplaceEditor(); }
    bool editorShown() const { return editor() && editor()->isVisible(); }

    std::unique_ptr<TTestGrid> grid;
};

} // namespace

// A grid that is never resized must measure five 64-pixel columns by five 30-pixel rows.
TEST(CellGridDefaults, NewGridIsFiveByFiveWithOneFixedRowAndColumn)
{
    TTestGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 30);
    EXPECT_EQ(g.ColWidths(3), 64);
    EXPECT_EQ(g.RowHeights(3), 30);
    EXPECT_EQ(g.LineColor(), clBlack);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_TRUE(g.TabStop());
    EXPECT_TRUE(g.TabStops(2));
    EXPECT_EQ(g.size(), QSize(5 * 64, 5 * 30));
}

// Each case runs on a fresh default grid. The exception's message must equal the given constant,
// and the counts must still be the defaults afterwards. Fixed columns equal to the count of 5 are
// refused, and so are 200,000,000 rows.
TEST(CellGridErrors, CountsAndIndicesOutOfRangeRaiseTheGridError)
{
    struct Case {
        const char* what;
        std::function<void(TTestGrid&)> act;
        QString message;
    };
    const Case cases[] = {
        {"fixed columns = column count", [](TTestGrid& g) { g.SetFixedCols(5); }, GridErrors::FixedColsTooBig},
        {"fixed rows = row count", [](TTestGrid& g) { g.SetFixedRows(5); }, GridErrors::FixedRowsTooBig},
        {"negative fixed columns", [](TTestGrid& g) { g.SetFixedCols(-1); }, GridErrors::IndexOutOfRange},
        {"column width beyond the count", [](TTestGrid& g) { g.SetColWidths(5, 10); }, GridErrors::IndexOutOfRange},
        {"current cell outside", [](TTestGrid& g) { g.MoveColRow(5, 1, true, true); }, GridErrors::IndexOutOfRange},
        {"moving a missing row", [](TTestGrid& g) { g.MoveRow(1, 7); }, GridErrors::IndexOutOfRange},
        {"too many rows", [](TTestGrid& g) { g.SetRowCount(200000000); }, GridErrors::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestGrid g;
        try {
            c.act(g);
            // Reached only when the action throws nothing.
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGridOperation& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // A refused change leaves the grid as it was.
        EXPECT_EQ(g.ColCount(), 5);
        EXPECT_EQ(g.RowCount(), 5);
        EXPECT_EQ(g.FixedCols(), 1);
        EXPECT_EQ(g.FixedRows(), 1);
    }
}

// A count of zero is not refused. The grid keeps one column, drops the fixed columns to 0 so that
// this column can be current, and moves the current column to 0.
TEST(CellGridErrors, ColumnCountZeroGivesOneColumnAndLowersTheFixedColumns)
{
    TTestGrid g;
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.Col(), 0);
}

// Cell (2,1) starts at x = 64 + 1 + 64 + 1 = 130 and y = 30 + 1 = 31. Column 1 covers x 65 to 128
// and its line is at 129, so x 129 maps to column 1. Once column 2 is hidden, column 3 takes its
// place at x 130.
TEST_F(CellGrid, GeometryFollowsExtentsLinesAndHiddenCells)
{
    EXPECT_EQ(grid->CellRect(0, 0), QRect(0, 0, 64, 30));
    EXPECT_EQ(grid->CellRect(2, 1), QRect(130, 31, 64, 30));
    EXPECT_EQ(grid->VisibleColCount(), 3);
    EXPECT_EQ(grid->VisibleRowCount(), 4);
    EXPECT_TRUE(grid->CellRect(9, 1).isEmpty());   // scrolled out of view
    EXPECT_EQ(grid->MouseCoord(130, 31), (TGridCoord{2, 1}));
    EXPECT_EQ(grid->MouseCoord(129, 31), (TGridCoord{1, 1}));   // the line belongs to the cell before it
    grid->SetColWidths(2, 0);                                    // hidden: takes no room at all
    EXPECT_TRUE(grid->CellRect(2, 1).isEmpty());
    EXPECT_EQ(grid->CellRect(3, 1), QRect(130, 31, 64, 30));
}

// Each case resets the options, the top row, the left column and the current cell, sends one key,
// then checks all four positions. Four full rows fit, so Page Down from row 1 lands on row 5 with
// top row 5. From row 18 it stops at the last row, 19, with top row 16 so that rows 16 to 19 fill
// the view. Ctrl+End shows columns 7 to 9, the last three full columns.
TEST_F(CellGrid, KeysMoveTheCurrentCellAndScroll)
{
    struct Case {
        const char* what;
        TGridCoord start;
        int key;
        Qt::KeyboardModifiers mods;
        TSWGridOptions extra;
        int col, row, top, left;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {"down", {1, 1}, Qt::Key_Down, none, 0, 1, 2, 1, 1},
        {"down past the last full row scrolls one row", {1, 4}, Qt::Key_Down, none, 0, 1, 5, 2, 1},
        {"up on the first row stays", {1, 1}, Qt::Key_Up, none, 0, 1, 1, 1, 1},
        {"right past the last full column", {3, 1}, Qt::Key_Right, none, 0, 4, 1, 1, 2},
        {"page down moves row and top row by a page", {1, 1}, Qt::Key_PageDown, none, 0, 1, 5, 5, 1},
        {"page down near the end stops at the last row", {1, 18}, Qt::Key_PageDown, none, 0, 1, 19, 16, 1},
        {"ctrl+page down goes to the last full row", {1, 1}, Qt::Key_PageDown, ctrl, 0, 1, 4, 1, 1},
        {"ctrl+down scrolls only", {1, 1}, Qt::Key_Down, ctrl, 0, 1, 1, 2, 1},
        {"ctrl+right moves a page of columns", {1, 1}, Qt::Key_Right, ctrl, 0, 4, 1, 1, 4},
        {"ctrl+end goes to the last cell", {1, 1}, Qt::Key_End, ctrl, 0, 9, 19, 16, 7},
        {"end goes to the last column", {2, 3}, Qt::Key_End, none, 0, 9, 3, 1, 7},
        {"home goes to the first scrollable column", {5, 3}, Qt::Key_Home, none, 0, 1, 3, 1, 1},
        {"ctrl+home goes to the first scrollable cell", {5, 9}, Qt::Key_Home, ctrl, 0, 1, 1, 1, 1},
        {"row select: right does nothing", {1, 2}, Qt::Key_Right, none, goRowSelect, 1, 2, 1, 1},
        {"row select: end goes to the last row", {1, 2}, Qt::Key_End, none, goRowSelect, 1, 19, 16, 1},
        {"tab at the end of a row wraps to the next row", {9, 1}, Qt::Key_Tab, none, goTabs, 1, 2, 1, 1},
        {"tab on the last cell wraps to the first", {9, 19}, Qt::Key_Tab, none, goTabs, 1, 1, 1, 1},
        {"shift+tab on the first cell of a row", {1, 2}, Qt::Key_Backtab, Qt::ShiftModifier, goTabs, 9, 1, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Options are set again for each case, so goRowSelect or goTabs from one case cannot leak
        // into the next.
        grid->SetOptions(DefaultGridOptions | c.extra);
        grid->SetTopRow(1);
        grid->SetLeftCol(1);
        grid->MoveColRow(c.start.X, c.start.Y, true, true);
        QTest::keyClick(grid.get(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(grid->Col(), c.col);
        EXPECT_EQ(grid->Row(), c.row);
        EXPECT_EQ(grid->TopRow(), c.top);
        EXPECT_EQ(grid->LeftCol(), c.left);
    }
}

// With five columns and column 2 not a tab stop, Tab from column 1 skips to column 3. Once column
// 3 is also off, Shift+Tab from (4,2) passes over both and lands on (1,2).
TEST_F(CellGrid, TabStopsOnlyOnTabStopColumnsAndOnlyWithTabs)
{
    grid->SetColCount(5);
    grid->SetTabStops(2, false);
    grid->MoveColRow(1, 1, true, true);
    // Without the option Tab belongs to the window's focus chain.
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->Col(), 1);

    grid->SetOptions(DefaultGridOptions | goTabs);
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->Col(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->Col(), 1);
    // Every step of Shift+Tab goes back, over the columns that are no tab stops.
    grid->SetTabStops(3, false);
    grid->MoveColRow(4, 2, true, true);
    QTest::keyClick(grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{1, 2}));
}

// Shift+Down and then Shift+Right from (2,2) grow the selection to columns 2 and 3, rows 2 and 3.
// A plain Down moves the current cell to (3,4) and shrinks the selection to that cell.
TEST_F(CellGrid, ShiftArrowsExtendTheSelectionFromTheAnchor)
{
    grid->MoveColRow(2, 2, true, true);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 4, 3, 4}));
}

// Lines are sampled at x 64 and 129 and at y 30 and 61, where the lines follow columns 0 and 1 and
// rows 0 and 1. Fixed cells are sampled at their outermost pixels, for example (63,29), the last
// pixel of cell (0,0).
TEST_F(CellGrid, PaintsEveryLineInTheLineColourAndFixedCellsFlat)
{
    grid->SetLineColor(clNavy);
    grid->SetFixedColor(QColor(255, 227, 170));
    grid->MoveColRow(3, 3, true, true);
    const QImage img = picture();
    // Vertical lines after column 0 and column 1, in the fixed band and in the data area;
    // horizontal lines below row 0 and row 1.
    for (const QPoint p : {QPoint(64, 10), QPoint(64, 50), QPoint(129, 10), QPoint(129, 50), QPoint(20, 30),
                           QPoint(100, 30), QPoint(100, 61)})
        EXPECT_EQ(QColor(img.pixel(p)), clNavy) << p.x() << "," << p.y();
    // A fixed cell is its colour right up to its lines: no raised edge.
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 29), QPoint(65, 0), QPoint(0, 31)})
        EXPECT_EQ(QColor(img.pixel(p)), QColor(255, 227, 170)) << p.x() << "," << p.y();
}

// Point (70,40) lies in cell (1,1), (140,40) in cell (2,1), and (140,72) in cell (2,2), since row
// 2 spans y 62 to 91. The grid must be the active control before these colours are checked.
TEST_F(CellGrid, SelectedCellsUseTheTooltipColourAndTheFocusedCellKeepsTheDataColour)
{
    grid->MoveColRow(1, 1, true, true);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);   // current (2,1), anchor (1,1)
    ASSERT_TRUE(grid->IsActiveControl());
    QImage img = picture();
    EXPECT_EQ(QColor(img.pixel(70, 40)), clInfoBk);     // (1,1): selected
    EXPECT_EQ(QColor(img.pixel(140, 40)), clWindow);    // (2,1): selected and focused
    EXPECT_EQ(QColor(img.pixel(140, 72)), clWindow);    // (2,2): not selected

    // With goDrawFocusSelected the focused cell also takes the selection colour.
    grid->SetOptions(DefaultGridOptions | goDrawFocusSelected);
    img = picture();
    EXPECT_EQ(QColor(img.pixel(140, 40)), clInfoBk);
}

// The plus key and DEL open no editor. The letter a opens the editor and replaces the cell's text
// x. A plus typed into the open editor is dropped.
TEST_F(CellGrid, PlusNeverReachesTheGridOrTheEditor)
{
    grid->SetOptions(DefaultGridOptions | goEditing);
    grid->cells[{1, 1}] = QStringLiteral("x");
    QTest::keyClick(grid.get(), '+');
    EXPECT_FALSE(editorShown());
    EXPECT_FALSE(grid->EditorMode());
    // The Delete key's DEL character is no text either.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QCoreApplication::sendEvent(grid.get(), &del);
    EXPECT_FALSE(editorShown());

    // Any other character opens the editor and replaces the cell's text.
    QTest::keyClick(grid.get(), 'a');
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(editor()->text(), QStringLiteral("a"));
    QTest::keyClick(editor(), '+');
    EXPECT_EQ(editor()->text(), QStringLiteral("a"));
}

// Without goEditing, Return does nothing. With it, the editor opens exactly over the cell with all
// the text selected. End, then d, then Return stores abcd through SetEditText, closes the editor
// and sets the editor cell to (-1,-1).
TEST_F(CellGrid, EnterTogglesTheEditorOnlyWhenEditing)
{
    grid->cells[{1, 1}] = QStringLiteral("abc");
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());

    grid->SetOptions(DefaultGridOptions | goEditing);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(editor()->text(), QStringLiteral("abc"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(editor()->geometry(), grid->CellRect(1, 1));

    QTest::keyClick(editor(), Qt::Key_End);
    QTest::keyClick(editor(), 'd');
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_FALSE(editorShown());
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->cells[(std::pair{1, 1})], QStringLiteral("abcd"));
    EXPECT_EQ(grid->EditorCell(), (TGridCoord{-1, -1}));

    // With the editor always shown, Enter selects the text and a second Enter deselects it.
    grid->SetOptions(DefaultGridOptions | goEditing | goAlwaysShowEditor);
    // Setting goAlwaysShowEditor is enough on its own to show the editor again.
    ASSERT_TRUE(editorShown());
    editor()->deselect();
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("abcd"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_TRUE(editor()->selectedText().isEmpty());
    EXPECT_TRUE(editorShown());
}

// F2 opens the editor on (1,1). Down stores the typed xy into that cell, moves to row 2 and closes
// the editor.
TEST_F(CellGrid, ArrowsInTheEditorMoveTheGridAndStoreTheText)
{
    grid->SetOptions(DefaultGridOptions | goEditing);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(editorShown());
    QTest::keyClicks(editor(), QStringLiteral("xy"));
    QTest::keyClick(editor(), Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_FALSE(editorShown());
    EXPECT_EQ(grid->cells[(std::pair{1, 1})], QStringLiteral("xy"));

    // With the editor always shown Left at the start of the text leaves the cell.
    grid->SetOptions(DefaultGridOptions | goEditing | goAlwaysShowEditor);
    grid->MoveColRow(2, 2, true, true);
    ASSERT_TRUE(editorShown());
    QTest::keyClick(editor(), Qt::Key_Left);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(editor()->geometry(), grid->CellRect(1, 2));
}

// Ctrl+Down scrolls the top row to 2 and leaves current row 1 out of view. The editor hides but
// editor mode stays on, and Ctrl+Up brings the editor back over the same cell.
TEST_F(CellGrid, TheEditorFollowsItsCellOutOfViewAndBack)
{
    grid->SetOptions(DefaultGridOptions | goEditing);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(editorShown());
    QTest::keyClick(editor(), Qt::Key_Down, Qt::ControlModifier);   // scrolls only
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(grid->EditorMode());
    QTest::keyClick(grid.get(), Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(editor()->geometry(), grid->CellRect(1, 1));
}

// With a limit of -1, typing, Backspace, Delete, both ways of pasting, and cutting all leave the
// text as fixed.
TEST_F(CellGrid, ReadOnlyLimitKeepsTheEditorTextUnchanged)
{
    grid->SetOptions(DefaultGridOptions | goEditing);
    grid->editLimit = -1;
    grid->cells[{1, 1}] = QStringLiteral("fixed");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(editorShown());
    QTest::keyClick(editor(), 'z');
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClick(editor(), Qt::Key_Delete);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    editor()->PasteText();
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    editor()->CutText();
    EXPECT_EQ(editor()->text(), QStringLiteral("fixed"));
}

// The committed text 中文+ reaches the editor as 中文, so a plus is dropped from input-method text as
// well.
TEST_F(CellGrid, InputMethodTextOpensTheEditorWithThatText)
{
    grid->SetOptions(DefaultGridOptions | goEditing);
    grid->cells[{1, 1}] = QStringLiteral("old");
    QInputMethodEvent e;
    e.setCommitString(QStringLiteral("中文+"));
    QCoreApplication::sendEvent(grid.get(), &e);
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(editor()->text(), QStringLiteral("中文"));

    // Without editing the text goes nowhere.
    grid->SetOptions(DefaultGridOptions);
    QInputMethodEvent again;
    again.setCommitString(QStringLiteral("字"));
    QCoreApplication::sendEvent(grid.get(), &again);
    EXPECT_FALSE(editorShown());
}

// Pressing on column 1's line at x 129 starts sizing, and the new width is the release x minus 65.
// A release at 100 gives 35 and a release at 140 gives 75. Releases at 66 and 65 would give 1 and
// 0, so the width stays at 64.
TEST_F(CellGrid, DraggingAColumnLineSizesTheColumnButNotToOnePixelOrLess)
{
    grid->SetOptions(DefaultGridOptions | goColSizing);
    // Column 1 starts at 65; its line is at 129.
    for (const auto& [releaseX, width] : {std::pair{100, 35}, std::pair{66, 64}, std::pair{65, 64}, std::pair{140, 75}}) {
        SCOPED_TRACE(releaseX);
        grid->SetColWidths(1, 64);
        press(129, 10);
        EXPECT_EQ(grid->GridState(), TGridState::ColSizing);
        moveTo(releaseX, 10);
        release(releaseX, 10);
        EXPECT_EQ(grid->GridState(), TGridState::Normal);
        EXPECT_EQ(grid->ColWidths(1), width);
    }
    // Outside the band the press selects nothing and sizes nothing.
    grid->SetColWidths(1, 64);
    // x 110 is inside column 1's title cell and away from its line.
    press(110, 10);
    EXPECT_EQ(grid->GridState(), TGridState::Normal);
}

// The press on (1,1) starts selecting and the scroll timer. y 158 is in the partly shown row 5, so
// the anchor moves to row 5 and the top row becomes 2. Three ticks take the anchor to row 8 and
// the top row to 5. On release, y 158 is the fifth visible row, 5 + 4 = 9, so the selection ends
// on row 9 while the current cell stays at (1,1).
TEST_F(CellGrid, DragSelectScrollsWithTheTimerAndEndsOnRelease)
{
    press(70, 40);                                    // cell (1,1)
    EXPECT_EQ(grid->GridState(), TGridState::Selecting);
    EXPECT_TRUE(grid->ScrollTimerActive());
    moveTo(140, 70);                                  // cell (2,2)
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 2}));
    moveTo(140, 158);                                 // row 5, shown in part
    EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 5}));
    EXPECT_EQ(grid->TopRow(), 2);
    // Beyond the last full row each tick moves the anchor one row on.
    for (int i = 0; i < 3; ++i)
        grid->ScrollTimerTick();
    EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 8}));
    EXPECT_EQ(grid->TopRow(), 5);
    release(140, 158);
    EXPECT_FALSE(grid->ScrollTimerActive());
    EXPECT_EQ(grid->GridState(), TGridState::Normal);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 9}));
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{1, 1}));
}

// Column 1 is made 50 wide, so column 3 starts at 65 + 51 + 65 = 181. The moved column keeps its
// 50 pixels at index 3, and the column shifted into index 1 has the default 64.
TEST_F(CellGrid, DraggingATitleMovesTheColumnWithItsWidth)
{
    grid->SetOptions(DefaultGridOptions | goColMoving);
    grid->SetColWidths(1, 50);
    grid->MoveColRow(1, 2, true, true);
    press(20 + 65, 10);                               // title of column 1
    EXPECT_EQ(grid->GridState(), TGridState::ColMoving);
    moveTo(200, 10);                                  // over column 3 (starts at 181)
    release(200, 10);
    ASSERT_EQ(grid->columnMoves.size(), 1);
    EXPECT_EQ(grid->columnMoves.first(), (std::pair{1, 3}));
    EXPECT_EQ(grid->ColWidths(3), 50);
    EXPECT_EQ(grid->ColWidths(1), 64);
    EXPECT_EQ(grid->Col(), 3);                        // the current cell moved with its column
}

// A delta of -120 moves the current row down by one. Two steps up from row 2 stop at row 1, the
// first scrollable row.
TEST_F(CellGrid, WheelMovesTheCurrentRowWithinTheScrollableRows)
{
    QWheelEvent down(QPointF(70, 40), grid->mapToGlobal(QPointF(70, 40)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &down);
    EXPECT_EQ(grid->Row(), 2);
    QWheelEvent up(QPointF(70, 40), grid->mapToGlobal(QPointF(70, 40)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &up);
    QCoreApplication::sendEvent(grid->viewport(), &up);
    EXPECT_EQ(grid->Row(), 1);
}

// The default five-by-five grid fits in 400×300, so the bar has no range and no action moves the
// top row.
TEST(CellGridScrolling, BarsRunOverAFixedRangeAndStayPutWhenNothingScrolls)
{
    TTestGrid g;
    g.SetBorderStyle(TGridBorderStyle::None);
    g.resize(400, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Everything fits: no range, and bar actions change nothing.
    EXPECT_EQ(g.verticalScrollBar()->maximum(), 0);
    for (int action : {int(QAbstractSlider::SliderSingleStepAdd), int(QAbstractSlider::SliderPageStepAdd),
                       int(QAbstractSlider::SliderToMaximum), int(QAbstractSlider::SliderMove)})
        g.ScrollBarAction(Qt::Vertical, action, 100);
    EXPECT_EQ(g.TopRow(), 1);

    // With 100 rows the maximum is 127. Moving the slider to the maximum puts the top row beyond
    // 80, and moving it to 0 brings the top row back to 1.
    g.SetRowCount(100);
    EXPECT_EQ(g.verticalScrollBar()->maximum(), 127);
    g.ScrollBarAction(Qt::Vertical, QAbstractSlider::SliderToMaximum, 0);
    const int last = g.TopRow();
    EXPECT_GT(last, 80);
    EXPECT_EQ(g.verticalScrollBar()->sliderPosition(), 127);
    g.ScrollBarAction(Qt::Vertical, QAbstractSlider::SliderMove, 0);
    EXPECT_EQ(g.TopRow(), 1);
    g.ScrollBarAction(Qt::Vertical, QAbstractSlider::SliderSingleStepAdd, 0);
    EXPECT_EQ(g.TopRow(), 2);
    // All rows but one fixed: nothing scrolls.
    g.SetFixedRows(99);
    g.ScrollBarAction(Qt::Vertical, QAbstractSlider::SliderMove, 64);
    EXPECT_EQ(g.TopRow(), 99);
    EXPECT_EQ(g.verticalScrollBar()->value(), 0);
}

// One 500-pixel column in a 200-pixel grid scrolls by pixels instead of by cells. A single step
// moves by the width of the digit 0 in the grid's font. The offset is capped at 500 minus the
// viewport width, and cell 0 shifts left by the same amount.
TEST(CellGridScrolling, ASingleColumnScrollsByPixels)
{
    TTestGrid g;
    g.SetBorderStyle(TGridBorderStyle::None);
    g.SetColCount(1);
    g.SetColWidths(0, 500);
    g.resize(200, 150);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    const int viewportWidth = g.viewport()->width();
    EXPECT_EQ(g.horizontalScrollBar()->maximum(), 500 - viewportWidth);
    g.ScrollBarAction(Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd, 0);
    EXPECT_EQ(g.ColOffset(), g.fontMetrics().horizontalAdvance(u'0'));
    g.ScrollBarAction(Qt::Horizontal, QAbstractSlider::SliderToMaximum, 0);
    EXPECT_EQ(g.ColOffset(), 500 - viewportWidth);
    EXPECT_EQ(g.CellRect(0, 1).left(), -(500 - viewportWidth));
}

/*
 * The core of the cell grid keeps the counts, the fixed counts, per-index extents and tab stops
 * (stored lazily), and three positions: the current cell, the anchor and the top-left scrollable
 * cell. Most setters change state, then call UpdateScrollRange, UpdateEdit and a viewport repaint
 * in that order. The scroll bars' signals go to ScrollBarAction, which moves the top-left cell
 * (or, in a one-column grid, the pixel offset m_colOffset). MoveTopLeft and moveColOffset then
 * write the bars back while m_settingBars is set, so that write is not read as a new user action.
 * The virtual hooks are no-ops or permissive defaults for descendants.
 */
#include "uVXGrids.h"

#include "uVXColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

// The cell grid: creation, properties, size changes, the current cell and scrolling, the hooks
// of descendants and the focus and size events. Geometry, painting, the keys and the mouse, and
// the in-place editor have files of their own (uVXGrids*.cpp).

namespace {
// More entries than this would overflow the extent arithmetic.
constexpr long long kMaxGridCells = 134217725;
// The scroll bars of a grid of many cells run over a fixed range.
constexpr int kScrollRange = 127;
// The thumb of a scroll bar was released.
constexpr int kThumbReleased = 1000;
// Interval of m_scrollTimer, whose timeout runs ScrollTimerTick; the timer is only configured
// here, not started.
constexpr int kScrollTimerMs = 60;
} // namespace

// ---- EInvalidGridOperation ------------------------------------------------------------------

EInvalidGridOperation::EInvalidGridOperation(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// ---- TVXCustomGrid: creation ----------------------------------------------------------------

TVXCustomGrid::TVXCustomGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_color(clWindow)
    , m_fixedColor(clBtnFace)
    , m_lineColor(clBlack)
{
    // TabStop() reads this policy back: StrongFocus means true, and SetTabStop switches between it
    // and ClickFocus.
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The grid paints every viewport pixel itself, so Qt need not clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Pointer moves are reported even with no button held.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Empty ranges until UpdateScrollRange computes the real ones.
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation o = bar == horizontalScrollBar() ? Qt::Horizontal : Qt::Vertical;
        // Any bar action first gives focus to a tab-stop grid that is shown, enabled and not
        // already the active control, then goes to ScrollBarAction with the bar's orientation.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, o](int action) {
            if (TabStop() && isVisible() && isEnabled() && !IsActiveControl())
                setFocus(Qt::OtherFocusReason);
            ScrollBarAction(o, action, bar->sliderPosition());
        });
        // The release arrives as the private action kThumbReleased, so the final thumb position
        // still applies when goThumbTracking is off and drag moves were ignored.
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, o] {
            ScrollBarAction(o, kThumbReleased, bar->sliderPosition());
        });
    }
    m_scrollTimer.setInterval(kScrollTimerMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTick(); });
    // Positions are set before the first resize; with the defaults the size is 5 × 64 = 320 by 5 ×
    // 30 = 150.
    initializeGrid();
    resize(m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight);
}

TVXCustomGrid::~TVXCustomGrid()
{
    // The editor is deleted before the QAbstractScrollArea base is destroyed.
    delete m_inplaceEdit;
    m_inplaceEdit = nullptr;
}

void TVXCustomGrid::initializeGrid()
{
    // The current cell, anchor and top-left all start at the first scrollable cell, (1, 1) with
    // the defaults.
    m_current = {m_fixedCols, m_fixedRows};
    m_anchor = m_current;
    m_topLeft = m_current;
    if (HasOption(goRowSelect))
        m_anchor.X = m_colCount - 1;
    m_colOffset = 0;
}

QSize TVXCustomGrid::sizeHint() const
{
    return {m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight};
}

// ---- Properties -----------------------------------------------------------------------------

void TVXCustomGrid::checkIndex(int index, int count) const
{
    // Valid indices run from 0 to count - 1; anything else throws.
    if (index < 0 || index >= count)
        throw EInvalidGridOperation(GridErrors::IndexOutOfRange);
}

void TVXCustomGrid::SetColCount(int value)
{
    // A grid keeps at least one column.
    if (value < 1)
        value = 1;
    if (value == m_colCount)
        return;
    // The fixed count shrinks first so that fixed < count still holds; e.g. 3 fixed columns and a
    // new count of 2 leave 1 fixed.
    if (m_fixedCols > value - 1)
        SetFixedCols(value - 1);
    ChangeSize(value, m_rowCount);
}

void TVXCustomGrid::SetRowCount(int value)
{
    if (value < 1)
        value = 1;
    if (value == m_rowCount)
        return;
    if (m_fixedRows > value - 1)
        SetFixedRows(value - 1);
    ChangeSize(m_colCount, value);
}

// Shared by both fixed-count setters. It keeps at least one scrollable index (value ≤ count - 1),
// and initializeGrid resets the current cell, anchor and top-left to the new first scrollable
// cell.
void TVXCustomGrid::setFixedCount(int& fixed, int value, int count, const QString& tooBig)
{
    if (value < 0)
        throw EInvalidGridOperation(GridErrors::IndexOutOfRange);
    if (value >= count)
        throw EInvalidGridOperation(tooBig);
    fixed = value;
    initializeGrid();
    UpdateScrollRange();
    UpdateEdit();
    viewport()->update();
}

void TVXCustomGrid::SetFixedCols(int value)
{
    setFixedCount(m_fixedCols, value, m_colCount, GridErrors::FixedColsTooBig);
}

void TVXCustomGrid::SetFixedRows(int value)
{
    setFixedCount(m_fixedRows, value, m_rowCount, GridErrors::FixedRowsTooBig);
}

void TVXCustomGrid::SetDefaultColWidth(int value)
{
    // Per-column widths are dropped, so every column takes the new default.
    m_colWidths.clear();
    m_defaultColWidth = value;
    ColWidthsChanged();
    viewport()->update();
}

void TVXCustomGrid::SetDefaultRowHeight(int value)
{
    m_rowHeights.clear();
    m_defaultRowHeight = value;
    RowHeightsChanged();
    viewport()->update();
}

namespace {
// Before any extent is stored the array is empty and every index reports the default; an
// out-of-range index also gets the default instead of throwing.
int ExtentAt(const std::vector<int>& extents, int count, int defaultExtent, int index)
{
    if (extents.empty() || index < 0 || index >= count)
        return defaultExtent;
    return extents[size_t(index)];
}
} // namespace

bool TVXCustomGrid::storeExtent(std::vector<int>& extents, int count, int defaultExtent, int index, int value)
{
    // The per-index array comes into being with the first assignment.
    if (extents.empty())
        extents.assign(size_t(count), defaultExtent);
    // The index is checked only after the array exists, so a bad index still leaves it allocated,
    // filled with defaults.
    checkIndex(index, count);
    if (extents[size_t(index)] == value)
        return false;
    extents[size_t(index)] = value;
    viewport()->update();
    return true;
}

int TVXCustomGrid::ColWidths(int index) const
{
    return ExtentAt(m_colWidths, m_colCount, m_defaultColWidth, index);
}

void TVXCustomGrid::SetColWidths(int index, int value)
{
    if (storeExtent(m_colWidths, m_colCount, m_defaultColWidth, index, value))
        ColWidthsChanged();
}

int TVXCustomGrid::RowHeights(int index) const
{
    return ExtentAt(m_rowHeights, m_rowCount, m_defaultRowHeight, index);
}

void TVXCustomGrid::SetRowHeights(int index, int value)
{
    if (storeExtent(m_rowHeights, m_rowCount, m_defaultRowHeight, index, value))
        RowHeightsChanged();
}

bool TVXCustomGrid::TabStops(int index) const
{
    // Every column is a tab stop until one is set otherwise.
    if (m_tabStops.empty() || index < 0 || index >= m_colCount)
        return true;
    return m_tabStops[size_t(index)];
}

void TVXCustomGrid::SetTabStops(int index, bool value)
{
    // Allocated on the first assignment, with every column a tab stop.
    if (m_tabStops.empty())
        m_tabStops.assign(size_t(m_colCount), true);
    checkIndex(index, m_colCount);
    m_tabStops[size_t(index)] = value;
}

void TVXCustomGrid::SetGridLineWidth(int value)
{
    // Negative widths clamp to 0; the line width enters the geometry, so the scroll range and the
    // editor position are recomputed.
    if (value < 0)
        value = 0;
    if (value == m_gridLineWidth)
        return;
    m_gridLineWidth = value;
    UpdateScrollRange();
    UpdateEdit();
    viewport()->update();
}

void TVXCustomGrid::SetOptions(TSWGridOptions value)
{
    // Row select and an always-shown editor exclude each other; row select drops
    // goAlwaysShowEditor.
    if (value & goRowSelect)
        value &= TSWGridOptions(~goAlwaysShowEditor);
    if (value == m_options)
        return;
    const TSWGridOptions old = m_options;
    m_options = value;
    setAttribute(Qt::WA_InputMethodEnabled, (value & goEditing) != 0);
    if ((old & goEditing) && !(value & goEditing))
        HideEditor();
    // Outside editor mode, the editor's visibility follows goAlwaysShowEditor.
    if (!m_editorMode) {
        if (value & goAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    if (value & goRowSelect)
        MoveCurrent(m_current.X, m_current.Y, true, false);
    UpdateScrollRange();
    UpdateEdit();
    viewport()->update();
}

void TVXCustomGrid::SetColor(const QColor& value)
{
    m_color = value;
    viewport()->update();
}

void TVXCustomGrid::SetFixedColor(const QColor& value)
{
    if (value == m_fixedColor)
        return;
    m_fixedColor = value;
    viewport()->update();
}

void TVXCustomGrid::SetLineColor(const QColor& value)
{
    m_lineColor = value;
    viewport()->update();
}

void TVXCustomGrid::SetBorderStyle(TGridBorderStyle value)
{
    m_borderStyle = value;
    // The frame changes the client size, so the scroll range is recomputed.
    setFrameStyle(value == TGridBorderStyle::Single ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    UpdateScrollRange();
}

void TVXCustomGrid::SetScrollBars(TGridScrollBars value)
{
    m_scrollBars = value;
    // Bars left out are forced off; the others appear only when needed.
    const bool h = value == TGridScrollBars::Horizontal || value == TGridScrollBars::Both;
    const bool v = value == TGridScrollBars::Vertical || value == TGridScrollBars::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollRange();
}

void TVXCustomGrid::SetEditorMode(bool value)
{
    if (!value) {
        HideEditor();
        return;
    }
    ShowEditor();
    // After ShowEditor the caret goes to the end of the text with nothing selected.
    if (m_inplaceEdit && m_inplaceEdit->isVisible()) {
        m_inplaceEdit->deselect();
        m_inplaceEdit->end(false);
    }
}

void TVXCustomGrid::SetTabStop(bool value)
{
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TVXCustomGrid::SetCol(int value)
{
    // FocusCell lets SelectCell refuse the move, scrolls the cell into view, updates the editor
    // and fires OnClick.
    if (value != m_current.X)
        FocusCell(value, m_current.Y, true);
}

void TVXCustomGrid::SetRow(int value)
{
    if (value != m_current.Y)
        FocusCell(m_current.X, value, true);
}

void TVXCustomGrid::SetLeftCol(int value)
{
    // Clamped to the scrollable range; with 1 fixed and 5 columns, 0 becomes 1 and 9 becomes 4.
    value = std::clamp(value, m_fixedCols, m_colCount - 1);
    if (value != m_topLeft.X)
        MoveTopLeft(value, m_topLeft.Y);
}

void TVXCustomGrid::SetTopRow(int value)
{
    value = std::clamp(value, m_fixedRows, m_rowCount - 1);
    if (value != m_topLeft.Y)
        MoveTopLeft(m_topLeft.X, value);
}

TGridRect TVXCustomGrid::Selection() const
{
    // Normalises anchor and current; anchor (4, 2) with current (1, 5) gives Left 1, Top 2, Right
    // 4, Bottom 5.
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y),
            std::max(m_current.X, m_anchor.X), std::max(m_current.Y, m_anchor.Y)};
}

void TVXCustomGrid::SetSelection(const TGridRect& value)
{
    const TGridRect old = Selection();
    // Left/Top becomes the anchor and Right/Bottom the current cell, with no range check and no
    // SelectCell call; only the old and new rectangles are repainted.
    m_anchor = {value.Left, value.Top};
    m_current = {value.Right, value.Bottom};
    SelectionMoved(old);
}

// ---- Size changes ---------------------------------------------------------------------------

void TVXCustomGrid::ChangeSize(int newColCount, int newRowCount)
{
    const int oldCols = m_colCount;
    const int oldRows = m_rowCount;
    // apply sets the counts, resizes only the extent arrays that exist and pulls positions back
    // inside. If it throws, or if viewport, scroll or SizeChanged code does, the old counts are
    // applied again and the exception is rethrown.
    auto apply = [this](int cols, int rows) {
        if (cols < 0 || rows < 0)
            throw EInvalidGridOperation(GridErrors::TooManyDeleted);
        if (cols > kMaxGridCells || rows > kMaxGridCells)
            throw EInvalidGridOperation(GridErrors::TooLarge);
        if (!m_colWidths.empty())
            m_colWidths.resize(size_t(cols), m_defaultColWidth);
        if (!m_rowHeights.empty())
            m_rowHeights.resize(size_t(rows), m_defaultRowHeight);
        if (!m_tabStops.empty())
            m_tabStops.resize(size_t(cols), true);
        m_colCount = cols;
        m_rowCount = rows;
        // The pixel offset only has meaning in a one-column grid.
        if (m_colCount != 1)
            m_colOffset = 0;
        // Only the upper bound is clamped: a position past the end moves to the last index.
        auto inside = [](TGridCoord& c, int cols, int rows) {
            c.X = std::min(c.X, cols - 1);
            c.Y = std::min(c.Y, rows - 1);
        };
        inside(m_current, cols, rows);
        inside(m_anchor, cols, rows);
        inside(m_topLeft, cols, rows);
        if (HasOption(goRowSelect))
            m_anchor.X = cols - 1;
    };
    try {
        apply(newColCount, newRowCount);
        viewport()->update();
        UpdateScrollRange();
        SizeChanged(oldCols, oldRows);
    } catch (...) {
        apply(oldCols, oldRows);
        UpdateScrollRange();
        throw;
    }
}

void TVXCustomGrid::DeleteColumn(int col)
{
    // The column is moved to the end and then cut off by the count decrease. With one column the
    // move is a no-op and SetColCount clamps back to 1, so nothing changes.
    MoveColumn(col, m_colCount - 1);
    SetColCount(m_colCount - 1);
}

void TVXCustomGrid::DeleteRow(int row)
{
    MoveRow(row, m_rowCount - 1);
    SetRowCount(m_rowCount - 1);
}

namespace {
// Where index i goes when the entry at `from` moves to `to`.
int Shifted(int i, int from, int to)
{
    if (i == from)
        return to;
    // Moving 1 to 3 shifts indices 2 and 3 down to 1 and 2; moving 3 to 1 shifts 1 and 2 up to 2
    // and 3.
    if (from < to && i > from && i <= to)
        return i - 1;
    if (from > to && i >= to && i < from)
        return i + 1;
    return i;
}

template <typename V>
void Rotate(V& v, int from, int to)
{
    // Arrays that were never allocated have nothing to reorder. Otherwise the element is
    // reinserted at `to`, which matches Shifted.
    if (v.empty())
        return;
    auto value = v[size_t(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, value);
}
} // namespace

void TVXCustomGrid::shiftPositions(int TGridCoord::*axis, int fromIndex, int toIndex)
{
    // The member pointer picks X or Y. The top-left cell is not shifted.
    m_current.*axis = Shifted(m_current.*axis, fromIndex, toIndex);
    m_anchor.*axis = Shifted(m_anchor.*axis, fromIndex, toIndex);
    // -1 marks no editor cell and stays as is.
    if (m_inplaceCoord.*axis >= 0)
        m_inplaceCoord.*axis = Shifted(m_inplaceCoord.*axis, fromIndex, toIndex);
}

void TVXCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    checkIndex(fromIndex, m_colCount);
    checkIndex(toIndex, m_colCount);
    if (fromIndex == toIndex)
        return;
    Rotate(m_colWidths, fromIndex, toIndex);
    Rotate(m_tabStops, fromIndex, toIndex);
    shiftPositions(&TGridCoord::X, fromIndex, toIndex);
    viewport()->update();
    // ColumnMoved lets a descendant move its data. Default widths are the same for every index, so
    // ColWidthsChanged runs only when per-column widths exist.
    ColumnMoved(fromIndex, toIndex);
    if (!m_colWidths.empty())
        ColWidthsChanged();
    UpdateEdit();
}

void TVXCustomGrid::MoveRow(int fromIndex, int toIndex)
{
    checkIndex(fromIndex, m_rowCount);
    checkIndex(toIndex, m_rowCount);
    if (fromIndex == toIndex)
        return;
    Rotate(m_rowHeights, fromIndex, toIndex);
    shiftPositions(&TGridCoord::Y, fromIndex, toIndex);
    viewport()->update();
    RowMoved(fromIndex, toIndex);
    if (!m_rowHeights.empty())
        RowHeightsChanged();
    UpdateEdit();
}

// ---- Current cell, selection, scrolling -----------------------------------------------------

void TVXCustomGrid::MoveColRow(int col, int row, bool moveAnchor, bool show)
{
    MoveCurrent(col, row, moveAnchor, show);
}

// The range is checked first, then SelectCell may refuse; a refusal returns with nothing changed.
void TVXCustomGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        throw EInvalidGridOperation(GridErrors::IndexOutOfRange);
    if (!SelectCell(col, row))
        return;
    const TGridRect oldSel = Selection();
    m_current = {col, row};
    if (!HasOption(goAlwaysShowEditor))
        HideEditor();
    // Without range select, or when asked, the anchor collapses onto the current cell.
    if (moveAnchor || !HasOption(goRangeSelect))
        m_anchor = m_current;
    if (HasOption(goRowSelect)) {
        // Row select pins the current column to the first scrollable one and the anchor to the
        // last column.
        m_current.X = m_fixedCols;
        m_anchor.X = m_colCount - 1;
    }
    if (show)
        ClampInView(m_current);
    SelectionMoved(oldSel);
}

void TVXCustomGrid::MoveAnchor(const TGridCoord& newAnchor)
{
    // The selection is extended only with range select on and editing off; the anchor, not the
    // current cell, is scrolled into view. Otherwise this is a plain move of the current cell.
    if (HasOption(goRangeSelect) && !HasOption(goEditing)) {
        const TGridRect oldSel = Selection();
        m_anchor = newAnchor;
        if (HasOption(goRowSelect))
            m_anchor.X = m_colCount - 1;
        ClampInView(newAnchor);
        SelectionMoved(oldSel);
    } else {
        MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
    }
}

void TVXCustomGrid::FocusCell(int col, int row, bool moveAnchor)
{
    MoveCurrent(col, row, moveAnchor, true);
    UpdateEdit();
    Click();
}

void TVXCustomGrid::ClampInView(const TGridCoord& coord)
{
    // Skipped while the grid is hidden and has no width, because the geometry would be
    // meaningless.
    if (!isVisible() && viewport()->width() <= 0)
        return;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    // The top-left cell that leaves `coord` as the last fully visible cell.
    const TGridCoord maxTopLeft = CalcMaxTopLeft(coord, di);
    TGridCoord tl = m_topLeft;
    // A one-column grid scrolls by pixels, so its columns never move the top-left. Fixed cells
    // never cause scrolling.
    if (m_colCount > 1 && coord.X >= m_fixedCols) {
        if (coord.X < m_topLeft.X)
            tl.X = coord.X;
        else if (coord.X > di.Horz.LastFullVisibleCell)
            tl.X = std::max(maxTopLeft.X, m_topLeft.X);
    }
    if (coord.Y >= m_fixedRows) {
        if (coord.Y < m_topLeft.Y)
            tl.Y = coord.Y;
        else if (coord.Y > di.Vert.LastFullVisibleCell)
            tl.Y = std::max(maxTopLeft.Y, m_topLeft.Y);
    }
    if (!(tl == m_topLeft))
        MoveTopLeft(tl.X, tl.Y);
}

void TVXCustomGrid::MoveTopLeft(int left, int top)
{
    // Every top-left change goes through here: the bars are synced, the viewport repainted and
    // TopLeftChanged moves the editor.
    if (left == m_topLeft.X && top == m_topLeft.Y)
        return;
    m_topLeft = {left, top};
    UpdateScrollPos();
    viewport()->update();
    TopLeftChanged();
}

void TVXCustomGrid::moveColOffset(int offset)
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    // The column can scroll by its width minus the room right of the fixed area; a width of 300, a
    // viewport of 200 and a fixed boundary of 0 give a maximum of 100, so 150 becomes 100.
    const int maxOffset = std::max(0, ColWidths(0) - (viewport()->width() - di.Horz.FixedBoundary));
    offset = std::clamp(offset, 0, maxOffset);
    if (offset == m_colOffset)
        return;
    m_colOffset = offset;
    UpdateScrollPos();
    viewport()->update();
    TopLeftChanged();
}

void TVXCustomGrid::InvalidateRect(const TGridRect& rect)
{
    const QRect r = BoxRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // One extra pixel on the left and top, and line width + 1 on the right and bottom, repaint the
    // lines around the cells. An empty box (cells scrolled away) repaints nothing.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(-1, -1, m_gridLineWidth + 1, m_gridLineWidth + 1));
}

void TVXCustomGrid::SelectionMoved(const TGridRect& oldSel)
{
    InvalidateRect(oldSel);
    InvalidateRect(Selection());
}

void TVXCustomGrid::InvalidateCell(int col, int row)
{
    InvalidateRect({col, row, col, row});
}

void TVXCustomGrid::InvalidateCol(int col)
{
    InvalidateRect({col, 0, col, m_rowCount - 1});
}

void TVXCustomGrid::InvalidateRow(int row)
{
    InvalidateRect({0, row, m_colCount - 1, row});
}

// ---- Scroll bars ----------------------------------------------------------------------------

int TVXCustomGrid::scrollBarPos(int topLeft, int fixedCount, int maxTopLeft) const
{
    // Nothing to scroll: the bar stands at its start.
    if (maxTopLeft <= fixedCount)
        return 0;
    // With 1 fixed, a maximum of 11 and a top-left of 6: 5 × 127 / 10 = 63.
    const long long pos = (long long)(topLeft - fixedCount) * kScrollRange / (maxTopLeft - fixedCount);
    return int(std::clamp<long long>(pos, 0, kScrollRange));
}

void TVXCustomGrid::setScrollBarValues(QScrollBar* bar, int min, int max, int value)
{
    // While set, ScrollBarAction ignores every bar action, so these programmatic writes are not
    // read as user scrolling.
    m_settingBars = true;
    bar->setRange(min, max);
    bar->setValue(value);
    bar->setSliderPosition(value);
    m_settingBars = false;
}

void TVXCustomGrid::UpdateScrollRange()
{
    // Showing or hiding a bar changes the client size, which comes back here once more.
    if (m_scrollRangeDepth > 1)
        return;
    // The counter allows one nested call through a client-size change and no deeper one.
    ++m_scrollRangeDepth;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    // A grown window shows the end of the grid without blank space.
    TGridCoord tl = m_topLeft;
    // In a one-column grid the column never scrolls, so X is left alone.
    if (m_colCount > 1 && tl.X > maxTopLeft.X)
        tl.X = maxTopLeft.X;
    if (tl.Y > maxTopLeft.Y)
        tl.Y = maxTopLeft.Y;
    if (!(tl == m_topLeft)) {
        m_topLeft = tl;
        viewport()->update();
        TopLeftChanged();
    }
    // A one-column grid's horizontal bar runs in pixels: range 0 to the maximum offset, line step
    // the width of '0', page step the visible width right of the fixed area.
    if (m_colCount == 1) {
        const int maxOffset = std::max(0, ColWidths(0) - (viewport()->width() - di.Horz.FixedBoundary));
        if (m_colOffset > maxOffset) {
            m_colOffset = maxOffset;
            viewport()->update();
        }
        setScrollBarValues(horizontalScrollBar(), 0, maxOffset, m_colOffset);
        horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(u'0')));
        horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() - di.Horz.FixedBoundary));
    } else {
        // Other bars run over 0..127 when there is anything to scroll, and 0..0 otherwise.
        setScrollBarValues(horizontalScrollBar(), 0, maxTopLeft.X > m_fixedCols ? kScrollRange : 0,
                           scrollBarPos(m_topLeft.X, m_fixedCols, maxTopLeft.X));
        horizontalScrollBar()->setPageStep(16);
    }
    setScrollBarValues(verticalScrollBar(), 0, maxTopLeft.Y > m_fixedRows ? kScrollRange : 0,
                       scrollBarPos(m_topLeft.Y, m_fixedRows, maxTopLeft.Y));
    verticalScrollBar()->setPageStep(16);
    --m_scrollRangeDepth;
}

void TVXCustomGrid::UpdateScrollPos()
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    m_settingBars = true;
    if (m_colCount == 1)
        horizontalScrollBar()->setValue(m_colOffset);
    else
        horizontalScrollBar()->setValue(scrollBarPos(m_topLeft.X, m_fixedCols, maxTopLeft.X));
    verticalScrollBar()->setValue(scrollBarPos(m_topLeft.Y, m_fixedRows, maxTopLeft.Y));
    m_settingBars = false;
}

void TVXCustomGrid::ScrollBarAction(Qt::Orientation orientation, int action, int position)
{
    if (m_settingBars)
        return;
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const bool dragging = bar->isSliderDown();
    const bool thumb = action == QAbstractSlider::SliderMove || action == kThumbReleased;
    // Without goThumbTracking, drag moves are ignored until the release.
    if (action == QAbstractSlider::SliderMove && dragging && !HasOption(goThumbTracking))
        return;

    TGridDrawInfo di;
    CalcDrawInfo(di);
    if (orientation == Qt::Horizontal && m_colCount == 1) {
        int offset = m_colOffset;
        const int line = std::max(1, fontMetrics().horizontalAdvance(u'0'));
        const int page = std::max(1, viewport()->width() - di.Horz.FixedBoundary);
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: offset += line; break;
        case QAbstractSlider::SliderSingleStepSub: offset -= line; break;
        case QAbstractSlider::SliderPageStepAdd: offset += page; break;
        case QAbstractSlider::SliderPageStepSub: offset -= page; break;
        case QAbstractSlider::SliderToMinimum: offset = 0; break;
        // A deliberately large offset that moveColOffset clamps to the maximum.
        case QAbstractSlider::SliderToMaximum: offset = INT_MAX / 2; break;
        default:
            if (thumb)
                offset = position;
            break;
        }
        moveColOffset(offset);
        m_settingBars = true;
        // The thumb snaps to the clamped offset.
        bar->setSliderPosition(m_colOffset);
        m_settingBars = false;
        return;
    }

    const bool horz = orientation == Qt::Horizontal;
    const TGridAxisDrawInfo& axis = horz ? di.Horz : di.Vert;
    const int fixed = horz ? m_fixedCols : m_fixedRows;
    const int count = horz ? m_colCount : m_rowCount;
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    const int maxFirst = horz ? maxTopLeft.X : maxTopLeft.Y;
    const int first = horz ? m_topLeft.X : m_topLeft.Y;
    // A page is the count of fully visible scrollable cells, at least 1; first 3 and last full 7
    // give 5.
    const int page = std::max(1, axis.LastFullVisibleCell - first + 1);
    int next = first;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ++next;
        // Line steps skip hidden cells (extent ≤ 0), so one click always changes what is shown.
        // Forward steps stop at maxFirst.
        while (next < maxFirst && next < count && axis.Extent(next) <= 0)
            ++next;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        --next;
        while (next > fixed && axis.Extent(next) <= 0)
            --next;
        break;
    case QAbstractSlider::SliderPageStepAdd: next += page; break;
    case QAbstractSlider::SliderPageStepSub: next -= page; break;
    case QAbstractSlider::SliderToMinimum: next = fixed; break;
    case QAbstractSlider::SliderToMaximum: next = maxFirst; break;
    default:
        if (!thumb)
            return;
        // The inverse mapping: with 1 fixed, maxFirst 11 and position 63, 1 + 630 / 127 = 5.
        next = fixed + int((long long)position * (maxFirst - fixed) / kScrollRange);
        break;
    }
    // If maxFirst is below the fixed count, everything collapses to the first scrollable cell.
    next = std::clamp(next, fixed, std::max(fixed, maxFirst));
    if (horz)
        MoveTopLeft(next, m_topLeft.Y);
    else
        MoveTopLeft(m_topLeft.X, next);
    m_settingBars = true;
    // The thumb snaps to the position of the cell actually shown.
    bar->setSliderPosition(scrollBarPos(next, fixed, maxFirst));
    m_settingBars = false;
}

// Left empty so the base class never shifts the viewport pixels; painting always starts from the
// top-left cell.
void TVXCustomGrid::scrollContentsBy(int, int)
{
    // Scrolling is done by moving the top-left cell; see ScrollBarAction.
}

// ---- Hooks ----------------------------------------------------------------------------------

void TVXCustomGrid::DrawCell(QPainter&, int, int, const QRect&, TSWGridDrawState)
{
}

bool TVXCustomGrid::SelectCell(int, int)
{
    // The default accepts every cell; a descendant returning false makes MoveCurrent leave
    // everything unchanged.
    return true;
}

void TVXCustomGrid::ColumnMoved(int, int)
{
}

void TVXCustomGrid::RowMoved(int, int)
{
}

void TVXCustomGrid::DrawFooter(int col, int row, const QRect& rect, TSWGridDrawState state)
{
    // With no handler set, nothing is drawn.
    if (OnDrawFooter)
        OnDrawFooter(this, col, row, rect, state);
}

// Called inside ChangeSize's try block; an exception from an override rolls the counts back.
void TVXCustomGrid::SizeChanged(int, int)
{
}

void TVXCustomGrid::TopLeftChanged()
{
    // The editor follows scrolling only through this call.
    repositionEditor();
}

void TVXCustomGrid::repositionEditor()
{
    // An open editor follows its cell; it hides while the cell is scrolled away and comes back
    // with it.
    if (m_inplaceEdit && m_inplaceCoord == m_current && CanEditShow())
        m_inplaceEdit->UpdateLoc(CellRect(m_current.X, m_current.Y));
}

void TVXCustomGrid::TimedScroll(TGridScrollDirections directions)
{
    // Each tick moves the anchor one cell in each requested direction, stopping at the fixed cells
    // and the last index. MoveAnchor then extends the selection or moves the current cell.
    TGridCoord a = m_anchor;
    if ((directions & sdLeft) && a.X > m_fixedCols)
        --a.X;
    if ((directions & sdRight) && a.X < m_colCount - 1)
        ++a.X;
    if ((directions & sdUp) && a.Y > m_fixedRows)
        --a.Y;
    if ((directions & sdDown) && a.Y < m_rowCount - 1)
        ++a.Y;
    if (!(a == m_anchor))
        MoveAnchor(a);
}

void TVXCustomGrid::ColWidthsChanged()
{
    // Reached from SetColWidths, SetDefaultColWidth and MoveColumn.
    UpdateScrollRange();
    UpdateEdit();
}

void TVXCustomGrid::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

// The default drag hooks allow every drag.
bool TVXCustomGrid::BeginColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::BeginRowDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::CheckColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::CheckRowDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::EndColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::EndRowDrag(int&, int&, const QPoint&) { return true; }

void TVXCustomGrid::Click()
{
    // Fired by FocusCell after each focusing move.
    if (OnClick)
        OnClick(this);
}

void TVXCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// ---- Focus, size and other events -----------------------------------------------------------

void TVXCustomGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus coming back from the grid's own editor changes nothing.
    if (m_focusFromEditor)
        return;
    // The selection is repainted because focus changes how it is drawn.
    InvalidateRect(Selection());
    UpdateEdit();
}

void TVXCustomGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Popups such as menus do not count as leaving the grid, and neither does focus moving into
    // its own editor.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    if (m_inplaceEdit && now == m_inplaceEdit)
        return;
    // Any sizing, moving or selecting drag ends.
    if (m_gridState != TGridState::Normal)
        CancelMode();
    InvalidateRect(Selection());
    // Window deactivation only hides the editor; any other departure goes through exitControl.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        HideEdit();
        return;
    }
    exitControl();
}

void TVXCustomGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range comes first, so the editor is placed against the final top-left cell.
    UpdateScrollRange();
    repositionEditor();
}

void TVXCustomGrid::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollRange();
}

void TVXCustomGrid::hideEvent(QHideEvent* event)
{
    // A drag cannot survive the grid being hidden.
    CancelMode();
    QAbstractScrollArea::hideEvent(event);
}

void TVXCustomGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        if (m_inplaceEdit)
            m_inplaceEdit->setFont(font());
        // The one-column line step uses the width of '0', so a font change recomputes the bars.
        UpdateScrollRange();
    }
}

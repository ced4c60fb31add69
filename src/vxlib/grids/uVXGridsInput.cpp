/*
 * Turns Qt key, input-method, mouse and wheel events into moves of the current and top-left cells,
 * column and row sizing and moving, and mouse selection. Each Qt handler stores the pointer
 * position in m_lastMousePos and passes the event to a KeyDown/KeyPress/KeyUp or
 * MouseDown/MouseMove/MouseUp step. The mouse steps share m_gridState: MouseDown sets it,
 * MouseMove and ScrollTimerTick act on it, and MouseUp or CancelMode return it to Normal. Sizing
 * and moving keep their position in m_sizingPos or m_movePos, calling invalidateDragLine before
 * and after each change so both the old and the new drag line repaint. MouseDown starts the scroll
 * timer only when selecting or moving.
 */
#include "uVXGrids.h"
#include "uVXGrids_p.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

// The cell grid's keys, input method and mouse: moving the current cell, sizing and moving
// columns and rows, selecting with the mouse and scrolling while it is held outside.

using vxgrid::CommandModifiers;
using vxgrid::IsCharKey;

namespace {
// Width of the band around a grid line in which a press starts sizing.
constexpr int kSizingBand = 7;
} // namespace

// ---- Keyboard -------------------------------------------------------------------------------

void TVXCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The handler may rewrite key; setting it to 0 consumes the key before the grid does anything
    // with it.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    // A refused key is zeroed as well, so keyPressEvent counts it as handled and accepts the
    // event.
    if (!CanGridAcceptKey(key, shift)) {
        key = 0;
        return;
    }
    TGridDrawInfo di;
    CalcDrawInfo(di);
    // A page is the number of fully visible scrolling rows below the top row, at least 1; e.g. top
    // row 3 and last full row 12 give 10.
    const int pageRows = std::max(1, di.Vert.LastFullVisibleCell - m_topLeft.Y + 1);
    const int pageCols = std::max(1, di.Horz.LastFullVisibleCell - m_topLeft.X + 1);
    const bool ctrl = shift & Qt::ControlModifier;
    const bool rowSelect = HasOption(goRowSelect);
    // The switches only change these copies; clamping and applying them happens once, after all
    // keys are read.
    TGridCoord tl = m_topLeft;
    TGridCoord cur = m_current;
    bool handled = true;
    bool tab = false;

    // With Ctrl, Up/Down scroll the view without moving the cell, Left/Right move both the cell
    // and the view by a page of columns, PageUp/PageDown jump to the top or last fully visible
    // row, and Home/End go to the first or last data cell.
    if (ctrl) {
        switch (key) {
        case Qt::Key_Up: --tl.Y; break;
        case Qt::Key_Down: ++tl.Y; break;
        case Qt::Key_Left:
            // Under goRowSelect, horizontal keys change nothing but still count as handled.
            if (!rowSelect) {
                cur.X -= pageCols;
                tl.X -= pageCols;
            }
            break;
        case Qt::Key_Right:
            if (!rowSelect) {
                cur.X += pageCols;
                tl.X += pageCols;
            }
            break;
        case Qt::Key_PageUp: cur.Y = m_topLeft.Y; break;
        case Qt::Key_PageDown: cur.Y = di.Vert.LastFullVisibleCell; break;
        case Qt::Key_Home: cur = {m_fixedCols, m_fixedRows}; break;
        case Qt::Key_End: cur = {m_colCount - 1, m_rowCount - 1}; break;
        default: handled = false; break;
        }
    } else {
        // Without Ctrl, arrows step one cell, PageUp/PageDown move the cell and the view together
        // by a page, and Home/End work on rows under goRowSelect and on columns otherwise.
        switch (key) {
        case Qt::Key_Up: --cur.Y; break;
        case Qt::Key_Down: ++cur.Y; break;
        case Qt::Key_Left:
            if (!rowSelect)
                --cur.X;
            break;
        case Qt::Key_Right:
            if (!rowSelect)
                ++cur.X;
            break;
        case Qt::Key_PageDown:
            cur.Y += pageRows;
            tl.Y += pageRows;
            break;
        case Qt::Key_PageUp:
            cur.Y -= pageRows;
            tl.Y -= pageRows;
            break;
        case Qt::Key_Home:
            if (rowSelect)
                cur.Y = m_fixedRows;
            else
                cur.X = m_fixedCols;
            break;
        case Qt::Key_End:
            if (rowSelect)
                cur.Y = m_rowCount - 1;
            else
                cur.X = m_colCount - 1;
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            break;
        default: handled = false; break;
        }
    }
    // Tab is tested apart from both switches, so it works with or without Ctrl; Alt+Tab is left
    // alone.
    if (key == Qt::Key_Tab && !(shift & Qt::AltModifier)) {
        handled = true;
        tab = true;
        const bool back = shift & Qt::ShiftModifier;
        // Steps back or forward through data columns, wrapping to the other row end and from the
        // last row to the first, until it reaches a tab-stop column or returns to the starting
        // column; e.g. with 5 columns and 1 fixed, forward from X=4 gives X=1 on the next row.
        do {
            if (back) {
                if (--cur.X < m_fixedCols) {
                    cur.X = m_colCount - 1;
                    if (--cur.Y < m_fixedRows)
                        cur.Y = m_rowCount - 1;
                }
            } else {
                if (++cur.X >= m_colCount) {
                    cur.X = m_fixedCols;
                    if (++cur.Y >= m_rowCount)
                        cur.Y = m_fixedRows;
                }
            }
        } while (!TabStops(cur.X) && cur.X != m_current.X);
    }
    if (!handled)
        return;
    // From here the key counts as used, even when clamping leaves the cell unchanged.
    key = 0;

    // The top-left cell is held between the first scrolling cell and the largest top-left that
    // still fills the view; the std::max keeps the range valid when CalcMaxTopLeft gives less than
    // the fixed count.
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    tl.X = std::clamp(tl.X, m_fixedCols, std::max(m_fixedCols, maxTopLeft.X));
    tl.Y = std::clamp(tl.Y, m_fixedRows, std::max(m_fixedRows, maxTopLeft.Y));
    if (!(tl == m_topLeft))
        MoveTopLeft(tl.X, tl.Y);
    // The current cell stays on data cells; e.g. PageDown by 10 from row 95 in a 100-row grid
    // stops at row 99.
    cur.X = std::clamp(cur.X, m_fixedCols, m_colCount - 1);
    cur.Y = std::clamp(cur.Y, m_fixedRows, m_rowCount - 1);
    if (!(cur == m_current)) {
        // A Shift move under goRangeSelect, other than Tab, passes false to FocusCell so the range
        // can grow from its anchor; every other move passes true.
        const bool keepAnchor = !tab && (shift & Qt::ShiftModifier) && HasOption(goRangeSelect);
        FocusCell(cur.X, cur.Y, !keepAnchor);
    }
}

void TVXCustomGrid::KeyPress(QChar& key)
{
    // '+' is a command key of the data-aware grids and never text.
    if (key == u'+') {
        key = QChar();
        return;
    }
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (key.isNull())
        return;
    // Enter toggles the editor when editing is on and the editor is not always shown, and it is
    // then consumed; all other characters pass through unchanged.
    if ((key == u'\r' || key == u'\n') && HasOption(goEditing) && !HasOption(goAlwaysShowEditor)) {
        if (m_editorMode)
            HideEditor();
        else
            ShowEditor();
        key = QChar();
    }
}

void TVXCustomGrid::KeyUp(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TVXCustomGrid::showEditorChar(QKeyEvent* event)
{
    // ShowEditor may not open the editor, so the key is posted only if the editor is actually
    // showing.
    ShowEditor();
    if (IsEditorShowing())
        m_inplaceEdit->PostChar(event);
}

void TVXCustomGrid::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    // Backtab becomes Shift+Tab, so KeyDown handles both directions in one case.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // Tab belongs to the window's focus chain unless the grid moves between cells with it.
    if (key == Qt::Key_Tab && !(HasOption(goTabs) && !HasOption(goRowSelect))) {
        event->ignore();
        return;
    }
    // KeyDown runs first; then any text without a Ctrl-or-Alt command either opens the editor with
    // that character or goes through KeyPress.
    KeyDown(key, shift);
    bool handled = key == 0;
    const QString text = event->text();
    if (!text.isEmpty() && !CommandModifiers(event->modifiers())) {
        QChar ch = text.at(0);
        // '+' is left out here because KeyPress always swallows it.
        if (HasOption(goEditing) && IsCharKey(ch) && ch != u'+') {
            showEditorChar(event);
            handled = true;
        } else {
            KeyPress(ch);
            if (ch.isNull())
                handled = true;
        }
    }
    // An ignored event goes on to the parent widget.
    if (handled)
        event->accept();
    else
        event->ignore();
}

void TVXCustomGrid::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyUp(key, event->modifiers());
    // A release is always ignored, whatever OnKeyUp did with it.
    event->ignore();
}

// QWidget::event uses Tab for focus changes before keyPressEvent runs, so when the grid tabs
// between cells the press is caught here and sent straight to keyPressEvent.
bool TVXCustomGrid::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && HasOption(goTabs) && !HasOption(goRowSelect)
            && !(ke->modifiers() & Qt::AltModifier)) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- Input method ---------------------------------------------------------------------------

void TVXCustomGrid::inputMethodEvent(QInputMethodEvent* event)
{
    QString commit = event->commitString();
    commit.remove(u'+');
    // '+' is removed as in KeyPress; empty text, no editing or row-select mode end the event here,
    // accepted but unused.
    if (commit.isEmpty() || !HasOption(goEditing) || HasOption(goRowSelect)) {
        event->accept();
        return;
    }
    // Text composed in the input method opens the editor with that text.
    ShowEditor();
    if (IsEditorShowing()) {
        // A fresh event holding only the commit string goes to the editor, so no preedit text is
        // passed on.
        QInputMethodEvent forward;
        forward.setCommitString(commit);
        QCoreApplication::sendEvent(m_inplaceEdit, &forward);
    }
    event->accept();
}

QVariant TVXCustomGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        // Puts the input-method popup over the current cell, mapped from viewport to widget
        // coordinates; an empty rect falls back to the base class.
        const QRect r = CellRect(m_current.X, m_current.Y);
        if (!r.isEmpty())
            return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
    }
    if (query == Qt::ImEnabled)
        return HasOption(goEditing) && !HasOption(goRowSelect);
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- Mouse ----------------------------------------------------------------------------------

TGridState TVXCustomGrid::SizingStateAt(const QPoint& pt)
{
    // Only the state is needed here, so index and offsets are dropped.
    TGridDrawInfo di;
    CalcDrawInfo(di);
    TGridState state;
    int index = -1;
    int pos = 0;
    int ofs = 0;
    CalcSizingState(pt, state, index, pos, ofs, di);
    return state;
}

void TVXCustomGrid::CalcSizingState(const QPoint& pt, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                    const TGridDrawInfo& info)
{
    // Walks one axis from the first scrolling cell, tracking where each grid line starts; the hit
    // band is at least kSizingBand wide, centred on the line. E.g. line width 1 gives band 7,
    // before 3, after 3, so a line at 100 is hit from 97 to 103.
    auto hitLine = [&](const TGridAxisDrawInfo& a, int pos) {
        const int lw = a.EffectiveLineWidth;
        const int band = std::max(kSizingBand, lw);
        const int before = (band - lw) / 2;
        const int after = band - lw - before;
        // The first scrolling cell begins at the fixed boundary minus the scroll offset, so a
        // partly scrolled cell can start under the fixed area.
        int start = a.FixedBoundary - a.Offset;
        for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
            const int e = a.Extent(i);
            if (e <= 0)
                continue;
            const int line = start + e;
            // Cells whose line lies beyond GridExtent are not tested, and the walk ends there.
            if (line - before > a.GridExtent)
                break;
            if (pos >= line - before && pos < line + lw + after) {
                index = i;
                sizingPos = line;
                // The offset from pointer to line lets MouseMove shift the line by the pointer's
                // motion instead of snapping it to the pointer.
                sizingOfs = line - pos;
                return true;
            }
            start = line + lw;
        }
        return false;
    };
    state = TGridState::Normal;
    index = -1;
    // Column lines are only caught in the fixed header rows right of the fixed columns, and row
    // lines only in the fixed columns below the fixed rows.
    if (HasOption(goColSizing) && pt.x() >= info.Horz.FixedBoundary && pt.y() < info.Vert.FixedBoundary
        && hitLine(info.Horz, pt.x())) {
        state = TGridState::ColSizing;
        return;
    }
    if (HasOption(goRowSizing) && pt.y() >= info.Vert.FixedBoundary && pt.x() < info.Horz.FixedBoundary
        && hitLine(info.Vert, pt.y())) {
        state = TGridState::RowSizing;
    }
}

void TVXCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick)
{
    HideEdit();
    // If focus cannot be taken, the press is dropped.
    if (focusPolicy() != Qt::NoFocus && !IsActiveControl()) {
        setFocus(Qt::MouseFocusReason);
        if (!IsActiveControl())
            return;
    }
    // A double-click fires DblClick and then carries on as an ordinary press.
    if (doubleClick && button == Qt::LeftButton)
        DblClick();
    if (button != Qt::LeftButton)
        return;

    TGridDrawInfo di;
    CalcDrawInfo(di);
    TGridState state;
    int index = -1;
    int pos = 0;
    int ofs = 0;
    CalcSizingState(pt, state, index, pos, ofs, di);
    // A press on a sizing band starts sizing and takes precedence over the cell beneath it.
    if (state != TGridState::Normal) {
        m_gridState = state;
        m_sizingIndex = index;
        m_sizingPos = pos;
        m_sizingOfs = ofs;
        invalidateDragLine();
        return;
    }
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    // A negative column from MouseCoord ends the press.
    if (cell.X < 0)
        return;
    if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows) {
        // With editing on, pressing the current cell opens the editor and pressing another cell
        // moves there, without a drag selection; otherwise Selecting starts, and Shift extends
        // from the anchor.
        if (HasOption(goEditing)) {
            if (cell == m_current) {
                ShowEditor();
            } else {
                MoveCurrent(cell.X, cell.Y, true, true);
                UpdateEdit();
            }
            Click();
        } else {
            m_gridState = TGridState::Selecting;
            m_scrollTimer.start();
            if (shift & Qt::ShiftModifier)
                MoveAnchor(cell);
            else
                MoveCurrent(cell.X, cell.Y, true, true);
        }
        return;
    }
    // A press in the fixed columns starts a row move, one in the fixed rows a column move;
    // BeginRowDrag/BeginColumnDrag get both values by reference and may refuse.
    if (HasOption(goRowMoving) && cell.X < m_fixedCols && cell.Y >= m_fixedRows) {
        m_moveIndex = cell.Y;
        m_movePos = cell.Y;
        if (BeginRowDrag(m_moveIndex, m_movePos, pt)) {
            m_gridState = TGridState::RowMoving;
            invalidateDragLine();
            m_scrollTimer.start();
        }
    } else if (HasOption(goColMoving) && cell.Y < m_fixedRows && cell.X >= m_fixedCols) {
        m_moveIndex = cell.X;
        m_movePos = cell.X;
        if (BeginColumnDrag(m_moveIndex, m_movePos, pt)) {
            m_gridState = TGridState::ColMoving;
            invalidateDragLine();
            m_scrollTimer.start();
        }
    }
}

void TVXCustomGrid::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint& pt)
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    switch (m_gridState) {
    case TGridState::Selecting: {
        const TGridCoord cell = MouseCoord(pt.x(), pt.y());
        // Only data cells move the anchor, and only when it actually changes.
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows && !(cell == m_anchor))
            MoveAnchor(cell);
        break;
    }
    case TGridState::ColSizing:
    case TGridState::RowSizing:
        // Repaints the old line, moves it, then repaints the new one.
        invalidateDragLine();
        m_sizingPos = (m_gridState == TGridState::ColSizing ? pt.x() : pt.y()) + m_sizingOfs;
        invalidateDragLine();
        break;
    case TGridState::ColMoving:
    case TGridState::RowMoving:
        moveAndScroll(pt, di);
        break;
    case TGridState::Normal: {
        TGridState state;
        int index, pos, ofs;
        // With no drag under way, only the cursor changes to show where a sizing press would
        // start.
        CalcSizingState(pt, state, index, pos, ofs, di);
        if (state == TGridState::RowSizing)
            viewport()->setCursor(Qt::SplitVCursor);
        else if (state == TGridState::ColSizing)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    }
}

void TVXCustomGrid::moveAndScroll(const QPoint& pt, const TGridDrawInfo& di)
{
    const bool cols = m_gridState == TGridState::ColMoving;
    const TGridAxisDrawInfo& a = cols ? di.Horz : di.Vert;
    const int pos = cols ? pt.x() : pt.y();
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    const int first = cols ? m_topLeft.X : m_topLeft.Y;
    const int fixed = cols ? m_fixedCols : m_fixedRows;
    int target = -1;
    // Over the fixed band the view scrolls one cell back and the target is the new first scrolling
    // cell; past the fully visible boundary it scrolls one cell forward; otherwise the target is
    // the cell under the pointer.
    if (pos < a.FixedBoundary) {
        if (first > fixed) {
            if (cols)
                MoveTopLeft(first - 1, m_topLeft.Y);
            else
                MoveTopLeft(m_topLeft.X, first - 1);
        }
        target = cols ? m_topLeft.X : m_topLeft.Y;
    } else if (pos >= a.FullVisBoundary) {
        const int maxFirst = cols ? maxTopLeft.X : maxTopLeft.Y;
        if (first < maxFirst) {
            if (cols)
                MoveTopLeft(first + 1, m_topLeft.Y);
            else
                MoveTopLeft(m_topLeft.X, first + 1);
        }
        // Draw info is computed again because the scroll just above changed the last fully visible
        // cell.
        TGridDrawInfo now;
        CalcDrawInfo(now);
        target = std::max(fixed, (cols ? now.Horz : now.Vert).LastFullVisibleCell);
    } else {
        target = a.CellAt(pos);
    }
    // Nothing changes off the data cells or when the target is already the drop position.
    if (target < fixed || target == m_movePos)
        return;
    int origin = m_moveIndex;
    int dest = target;
    // The Check hooks may refuse the move or adjust dest.
    const bool ok = cols ? CheckColumnDrag(origin, dest, pt) : CheckRowDrag(origin, dest, pt);
    if (!ok)
        return;
    invalidateDragLine();
    m_movePos = dest;
    invalidateDragLine();
}

void TVXCustomGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, const QPoint& pt)
{
    switch (m_gridState) {
    case TGridState::Selecting:
        MouseMove(Qt::NoButton, shift, pt);
        m_scrollTimer.stop();
        UpdateEdit();
        Click();
        break;
    case TGridState::ColSizing:
    case TGridState::RowSizing: {
        invalidateDragLine();
        TGridDrawInfo di;
        CalcDrawInfo(di);
        const bool cols = m_gridState == TGridState::ColSizing;
        int start = 0;
        // The new extent is the line position minus the cell's start; e.g. a column starting at
        // 120 released with the line at 185 becomes 65 wide. If CellStart fails, the size is
        // unchanged.
        if ((cols ? di.Horz : di.Vert).CellStart(m_sizingIndex, &start)) {
            const int extent = m_sizingPos - start;
            // A cell dragged to one pixel or less keeps its extent.
            if (extent > 1) {
                if (cols)
                    SetColWidths(m_sizingIndex, extent);
                else
                    SetRowHeights(m_sizingIndex, extent);
            }
        }
        break;
    }
    case TGridState::ColMoving:
    case TGridState::RowMoving: {
        invalidateDragLine();
        m_scrollTimer.stop();
        const bool cols = m_gridState == TGridState::ColMoving;
        int origin = m_moveIndex;
        int dest = m_movePos;
        // The state is reset before the End hook and the move, so any repaint they cause draws no
        // drag line.
        m_gridState = TGridState::Normal;
        // The End hooks may refuse or change dest; the move happens only when accepted and the
        // position really differs.
        if ((cols ? EndColumnDrag(origin, dest, pt) : EndRowDrag(origin, dest, pt)) && dest != origin) {
            if (cols)
                MoveColumn(origin, dest);
            else
                MoveRow(origin, dest);
        }
        break;
    }
    case TGridState::Normal:
        break;
    }
    // Every state ends as Normal, and UpdateEdit runs after every release.
    m_gridState = TGridState::Normal;
    UpdateEdit();
}

void TVXCustomGrid::ScrollTimerTick()
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    // The timer has no pointer of its own, so it reuses the last one; it keeps scrolling while the
    // pointer is held still outside the cells.
    const QPoint pt = m_lastMousePos;
    if (m_gridState == TGridState::Selecting) {
        TGridScrollDirections dirs = 0;
        if (pt.x() < di.Horz.FixedBoundary)
            dirs |= sdLeft;
        else if (pt.x() > di.Horz.FullVisBoundary)
            dirs |= sdRight;
        if (pt.y() < di.Vert.FixedBoundary)
            dirs |= sdUp;
        else if (pt.y() > di.Vert.FullVisBoundary)
            dirs |= sdDown;
        if (dirs)
            TimedScroll(dirs);
    } else if (m_gridState == TGridState::ColMoving || m_gridState == TGridState::RowMoving) {
        moveAndScroll(pt, di);
    } else {
        // In any other state the timer stops itself.
        m_scrollTimer.stop();
    }
}

// Abandons a sizing or move without applying it, clearing its drag line and stopping the timer.
void TVXCustomGrid::CancelMode()
{
    switch (m_gridState) {
    case TGridState::Selecting:
        m_scrollTimer.stop();
        break;
    case TGridState::ColSizing:
    case TGridState::RowSizing:
        invalidateDragLine();
        break;
    case TGridState::ColMoving:
    case TGridState::RowMoving:
        invalidateDragLine();
        m_scrollTimer.stop();
        break;
    case TGridState::Normal:
        break;
    }
    m_gridState = TGridState::Normal;
}

void TVXCustomGrid::DoMouseWheel(int delta, Qt::KeyboardModifiers)
{
    // Each wheel event moves the current row by one, whatever the size of the delta; a negative
    // delta moves down.
    if (delta < 0) {
        if (m_current.Y < m_rowCount - 1)
            SetRow(m_current.Y + 1);
    } else if (delta > 0) {
        if (m_current.Y > m_fixedRows)
            SetRow(m_current.Y - 1);
    }
}

void TVXCustomGrid::mousePressEvent(QMouseEvent* event)
{
    m_lastMousePos = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_lastLeftClickTime = event->timestamp();
    MouseDown(event->button(), event->modifiers(), m_lastMousePos, false);
}

void TVXCustomGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_lastMousePos = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), m_lastMousePos, true);
}

void TVXCustomGrid::mouseMoveEvent(QMouseEvent* event)
{
    m_lastMousePos = event->position().toPoint();
    MouseMove(event->buttons(), event->modifiers(), m_lastMousePos);
}

void TVXCustomGrid::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastMousePos = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), m_lastMousePos);
}

void TVXCustomGrid::wheelEvent(QWheelEvent* event)
{
    // Only the vertical delta counts, and the event is always accepted, so the parent never
    // scrolls with it.
    DoMouseWheel(event->angleDelta().y(), event->modifiers());
    event->accept();
}

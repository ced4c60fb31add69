/*
 * Computes per axis where cells lie: fixed cells from 0, then scrollable cells from FirstGridCell
 * starting at FixedBoundary minus Offset. Each cell with a positive extent takes that extent plus
 * EffectiveLineWidth; cells with extent ≤0 are hidden and take no space. CalcDrawInfo fills both
 * axes from the grid's state and runs CalcAxis, whose boundaries CellAt, VisibleSpan, BoxRect and
 * MouseCoord rely on, so every query builds fresh draw info first. CalcMaxCell gives the limit for
 * scrolling so the last cell stays fully shown.
 */
#include "uVXGrids.h"

#include <algorithm>

// The cell grid's geometry: where the cells of each axis lie, which are visible, and which cell
// a point falls in.

// ---- Axis geometry --------------------------------------------------------------------------

bool TGridAxisDrawInfo::CellStart(int index, int* start) const
{
    // Hidden cells and those outside the count have no start. With fixed extents of 20 and line
    // width 1, cell 0 starts at 0 and cell 1 at 21.
    if (index < 0 || index >= GridCellCount || Extent(index) <= 0)
        return false;
    int pos = 0;
    if (index < FixedCellCount) {
        for (int i = 0; i < index; ++i)
            if (const int e = Extent(i); e > 0)
                pos += e + EffectiveLineWidth;
        *start = pos;
        return true;
    }
    // Scrollable cells before FirstGridCell are scrolled out of view.
    if (index < FirstGridCell)
        return false;
    pos = FixedBoundary - Offset;
    for (int i = FirstGridCell; i < index; ++i) {
        if (const int e = Extent(i); e > 0)
            pos += e + EffectiveLineWidth;
        // Stops as soon as the position runs past the viewport.
        if (pos >= GridExtent)
            return false;
    }
    if (pos >= GridExtent)
        return false;
    *start = pos;
    return true;
}

int TGridAxisDrawInfo::CellAt(int pos) const
{
    if (pos < 0)
        return -1;
    // A cell's trailing line belongs to it: with one fixed cell of 20 and line width 1, positions
    // 0 to 20 give cell 0.
    if (pos < FixedBoundary) {
        int start = 0;
        for (int i = 0; i < FixedCellCount; ++i) {
            const int e = Extent(i);
            if (e <= 0)
                continue;
            start += e + EffectiveLineWidth;
            if (pos < start)
                return i;
        }
        return -1;
    }
    // Positions past the last drawn cell hit nothing.
    if (pos >= GridBoundary)
        return -1;
    // With FixedBoundary 21, Offset 0 and a first scrollable cell of 30, positions 21 to 51 give
    // that cell.
    int start = FixedBoundary - Offset;
    for (int i = FirstGridCell; i < GridCellCount; ++i) {
        const int e = Extent(i);
        if (e <= 0)
            continue;
        start += e + EffectiveLineWidth;
        if (pos < start)
            return i;
        if (start >= GridExtent)
            break;
    }
    return -1;
}

bool TGridAxisDrawInfo::VisibleSpan(int lo, int hi, int* start, int* end) const
{
    bool any = false;
    // Merges the span of each visible cell in lo..hi, trailing line included, into one range;
    // false when none is visible.
    auto take = [&](int s, int e) {
        if (!any) {
            *start = s;
            *end = e;
            any = true;
        } else {
            *start = std::min(*start, s);
            *end = std::max(*end, e);
        }
    };
    int pos = 0;
    for (int i = 0; i < FixedCellCount; ++i) {
        const int e = Extent(i);
        if (e <= 0)
            continue;
        if (i >= lo && i <= hi)
            take(pos, pos + e + EffectiveLineWidth);
        pos += e + EffectiveLineWidth;
    }
    pos = FixedBoundary - Offset;
    // Stops after hi or once cells fall off the viewport.
    for (int i = FirstGridCell; i < GridCellCount && i <= hi && pos < GridExtent; ++i) {
        const int e = Extent(i);
        if (e <= 0)
            continue;
        if (i >= lo)
            take(pos, pos + e + EffectiveLineWidth);
        pos += e + EffectiveLineWidth;
    }
    return any;
}

namespace {
void CalcAxis(TGridAxisDrawInfo& a)
{
    a.FixedBoundary = 0;
    for (int i = 0; i < a.FixedCellCount; ++i)
        if (const int e = a.Extent(i); e > 0)
            a.FixedBoundary += e + a.EffectiveLineWidth;
    int pos = a.FixedBoundary - a.Offset;
    // When no cell fits, this makes the visible count from VisibleColCount/VisibleRowCount come
    // out as 0.
    a.LastFullVisibleCell = a.FirstGridCell - 1;
    a.FullVisBoundary = std::min(a.FixedBoundary, a.GridExtent);
    for (int i = a.FirstGridCell; i < a.GridCellCount && pos < a.GridExtent; ++i) {
        const int e = a.Extent(i);
        if (e <= 0)
            continue;
        const int cellEnd = pos + e;
        // A cell counts as fully visible when its extent fits, even if its trailing line does not.
        if (cellEnd <= a.GridExtent) {
            a.LastFullVisibleCell = i;
            a.FullVisBoundary = std::min(cellEnd + a.EffectiveLineWidth, a.GridExtent);
        }
        pos = cellEnd + a.EffectiveLineWidth;
    }
    a.GridBoundary = std::clamp(pos, 0, a.GridExtent);
    // Fixed cells that fill the viewport leave no scrollable area.
    if (a.FixedBoundary >= a.GridExtent)
        a.GridBoundary = a.GridExtent;
}

// The smallest first cell that still shows `last` completely, at least the first scrollable
// cell; `last` itself when even it does not fit.
int CalcMaxCell(const TGridAxisDrawInfo& a, int last)
{
    const int available = a.GridExtent - a.FixedBoundary;
    int result = last;
    int used = 0;
    for (int i = last; i >= a.FixedCellCount; --i) {
        const int e = a.Extent(i);
        if (e <= 0) {
            // Hidden cells reached after a counted cell are taken as candidates, then skipped by
            // the loop below.
            if (used > 0 || i < last)
                result = i;
            continue;
        }
        const int need = used + e;
        if (need > available)
            break;
        used = need + a.EffectiveLineWidth;
        result = i;
    }
    // Hidden cells in front of the result do not count as first cells.
    while (result < last && a.Extent(result) <= 0)
        ++result;
    return std::max(result, a.FixedCellCount);
}
} // namespace

// ---- Geometry -------------------------------------------------------------------------------

void TVXCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const
{
    auto& h = info.Horz;
    // Column spacing uses the vertical-line options, row spacing below the horizontal ones.
    h.EffectiveLineWidth = (m_options & (goFixedVertLine | goVertLine)) ? m_gridLineWidth : 0;
    h.FixedCellCount = m_fixedCols;
    h.FirstGridCell = m_topLeft.X;
    h.GridCellCount = m_colCount;
    h.GridExtent = viewport()->width();
    h.Offset = m_colCount == 1 ? m_colOffset : 0;
    h.Extents = &m_colWidths;
    h.DefaultExtent = m_defaultColWidth;
    CalcAxis(h);

    auto& v = info.Vert;
    v.EffectiveLineWidth = (m_options & (goFixedHorzLine | goHorzLine)) ? m_gridLineWidth : 0;
    v.FixedCellCount = m_fixedRows;
    v.FirstGridCell = m_topLeft.Y;
    v.GridCellCount = m_rowCount;
    v.GridExtent = viewport()->height();
    v.Offset = 0;
    v.Extents = &m_rowHeights;
    v.DefaultExtent = m_defaultRowHeight;
    CalcAxis(v);
}

TGridCoord TVXCustomGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const
{
    return {CalcMaxCell(info.Horz, coord.X), CalcMaxCell(info.Vert, coord.Y)};
}

QRect TVXCustomGrid::CellRect(int col, int row) const
{
    return BoxRect(col, row, col, row);
}

QRect TVXCustomGrid::BoxRect(int left, int top, int right, int bottom) const
{
    // Swapping lets the corners be given in either order.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    TGridDrawInfo di;
    CalcDrawInfo(di);
    int x0, x1, y0, y1;
    if (!di.Horz.VisibleSpan(left, right, &x0, &x1) || !di.Vert.VisibleSpan(top, bottom, &y0, &y1))
        return {};
    // The rectangle ends before the line of its last cell.
    x1 -= di.Horz.EffectiveLineWidth;
    y1 -= di.Vert.EffectiveLineWidth;
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

TGridCoord TVXCustomGrid::MouseCoord(int x, int y) const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    TGridCoord c{di.Horz.CellAt(x), di.Vert.CellAt(y)};
    // A point that misses on either axis gives (-1, -1).
    if (c.X < 0 || c.Y < 0)
        return {-1, -1};
    return c;
}

int TVXCustomGrid::VisibleColCount() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    // Counts fully visible scrollable columns from the top-left one; 0 when none fits.
    return di.Horz.LastFullVisibleCell - m_topLeft.X + 1;
}

int TVXCustomGrid::VisibleRowCount() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    return di.Vert.LastFullVisibleCell - m_topLeft.Y + 1;
}

bool TVXCustomGrid::IsActiveControl() const
{
    const QWidget* w = window()->focusWidget();
    // True when focus sits on the grid or on a descendant such as the editor.
    return w && (w == this || isAncestorOf(w));
}

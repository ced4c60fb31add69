/*
 * Paints the grid's viewport as four areas, the fixed corner, the fixed top band, the fixed left
 * band and the scrolling data, first their lines, then their cells, then the row-select focus box,
 * the empty client area and any sizing or moving drag line. Each area is drawn from a starting
 * pixel and a first cell index; scrolling areas start at the fixed boundary minus the scroll
 * offset and are clipped, so partly scrolled cells show in part. dragLineRect serves both
 * drawDragLine and invalidateDragLine, keeping what is painted and what is repainted the same.
 */
#include "uVXGrids.h"

#include "uVXColors.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

// The cell grid's painting: lines, cells, the focus rectangle and the line that follows a drag.

// ---- Painting -------------------------------------------------------------------------------

void TVXCustomGrid::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    Paint(p, event->rect());
}

void TVXCustomGrid::drawLinesArea(QPainter& p, const QRect& area, int firstCol, int lastCol, int firstRow,
                                  int lastRow, int x0, int y0, bool vertOn, bool horzOn, const QColor& offColor,
                                  const TGridDrawInfo& di)
{
    if (area.isEmpty())
        return;
    const int lwX = di.Horz.EffectiveLineWidth;
    const int lwY = di.Vert.EffectiveLineWidth;
    // Each line is placed after its cell's extent, starting from x0; zero-extent cells get no
    // line, and the loop stops once past the area.
    auto vertical = [&] {
        if (lwX <= 0)
            return;
        // A switched-off line is still filled, in the area's colour.
        const QColor c = vertOn ? m_lineColor : offColor;
        int x = x0;
        for (int i = firstCol; i <= lastCol && x <= area.right(); ++i) {
            const int e = di.Horz.Extent(i);
            if (e <= 0)
                continue;
            x += e;
            p.fillRect(QRect(x, area.top(), lwX, area.height()), c);
            x += lwX;
        }
    };
    auto horizontal = [&] {
        if (lwY <= 0)
            return;
        const QColor c = horzOn ? m_lineColor : offColor;
        int y = y0;
        for (int i = firstRow; i <= lastRow && y <= area.bottom(); ++i) {
            const int e = di.Vert.Extent(i);
            if (e <= 0)
                continue;
            y += e;
            p.fillRect(QRect(area.left(), y, area.width(), lwY), c);
            y += lwY;
        }
    };
    p.save();
    p.setClipRect(area);
    // When horizontal lines are on they are drawn last and cover the crossings; otherwise vertical
    // lines are.
    if (horzOn) {
        vertical();
        horizontal();
    } else {
        horizontal();
        vertical();
    }
    p.restore();
}

void TVXCustomGrid::drawFocusRect(QPainter& p, const QRect& rect)
{
    p.save();
    QPen pen(p.pen().color(), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the 1-pixel pen inside the rectangle.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    p.restore();
}

void TVXCustomGrid::drawCellsArea(QPainter& p, const QRect& clip, const QRect& area, int firstCol, int lastCol,
                                  int firstRow, int lastRow, int x0, int y0, const QColor& areaColor, bool fixed,
                                  const TGridDrawInfo& di)
{
    const QRect visible = area & clip;
    if (visible.isEmpty())
        return;
    const bool active = IsActiveControl();
    const TGridRect sel = Selection();
    const QColor fontColor = palette().color(QPalette::WindowText);
    p.save();
    p.setClipRect(visible);
    int y = y0;
    for (int row = firstRow; row <= lastRow && y <= area.bottom(); ++row) {
        const int h = di.Vert.Extent(row);
        if (h <= 0)
            continue;
        int x = x0;
        for (int col = firstCol; col <= lastCol && x <= area.right(); ++col) {
            const int w = di.Horz.Extent(col);
            if (w <= 0)
                continue;
            const QRect cell(x, y, w, h);
            // x moves on before the visibility test, so skipped cells still take up their space.
            x += w + di.Horz.EffectiveLineWidth;
            if (!cell.intersects(visible))
                continue;
            TSWGridDrawState state = fixed ? TSWGridDrawState(gdFixed) : TSWGridDrawState(0);
            const bool focused = active && col == m_current.X && row == m_current.Y;
            if (focused)
                state |= gdFocused;
            if (sel.Contains(col, row))
                state |= gdSelected;
            // The editor covers the focused cell.
            if (focused && HasOption(goEditing) && m_editorMode)
                continue;
            if (m_defaultDrawing && m_cellBackground) {
                p.setFont(font());
                const bool selected = state & gdSelected;
                // Selected cells get highlight colours, but the focused one only under
                // goDrawFocusSelected or goRowSelect.
                if (selected && (!focused || HasOption(goDrawFocusSelected) || HasOption(goRowSelect))) {
                    p.setBrush(clInfoBk);
                    p.setPen(clHighlightText);
                } else {
                    p.setBrush(areaColor);
                    p.setPen(fontColor);
                }
                p.fillRect(cell, p.brush());
            }
            // DrawCell is called for every visible cell, with or without default drawing.
            DrawCell(p, col, row, cell, state);
            if (m_defaultDrawing && m_cellBackground && focused && !HasOption(goRowSelect)
                && !(HasOption(goEditing) && HasOption(goAlwaysShowEditor)))
                drawFocusRect(p, cell);
        }
        y += h + di.Vert.EffectiveLineWidth;
    }
    p.restore();
}

void TVXCustomGrid::Paint(QPainter& p, const QRect& clip)
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const auto& h = di.Horz;
    const auto& v = di.Vert;
    // The fixed area is held to GridExtent.
    const int fixedX = std::min(h.FixedBoundary, h.GridExtent);
    const int fixedY = std::min(v.FixedBoundary, v.GridExtent);
    const QRect corner(0, 0, fixedX, fixedY);
    const QRect topBand(fixedX, 0, h.GridBoundary - fixedX, fixedY);
    const QRect leftBand(0, fixedY, fixedX, v.GridBoundary - fixedY);
    const QRect data(fixedX, fixedY, h.GridBoundary - fixedX, v.GridBoundary - fixedY);
    // E.g. fixed boundary 50 and offset 20 start the first scrolling cell at 30, where its first
    // 20 pixels fall under the fixed band and are clipped.
    const int scrollX = h.FixedBoundary - h.Offset;
    const int scrollY = v.FixedBoundary - v.Offset;
    const int lastCol = m_colCount - 1;
    const int lastRow = m_rowCount - 1;

    if (h.EffectiveLineWidth > 0 || v.EffectiveLineWidth > 0) {
        const bool fv = HasOption(goFixedVertLine), fh = HasOption(goFixedHorzLine);
        const bool dv = HasOption(goVertLine), dh = HasOption(goHorzLine);
        drawLinesArea(p, corner, 0, m_fixedCols - 1, 0, m_fixedRows - 1, 0, 0, fv, fh, m_fixedColor, di);
        drawLinesArea(p, topBand, m_topLeft.X, lastCol, 0, m_fixedRows - 1, scrollX, 0, fv, fh, m_fixedColor, di);
        drawLinesArea(p, leftBand, 0, m_fixedCols - 1, m_topLeft.Y, lastRow, 0, scrollY, fv, fh, m_fixedColor, di);
        drawLinesArea(p, data, m_topLeft.X, lastCol, m_topLeft.Y, lastRow, scrollX, scrollY, dv, dh, m_color, di);
    }

    drawCellsArea(p, clip, corner, 0, m_fixedCols - 1, 0, m_fixedRows - 1, 0, 0, m_fixedColor, true, di);
    drawCellsArea(p, clip, topBand, m_topLeft.X, lastCol, 0, m_fixedRows - 1, scrollX, 0, m_fixedColor, true, di);
    drawCellsArea(p, clip, leftBand, 0, m_fixedCols - 1, m_topLeft.Y, lastRow, 0, scrollY, m_fixedColor, true, di);
    drawCellsArea(p, clip, data, m_topLeft.X, lastCol, m_topLeft.Y, lastRow, scrollX, scrollY, m_color, false, di);

    if (HasOption(goRowSelect) && m_defaultDrawing && IsActiveControl()) {
        const TGridRect sel = Selection();
        // The box starts at the first data cell, however far the selection reaches.
        const QRect box = BoxRect(std::max(sel.Left, m_fixedCols), std::max(sel.Top, m_fixedRows), sel.Right, sel.Bottom)
                          & data;
        if (!box.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            drawFocusRect(p, box);
        }
    }

    // The client area beyond the last column and below the last row.
    const QRect all = viewport()->rect();
    // Space right of the last column and below the last row is filled with the grid colour.
    if (h.GridBoundary < all.width())
        p.fillRect(QRect(h.GridBoundary, 0, all.width() - h.GridBoundary, all.height()), m_color);
    if (v.GridBoundary < all.height())
        p.fillRect(QRect(0, v.GridBoundary, h.GridBoundary, all.height() - v.GridBoundary), m_color);

    // Drawn last so it lies on top of the cells.
    drawDragLine(p, di);
}

void TVXCustomGrid::drawDragLine(QPainter& p, const TGridDrawInfo& di)
{
    if (m_gridState == TGridState::Normal || m_gridState == TGridState::Selecting)
        return;
    p.save();
    p.setPen(QPen(clBlack, 1, Qt::DotLine));
    const QRect line = dragLineRect(di);
    // A 1-pixel-wide rect is a column line, otherwise a row line.
    if (line.width() == 1)
        p.drawLine(line.topLeft(), line.bottomLeft());
    else
        p.drawLine(line.topLeft(), line.topRight());
    p.restore();
}

QRect TVXCustomGrid::dragLineRect(const TGridDrawInfo& di) const
{
    const int width = di.Horz.GridBoundary;
    const int height = di.Vert.GridBoundary;
    switch (m_gridState) {
    case TGridState::ColSizing:
        return QRect(m_sizingPos, 0, 1, height);
    case TGridState::RowSizing:
        return QRect(0, m_sizingPos, width, 1);
    case TGridState::ColMoving:
    case TGridState::RowMoving: {
        const bool cols = m_gridState == TGridState::ColMoving;
        const TGridAxisDrawInfo& a = cols ? di.Horz : di.Vert;
        int start = 0;
        if (!a.CellStart(m_movePos, &start))
            return {};
        // The marker goes after the target cell when moving forward, and before it, on the
        // preceding grid line, when moving back; e.g. moving column 2 to 5 draws it after column
        // 5.
        const int pos = m_movePos > m_moveIndex ? start + a.Extent(m_movePos) : start - (m_movePos > 0 ? a.EffectiveLineWidth : 0);
        return cols ? QRect(pos, 0, 1, height) : QRect(0, pos, width, 1);
    }
    default:
        return {};
    }
}

void TVXCustomGrid::invalidateDragLine()
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const QRect r = dragLineRect(di);
    // Grown by a pixel on each side so the whole dotted line repaints.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(-1, -1, 1, 1));
}

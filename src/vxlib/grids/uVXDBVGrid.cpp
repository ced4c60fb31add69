/*
 * Lays the data-aware grid on its side: each column object is a grid row (row = index +
 * m_indicatorOffset), and the current record fills the single grid column after the title column
 * (m_titleOffset). InternalLayout rebuilds the row count, fixed rows and columns, and row heights;
 * updateColCount keeps exactly one data column and sizes the link's buffer; updateActive lines up
 * the grid column with the link's active record. The link's callbacks (Scroll, dataChanged,
 * recordChanged, editingChanged) repaint and refresh the editor. DrawCell paints titles from each
 * column's Title and data from the field's display text.
 */
#include "uVXDBVGrid.h"
#include "uVXDBGrid_p.h"

#include "uVXColors.h"
#include "uVXGuard.h"
#include "uVxIMEPad.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

// The vertical grid: its link, layout and drawing. Keys and mouse are in uVXDBVGridInput.cpp,
// the cell editor in uVXDBVGridEdit.cpp.

// ---- Columns --------------------------------------------------------------------------------

TVXDBVGridColumns::TVXDBVGridColumns(TVXCustomDBVGrid* grid)
    : TVXDBGridColumns(grid)
    , m_vgrid(grid)
{
}

TVXColumn* TVXDBVGridColumns::CreateColumn(bool stored)
{
    if (stored)
        return new TVColumn(this);
    // Columns that are not stored become TPassthroughColumn.
    return new TPassthroughColumn(this);
}

// ---- The link ------------------------------------------------------------------------------

TDBVGridDataLink::TDBVGridDataLink(TVXCustomDBVGrid* grid)
    : TGridFieldLink(grid)
{
}

void TVXCustomDBVGrid::LinkFocusField(TField* field, bool& handled)
{
    // Goes to the row of each column bound to field; with several matches the last one wins.
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Field() == field)
            MoveFieldRow(i + m_indicatorOffset);
    // The editor opens, and handled is set, only when the field ends up selected in an enabled,
    // visible grid.
    if (SelectedField() == field && isEnabled() && isVisible()) {
        setFocus(Qt::OtherFocusReason);
        handled = true;
        ShowEditor();
    }
}

// ---- Creation -------------------------------------------------------------------------------

TVXCustomDBVGrid::TVXCustomDBVGrid(QWidget* parent)
    : TVXDBGridBase(parent)
{
    // The link, columns and marks are created before anything else, because the LayoutChanged call
    // at the end reads m_columns.
    m_dataLink = std::make_unique<TDBVGridDataLink>(this);
    m_columns = std::make_unique<TVXDBVGridColumns>(this);
    m_bookmarks = std::make_unique<TDBVGridBookmarkList>(this);
    SetCellBackgroundPainting(false);
    SetScrollBars(TGridScrollBars::None);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goColMoving | goEditing
               | goTabs);
    SetSaveCellExtents(false);
    SetColor(clWindow);
    m_titleFont = font();
    SetDefaultColWidth(120);
    ChangeSize(2, 2);
    MakeOwnPad();
    LayoutChanged();
}

TVXCustomDBVGrid::~TVXCustomDBVGrid()
{
    ReleaseParts();
}

void TVXCustomDBVGrid::SetDBOptions(TDBVGridOptions value)
{
    if (value == m_dbOptions)
        return;
    // Grid options are rebuilt from the DB options, with goReceiptMode always included. Row
    // selection strips dgEditing and dgAlwaysShowEditor, so those are never stored together with
    // dgRowSelect.
    TSWGridOptions grid = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goReceiptMode;
    if (value & dgColumnResize)
        grid |= goColSizing | goRowMoving;
    if (value & dgTabs)
        grid |= goTabs;
    if (value & dgRowSelect) {
        grid |= goRowSelect;
        value &= ~TDBVGridOptions(dgEditing | dgAlwaysShowEditor);
    }
    if (value & dgEditing)
        grid |= goEditing;
    if (value & dgAlwaysShowEditor)
        grid |= goAlwaysShowEditor;
    SetOptions(grid);
    const TDBVGridOptions old = m_dbOptions;
    m_dbOptions = value;
    // DBOptionsChanged runs after the new value is stored and is given the old one.
    DBOptionsChanged(old);
}

void TVXCustomDBVGrid::SetTitlesWidth(int value)
{
    if (value == m_titlesWidth)
        return;
    m_titlesWidth = value;
    // The width goes to grid column 0 only while titles are shown.
    if (HasDBOption(dgTitles) && ColCount() > 0)
        SetColWidths(0, value);
}

TVColumn* TVXCustomDBVGrid::CurrentColumn() const
{
    const int i = SelectedIndex();
    // SelectedIndex may point past the columns, and then no column is returned.
    return i >= 0 && i < m_columns->Count() ? Columns().Items(i) : nullptr;
}

TField* TVXCustomDBVGrid::SelectedField()
{
    TVColumn* c = CurrentColumn();
    return c ? c->Field() : nullptr;
}

void TVXCustomDBVGrid::HostColumnChanged(TVXColumn* column)
{
    const int i = m_columns->IndexOf(column);
    // Column i is drawn in grid row i + m_indicatorOffset, so that row is repainted when it
    // exists.
    if (i >= 0 && i + m_indicatorOffset < RowCount())
        InvalidateRow(i + m_indicatorOffset);
}

// ---- Layout ---------------------------------------------------------------------------------

void TVXCustomDBVGrid::LayoutChanged()
{
    // With no columns the row count is left as it was.
    if (m_columns->Count() > 0)
        SetRowCount(m_columns->Count() + m_indicatorOffset);
    TVXDBGridBase::LayoutChanged();
}

void TVXCustomDBVGrid::InternalLayout()
{
    // Automatic rows beside custom ones (a custom row added to an automatic layout) go in
    // MapFields.
    MapFields();
    if (m_columns->State() == TVXDBGridColumnsState::Customized) {
        // Custom rows look their fields up again by name.
        for (TVXColumn* c : *m_columns)
            if (c->Field() && !m_dataLink->Active())
                c->SetField(nullptr);
    } else {
        MatchDefaultColumns();
    }

    // Fixed rows and columns are cleared before the row count changes and set again afterwards, so
    // the fixed counts never exceed the new size.
    SetFixedRows(0);
    SetFixedCols(0);
    SetRowCount(m_columns->Count() + m_indicatorOffset);
    SetFixedRows(m_indicatorOffset);
    const int oldTitleOffset = m_titleOffset;
    m_titleOffset = HasDBOption(dgTitles) ? 1 : 0;
    if (oldTitleOffset != m_titleOffset)
        // The data column moved: it takes the data width again.
        SetColWidths(m_titleOffset, DefaultColWidth());

    SetDefaultRowHeight(DataRowHeight());
    // A title taller than a data row raises the default height of every row.
    if (m_titleOffset > 0) {
        const int titleHeight = TitleRowHeight(std::span<TVXColumn* const>(m_columns->begin(), m_columns->end()));
        if (DefaultRowHeight() < titleHeight)
            SetDefaultRowHeight(titleHeight);
        else
            SetRowHeights(0, titleHeight);
    }
    // The indicator row never shows.
    SetRowHeights(0, 0);

    updateColCount();
    SetColumnAttributes();
    updateActive();
    viewport()->update();
}

void TVXCustomDBVGrid::SetColumnAttributes()
{
    if (HasDBOption(dgTitles))
        SetColWidths(0, m_titlesWidth);
}

void TVXCustomDBVGrid::updateColCount()
{
    // The count is raised first so it exceeds the fixed column count that is set next; then the
    // grid is trimmed to one data column.
    if (ColCount() <= m_titleOffset)
        SetColCount(m_titleOffset + 1);
    SetFixedCols(m_titleOffset);
    SetColCount(m_titleOffset + 1);
    if (m_dataLink->Active() && HostDataSet()->RowCount() > 0) {
        // The link buffers as many records as there are visible columns, but never fewer than 1.
        m_dataLink->SetBufferCount(std::max(1, VisibleColCount()));
        if (HasDBOption(dgRowSelect))
            SetTopRow(FixedRows());
        updateActive();
    }
}

void TVXCustomDBVGrid::updateActive()
{
    if (!m_dataLink->Active())
        return;
    // A negative active record counts as 0. Example: with titles shown, ActiveRecord 0 gives grid
    // column 1.
    const int recordCol = m_titleOffset + std::max(0, m_dataLink->ActiveRecord());
    if (recordCol != Col() && recordCol < ColCount()) {
        if (!HasDBOption(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(recordCol, Row(), false, false);
        InvalidateEditor();
    }
    // The editor is refreshed when the field's text no longer matches the editor's text.
    if (TField* f = SelectedField(); f && f->Text() != m_editText && IsEditorShowing())
        InvalidateEditor();
}

void TVXCustomDBVGrid::Scroll(int distance)
{
    if (!m_dataLink->Active())
        return;
    // When the active record lies beyond the grid's columns, the column count is rebuilt first.
    if (m_titleOffset + m_dataLink->ActiveRecord() >= ColCount())
        updateColCount();
    updateActive();
    // A real scroll closes the editor and reopens it under dgAlwaysShowEditor; a zero scroll
    // repaints only when no update lock is held.
    if (distance != 0) {
        HideEditor();
        viewport()->update();
        if (HasDBOption(dgAlwaysShowEditor))
            ShowEditor();
    } else if (m_updateLock == 0) {
        viewport()->update();
    }
}

void TVXCustomDBVGrid::dataChanged()
{
    updateColCount();
    updateActive();
    InvalidateEditor();
    viewport()->update();
}

void TVXCustomDBVGrid::recordChanged(TField* field)
{
    viewport()->update();
    TField* selected = SelectedField();
    // A null field means the whole record changed. The editor is refreshed and its text selected
    // only when the selected field's text differs from the editor's text.
    if ((!field || field == selected) && selected && selected->Text() != m_editText) {
        InvalidateEditor();
        if (InplaceEditor())
            InplaceEditor()->selectAll();
    }
}

void TVXCustomDBVGrid::editingChanged()
{
    // The indicator cell of the current column, in row 0, shows the editing state.
    if (HasDBOption(dgIndicator))
        InvalidateCell(Col(), 0);
}

void TVXCustomDBVGrid::updateData()
{
    if (m_dataLink->Active())
        m_dataLink->UpdateRecord();
}

// ---- Editing hooks --------------------------------------------------------------------------

void TVXCustomDBVGrid::ColWidthsChanged()
{
    TVXCustomGrid::ColWidthsChanged();
    // Every column takes DefaultColWidth. The layout lock stops re-entry, and EndLayout runs on
    // both the normal path and the exception path.
    if (m_layoutLock == 0 && (m_dataLink->Active() || m_columns->State() == TVXDBGridColumnsState::Customized)) {
        BeginLayout();
        try {
            for (TVXColumn* c : *m_columns)
                c->SetWidth(DefaultColWidth());
        } catch (...) {
            EndLayout();
            throw;
        }
        EndLayout();
    }
}

void TVXCustomDBVGrid::ColumnMoved(int fromIndex, int toIndex)
{
    // A dragged grid row here is a column object, so both kinds of move are handled as row moves.
    RowMoved(fromIndex, toIndex);
}

void TVXCustomDBVGrid::RowMoved(int fromIndex, int toIndex)
{
    const int from = fromIndex - m_indicatorOffset;
    const int to = toIndex - m_indicatorOffset;
    // Out-of-range indexes skip the move, but OnColumnMoved still fires with the converted
    // indexes.
    if (from >= 0 && from < m_columns->Count())
        m_columns->Items(from)->SetIndex(to);
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {
// A cell's text runs from its top, not centred: the rows are as high as one line of text.
QRect topTextRect(const QRect& cell, int offset)
{
    // Insets the rectangle by offset at the left and top, and by a further 3 pixels at the right.
    return QRect(cell.left() + offset, cell.top() + offset, cell.width() - offset - 3, cell.height() - offset);
}
} // namespace

bool TVXCustomDBVGrid::HighlightCell(TSWGridDrawState state)
{
    // In a multi-select grid a marked current record highlights every cell. Otherwise a selected
    // cell is highlighted while focused or under dgAlwaysShowSelection, and under an update lock
    // only with dgRowSelect.
    if (HasDBOption(dgMultiSelect) && m_dataLink->Active() && m_bookmarks->CurrentRowSelected())
        return true;
    return (state & gdSelected) && (HasDBOption(dgAlwaysShowSelection) || hasFocus())
           && (m_updateLock == 0 || HasDBOption(dgRowSelect));
}

void TVXCustomDBVGrid::DrawCell(QPainter& p, int col, int row, const QRect& cellRect, TSWGridDrawState state)
{
    QRect rect = cellRect;
    const int fieldIndex = row - m_indicatorOffset;
    const bool fixed = (state & gdFixed) != 0;
    int offset = 2;
    // A fixed cell with both grid lines shrinks by 1 pixel on every side, except in receipt mode,
    // and its text offset drops to 1.
    if (fixed && HasDBOption(dgColLines) && HasDBOption(dgRowLines)) {
        if (!HasDBOption(dgReceiptMode))
            rect.adjust(1, 1, -1, -1);
        offset = 1;
    }
    // The indicator row is only filled with the fixed colour.
    if (fieldIndex < 0) {
        p.fillRect(cellRect, FixedColor());
        return;
    }
    TVColumn* c = fieldIndex < m_columns->Count() ? Columns().Items(fieldIndex) : nullptr;
    // Grid columns before m_titleOffset draw the column's title, or the title font and fixed
    // colour when there is no column.
    if (col < m_titleOffset) {
        const QColor back = c ? c->Title()->Color() : FixedColor();
        if (rect != cellRect) {
            // The strip left round a shrunk fixed cell is its raised edge.
            p.fillRect(cellRect, back);
            p.save();
            p.setPen(clBtnHighlight);
            p.drawLine(cellRect.topLeft(), cellRect.topRight());
            p.drawLine(cellRect.topLeft(), cellRect.bottomLeft());
            p.setPen(clBtnShadow);
            p.drawLine(cellRect.bottomLeft(), cellRect.bottomRight());
            p.drawLine(cellRect.topRight(), cellRect.bottomRight());
            p.restore();
        }
        p.setBrush(back);
        p.setFont(c ? c->Title()->Font() : m_titleFont);
        p.setPen(clWindowText);
        WriteCellText(p, rect, topTextRect(rect, offset), c ? c->Title()->Caption() : QString(),
                      c ? c->Title()->Alignment() : Qt::AlignLeft);
        return;
    }
    // With an inactive link, data cells are filled with no text.
    if (!m_dataLink->Active()) {
        p.fillRect(rect, c ? c->Color() : Color());
        return;
    }
    TField* f = c ? c->Field() : nullptr;
    const QString text = f ? f->DisplayText() : QString();
    QColor back = c ? c->Color() : Color();
    QColor fore = clWindowText;
    if (HighlightCell(state)) {
        back = clHighlight;
        fore = clHighlightText;
    }
    p.setFont(c ? c->Font() : font());
    p.setBrush(back);
    p.setPen(fore);
    if (DefaultDrawing()) {
        WriteCellText(p, rect, topTextRect(rect, 2), text, c ? c->Alignment() : Qt::AlignLeft);
    }
    // OnDrawDataCell fires only for default columns; OnDrawColumnCell fires for every data cell.
    if (m_columns->State() == TVXDBGridColumnsState::Default && OnDrawDataCell)
        OnDrawDataCell(this, rect, f, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, fieldIndex, c, state);
    // The focus frame is drawn only for the selected cell of the active control, never under row
    // selection or an update lock.
    if (DefaultDrawing() && (state & gdSelected) && (HasDBOption(dgAlwaysShowSelection) || hasFocus())
        && !HasDBOption(dgRowSelect) && m_updateLock == 0 && IsActiveControl())
        DrawFocusFrame(p, rect, clWindowText);
}

// ---- Events ---------------------------------------------------------------------------------

void TVXCustomDBVGrid::CellClick(TVColumn* column)
{
    if (OnCellClick)
        OnCellClick(column);
}

void TVXCustomDBVGrid::ColExit(bool& canExit)
{
    if (OnColExit)
        OnColExit(this, canExit);
}

void TVXCustomDBVGrid::TitleClick(TVColumn* column)
{
    if (OnTitleClick)
        OnTitleClick(column);
}

void TVXCustomDBVGrid::resizeEvent(QResizeEvent* event)
{
    TVXCustomGrid::resizeEvent(event);
    // Resizing rebuilds the column count and the link's buffer size unless updates are locked.
    if (m_updateLock == 0)
        updateColCount();
}


/*
 * Turns keys, mouse clicks and horizontal scroll-bar actions into two kinds of move: moves between
 * field rows within the current record, and record moves in the data set. Moves between field rows
 * go through MoveFieldRow, which posts the editor's text and asks ColExit before leaving. Next and
 * prior record moves go through NextRecord or PriorRecord and doSelection, which extend or clear
 * the multi-selection and move only as DBGridMode allows. Grid rows start at m_indicatorOffset, so
 * a row minus that offset is the column index. Deletes pass DeletePrompt, and the editor's button
 * falls back to a cell picker.
 */
#include "uVXDBVGrid.h"
#include "uVXDBGrid_p.h"

#include "uVXGuard.h"
#include "uVxMsgDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// The vertical grid's input: keys, row and record moves, delete, mouse, the row menus and the
// default action of the editor's button.

void TVXCustomDBVGrid::clearSelection()
{
    if (HasDBOption(dgMultiSelect)) {
        m_bookmarks->Clear();
        m_selecting = false;
    }
}

void TVXCustomDBVGrid::moveBy(int distance)
{
    if (distance != 0)
        m_dataLink->MoveBy(distance);
}

bool TVXCustomDBVGrid::DeletePrompt()
{
    if (!(m_gridMode & dmDelete))
        return false;
    const QString text = m_bookmarks->Count() > 1 ? u"Delete all selected records?"_s : u"Delete record?"_s;
    // Without dgConfirmDelete the delete goes ahead unasked. The text is plural only when more
    // than one bookmark is selected.
    if (!HasDBOption(dgConfirmDelete))
        return true;
    return ConfirmBox(QString(), text, 1);
}

bool TVXCustomDBVGrid::doSelection(bool select, int direction)
{
    TUpdateLock lock(this);
    TDataSet* ds = HostDataSet();
    bool selectAfter = false;
    if (HasDBOption(dgMultiSelect) && m_dataLink->Active()) {
        // Shift extends the selection. The first step anchors it at the current record. Later
        // steps compare the current record with the anchor: if the record lies on the side the
        // move leaves from, the selection is shrinking and that record is unmarked. Example:
        // anchor at record 5, current record 7, moving back (direction -1): cmp is 1, which equals
        // -direction, so record 7 is unmarked. Otherwise the record reached is marked after the
        // move.
        if (select && (m_keyShift & Qt::ShiftModifier)) {
            if (!m_selecting) {
                m_selectionAnchor = m_bookmarks->CurrentRow();
                m_bookmarks->SetCurrentRowSelected(true);
                m_selecting = true;
                selectAfter = true;
            } else {
                const int cmp = m_bookmarks->Compare(m_bookmarks->CurrentRow(), m_selectionAnchor);
                if (cmp == -direction)
                    m_bookmarks->SetCurrentRowSelected(false);
                else
                    selectAfter = true;
            }
        } else {
            clearSelection();
        }
    }
    // While editing, the text is posted and ColExit may veto with false. The record then moves
    // only under dmNext, and without the editor only under dmAppend.
    if (IsEditorShowing()) {
        updateData();
        bool canExit = true;
        ColExit(canExit);
        if (!canExit)
            return false;
        if (m_gridMode & dmNext)
            ds->MoveBy(direction);
    } else if (m_gridMode & dmAppend) {
        ds->MoveBy(direction);
    }
    if (selectAfter)
        m_bookmarks->SetCurrentRowSelected(true);
    return true;
}

bool TVXCustomDBVGrid::NextRecord(bool select)
{
    TDataSet* ds = HostDataSet();
    // A freshly inserted record with no changes is cancelled rather than stepped past. At Eof it
    // is kept and nothing moves.
    if (ds->State() == dsInsert && !ds->Modified() && !m_dataLink->IsModified()) {
        if (ds->Eof())
            return true;
        ds->Cancel();
    } else {
        doSelection(select, 1);
    }
    // At the end of an editable data set, a record is appended only under dmAppend. The editor is
    // hidden, the column is set to m_indicatorOffset on the same row and re-entered, and false
    // tells the caller the move ended at the end.
    if (ds->Eof() && ds->CanModify() && !m_readOnly && HasDBOption(dgEditing)) {
        if (m_gridMode & dmAppend)
            ds->Append();
        HideEditor();
        MoveColRow(m_indicatorOffset, Row(), true, false);
        ColEnter();
        return false;
    }
    return true;
}

void TVXCustomDBVGrid::PriorRecord(bool select)
{
    TDataSet* ds = HostDataSet();
    // An untouched insert is cancelled only at Eof. Elsewhere Prior is an ordinary record move.
    if (ds->State() == dsInsert && !ds->Modified() && ds->Eof() && !m_dataLink->IsModified())
        ds->Cancel();
    else
        doSelection(select, -1);
}

bool TVXCustomDBVGrid::isTabStop(int row)
{
    // A row is a stop only for an editable field. A lookup field counts when it has key fields and
    // none of them is read-only.
    const int i = row - m_indicatorOffset;
    if (i < 0 || i >= m_columns->Count() || !m_dataLink->Active())
        return false;
    TVColumn* c = Columns().Items(i);
    TField* f = c->Field();
    if (c->ReadOnly() || !f || f->IsCalculated())
        return false;
    if (f->IsLookup()) {
        const std::vector<TField*> keys = f->DataSet()->GetFieldList(f->KeyFields());
        return !keys.empty() && std::none_of(keys.begin(), keys.end(), [](TField* k) { return k->ReadOnly(); });
    }
    return !f->ReadOnly();
}

void TVXCustomDBVGrid::TabField(bool forward)
{
    TUpdateLock lock(this);
    const int start = Row();
    const int first = m_indicatorOffset;
    const int last = RowCount() - 1;
    int row = start;
    // The search wraps around. Passing the last row calls NextRecord and continues from the first
    // field row. Example: offset 1, last row 4, start 2: the search tries 3 and 4, then
    // NextRecord, then 1, and it stops back at 2 without moving the row.
    for (;;) {
        row += forward ? 1 : -1;
        if (row > last) {
            NextRecord(false);
            row = first;
        } else if (row < first) {
            PriorRecord(false);
            row = last;
        }
        if (row == start)
            return;
        if (isTabStop(row)) {
            MoveFieldRow(row);
            return;
        }
    }
}

void TVXCustomDBVGrid::MoveFieldRow(int row)
{
    updateData();
    // Example: with offset 1 and RowCount 6, row 0 becomes 1 and row 9 becomes 5.
    row = std::max(m_indicatorOffset, std::min(row, RowCount() - 1));
    if (row == Row())
        return;
    bool canExit = true;
    // m_inColExit keeps a ColExit handler that itself moves rows from raising ColExit again. The
    // flag is reset even when the handler throws, and if the handler moved the row, this move is
    // dropped.
    if (!m_inColExit) {
        const int before = Row();
        m_inColExit = true;
        try {
            ColExit(canExit);
        } catch (...) {
            m_inColExit = false;
            throw;
        }
        m_inColExit = false;
        if (Row() != before)
            return;
    }
    // The editor is hidden even when the exit is refused, unless dgAlwaysShowEditor is set.
    if (!HasDBOption(dgAlwaysShowEditor))
        HideEditor();
    if (!canExit)
        return;
    MoveColRow(Col(), row, true, true);
    ColEnter();
}

void TVXCustomDBVGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // A handler that sets key to 0 stops all of the grid's handling.
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return;
    }
    if (!m_dataLink->Active() || !CanGridAcceptKey(key, shift))
        return;
    // doSelection reads these modifiers later to tell a Shift move.
    m_keyShift = shift;
    TDataSet* ds = HostDataSet();
    const bool ctrl = shift & Qt::ControlModifier;
    const int firstRow = m_indicatorOffset;
    const int lastRow = RowCount() - 1;
    const bool singleRow = m_columns->Count() <= 1;
    bool handled = true;
    if (ctrl) {
        switch (key) {
        // Ctrl+Left and Ctrl+Right reach the first and last buffered record. Example: BufferCount
        // 10 and ActiveRecord 3 give moves of -3 and +6.
        case Qt::Key_Left: moveBy(-m_dataLink->ActiveRecord()); break;
        case Qt::Key_Right: moveBy(m_dataLink->BufferCount() - m_dataLink->ActiveRecord() - 1); break;
        case Qt::Key_Up: clearSelection(); MoveFieldRow(firstRow); break;
        case Qt::Key_Down: clearSelection(); MoveFieldRow(lastRow); break;
        case Qt::Key_PageUp: clearSelection(); moveBy(-m_dataLink->ActiveRecord()); break;
        case Qt::Key_PageDown:
            clearSelection();
            moveBy(m_dataLink->BufferCount() - m_dataLink->ActiveRecord() - 1);
            break;
        case Qt::Key_Home: clearSelection(); ds->First(); break;
        case Qt::Key_End: clearSelection(); ds->Last(); break;
        case Qt::Key_Delete:
            if (!m_readOnly && !ds->IsEmpty() && ds->CanModify() && DeletePrompt()) {
                // Selected bookmarks are deleted together. Without a selection, only the current
                // record is deleted.
                if (m_bookmarks->Count() > 0)
                    m_bookmarks->Delete();
                else
                    ds->Delete();
            }
            break;
        default: handled = false; break;
        }
    } else {
        switch (key) {
        case Qt::Key_Left: PriorRecord(true); break;
        case Qt::Key_Right: NextRecord(true); break;
        case Qt::Key_Up:
            // With dgRowSelect, Up and Down step records instead of field rows.
            if (HasDBOption(dgRowSelect))
                PriorRecord(false);
            else
                MoveFieldRow(Row() - 1);
            break;
        case Qt::Key_Down:
            if (HasDBOption(dgRowSelect))
                NextRecord(false);
            else
                MoveFieldRow(Row() + 1);
            break;
        case Qt::Key_PageUp: clearSelection(); moveBy(-VisibleColCount()); break;
        case Qt::Key_PageDown: clearSelection(); moveBy(VisibleColCount()); break;
        case Qt::Key_Home:
            // With a single row or dgRowSelect, Home and End go to the first or last record.
            // Otherwise they go to the first or last field row.
            if (singleRow || HasDBOption(dgRowSelect)) {
                clearSelection();
                ds->First();
            } else {
                MoveFieldRow(firstRow);
            }
            break;
        case Qt::Key_End:
            if (singleRow || HasDBOption(dgRowSelect)) {
                clearSelection();
                ds->Last();
            } else {
                MoveFieldRow(lastRow);
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Alt leaves these keys unhandled. Shift and Backtab tab backward.
            if (!(shift & Qt::AltModifier))
                TabField(!(shift & Qt::ShiftModifier) && key != Qt::Key_Backtab);
            break;
        case Qt::Key_Escape:
            m_dataLink->Reset();
            clearSelection();
            if (!HasDBOption(dgAlwaysShowEditor))
                HideEditor();
            break;
        case Qt::Key_Insert:
            if (ds->CanModify() && !m_readOnly && HasDBOption(dgEditing)) {
                clearSelection();
                if (m_gridMode & dmInsert)
                    ds->Insert();
            }
            break;
        case Qt::Key_F2: SetEditorMode(true); break;
        default: handled = false; break;
        }
    }
    // Handled keys come back as 0 so the caller does not process them further.
    if (handled)
        key = 0;
}

void TVXCustomDBVGrid::KeyPress(QChar& key)
{
    // Return posts the editor's text before the base grid sees it, unless the editor is always
    // shown.
    if (key == u'\r' && !HasDBOption(dgAlwaysShowEditor))
        updateData();
    TVXCustomGrid::KeyPress(key);
}

// ---- Mouse ----------------------------------------------------------------------------------

void TVXCustomDBVGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt,
                                 bool doubleClick)
{
    if (!MouseTakesFocus())
        return;
    if (doubleClick && button == Qt::LeftButton) {
        DblClick();
        return;
    }
    // Clicks on a sizing border or in the title column (with dgColumnResize) post the text and go
    // to the base grid for resizing.
    if (SizingStateAt(pt) != TGridState::Normal) {
        updateData();
        TVXCustomGrid::MouseDown(button, shift, pt, doubleClick);
        return;
    }
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (cell.X < m_titleOffset && HasDBOption(dgColumnResize)) {
        updateData();
        TVXCustomGrid::MouseDown(button, shift, pt, doubleClick);
        return;
    }
    if (!m_dataLink->Active() || cell.X < 0 || cell.Y < 0)
        return;
    TUpdateLock lock(this);
    HideEditor();
    const TGridCoord was{Col(), Row()};
    // A click in another data column moves records by the column distance. Example: Col 1, click
    // in column 3, MoveBy(2).
    if (cell.X >= m_titleOffset && cell.X != Col())
        m_dataLink->MoveBy(cell.X - Col());
    if (cell.Y >= m_indicatorOffset)
        MoveFieldRow(cell.Y);
    if (HasDBOption(dgMultiSelect)) {
        m_selecting = false;
        vxdbgrid::MarkClickedRecord(*m_bookmarks, shift);
    }
    // The editor opens on a left click on the cell that was already current, or always under
    // dgAlwaysShowEditor.
    if ((button == Qt::LeftButton && was == TGridCoord{cell.X, cell.Y}) || HasDBOption(dgAlwaysShowEditor))
        ShowEditor();
    else
        InvalidateEditor();
}

void TVXCustomDBVGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt)
{
    if (!MouseUpOnCells(button, shift, pt))
        return;
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (cell.Y < m_indicatorOffset || cell.X < 0)
        return;
    // A click below the last field row yields no column, so no menu or click event gets a row.
    TVColumn* clicked = cell.Y - m_indicatorOffset < m_columns->Count() ? Columns().Items(cell.Y - m_indicatorOffset) : nullptr;
    if (button == Qt::RightButton) {
        if (clicked && clicked->PopupMenu()) {
            CancelMode();
            // The menu learns which grid opened it through the popupComponent property.
            clicked->PopupMenu()->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
            clicked->PopupMenu()->popup(viewport()->mapToGlobal(pt));
        }
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (cell.X < m_titleOffset)
        TitleClick(clicked);
    else
        CellClick(CurrentColumn());
}

// ---- Scroll bars ----------------------------------------------------------------------------

void TVXCustomDBVGrid::ScrollBarAction(Qt::Orientation orientation, int action, int position)
{
    // The vertical bar scrolls field rows in the base grid. The horizontal bar moves records.
    if (orientation == Qt::Vertical) {
        TVXCustomGrid::ScrollBarAction(orientation, action, position);
        return;
    }
    if (focusPolicy() != Qt::NoFocus && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (!m_dataLink->Active())
        return;
    guarded([&] {
        TDataSet* ds = HostDataSet();
        const int active = m_dataLink->ActiveRecord();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            // One step goes a single record when only one is buffered. Otherwise it jumps just
            // past the buffer's edge. Example: 5 buffered, active 2: Sub moves -3 and Add moves
            // +3.
            moveBy(m_dataLink->RecordCount() == 1 ? -1 : -(active + 1));
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            moveBy(m_dataLink->RecordCount() == 1 ? 1 : m_dataLink->RecordCount() - active);
            break;
        case QAbstractSlider::SliderPageStepSub: moveBy(-VisibleColCount()); break;
        case QAbstractSlider::SliderPageStepAdd: moveBy(VisibleColCount()); break;
        case QAbstractSlider::SliderToMinimum: ds->First(); break;
        case QAbstractSlider::SliderToMaximum: ds->Last(); break;
        case QAbstractSlider::SliderMove:
            // Positions 1 and below go to First, positions at RowCount or above go to Last, and
            // between them the move is position minus RecNo. Example: RecNo 4, position 7 gives
            // MoveBy(3).
            if (position <= 1)
                ds->First();
            else if (position < ds->RowCount())
                ds->MoveBy(position - 1 - ds->RecNo() + 1);
            else
                ds->Last();
            break;
        default: break;
        }
    });
}

// ---- Focus and input methods ----------------------------------------------------------------

void TVXCustomDBVGrid::focusInEvent(QFocusEvent* event)
{
    // The row's input-method mode is applied before the base grid handles focus.
    applyImeMode();
    TVXCustomGrid::focusInEvent(event);
}

void TVXCustomDBVGrid::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition opens the editor, which takes it.
    guarded([&] {
        if (!IsEditorShowing() && (!event->preeditString().isEmpty() || !event->commitString().isEmpty()))
            ShowEditor();
        TVXCustomGrid::inputMethodEvent(event);
    });
}

// ---- The editor's button --------------------------------------------------------------------

void TVXCustomDBVGrid::EditButtonClick()
{
    // A handler replaces the default action entirely, even on a read-only grid.
    if (OnEditButtonClick) {
        OnEditButtonClick(this);
        return;
    }
    if (m_readOnly)
        return;
    TField* f = SelectedField();
    // Only cells that carry a time take the date picker here; a plain date is typed.
    vxdbgrid::ShowCellPicker(f, f && (f->DataType() == ftTime || f->DataType() == ftDateTime), this);
}

/*
 * Turns keys, mouse presses, focus and the title menu of the data-aware grid into record moves,
 * column moves, marks and deletions. KeyDown is the hub: row keys go through NextRow and PriorRow
 * into moveBy, column keys go through MoveCol, and Tab or Enter go through tab. For the length of
 * one KeyDown, m_keyShift carries the key's modifiers into moveBy, which uses them for
 * Shift-extended marking. Every move away from an open editor first asks ColExit, with m_inColExit
 * stopping re-entry, and a refusal leaves the cursor where it was. MouseDown and MouseUp share
 * m_titleMenuPending and m_pressedIndicatorRow, so a right press on a title opens its menu only on
 * release.
 */
#include "uVXDBGrid.h"
#include "uVXDBGrid_p.h"

#include "uVXBeep.h"
#include "uVXGuard.h"
#include "uVXTools.h"
#include "uVxMsgDlg.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// The data-aware grid's keys and mouse: moving between records and columns, adding and
// deleting records, the row marks, the title menu and the column menus.

using namespace Qt::StringLiterals;

namespace {
// The hint focusInEvent shows whenever no cell editor is open.
const QString kGridHint = u" [+键]: 选择当前记录 "_s + u" [CTRL键] + [F键]: 查找当前列 "_s;
}

// ---- Marks ----------------------------------------------------------------------------------

void TVXCustomDBGrid::toggleCurrentMark()
{
    // With no active link or no rows there is no record to mark.
    if (!m_dataLink->Active() || HostDataSet()->RowCount() == 0)
        return;
    m_bookmarks->SetCurrentRowSelected(!m_bookmarks->CurrentRowSelected());
    // The mark is drawn in the indicator column, grid column 0, so only that column is repainted.
    if (m_indicatorOffset > 0)
        InvalidateCol(0);
}

// Called before jumps such as Page, Home and End, so marks from a multi-select grid never survive
// a move that is not a Shift-selection.
void TVXCustomDBGrid::clearMarksIfMulti()
{
    if (HasDBOption(dgMultiSelect))
        m_bookmarks->Clear();
}

void TVXCustomDBGrid::SelectAll()
{
    TDataSet* ds = HostDataSet();
    if (!m_dataLink->Active() || ds->IsEmpty())
        return;
    // Posts any pending editor text before the marks are taken.
    updateData();
    // A data set that holds only some of its records marks them all without reading them.
    if (ds->CanFetchMore() || ds->CanFetchBack()) {
        m_bookmarks->SelectAllRecords();
        viewport()->update();
        return;
    }
    // Every record from the first to the last, read by row: the cursor never leaves its record.
    std::vector<TBookmark> all;
    const int n = ds->RowCount();
    all.reserve(size_t(n));
    for (int row = 0; row < n; ++row)
        if (const TBookmark bm = ds->RowBookmark(row); bm != NullBookmark)
            all.push_back(bm);
    // Assign replaces the whole mark list with the collected bookmarks; rows whose bookmark is
    // NullBookmark stay unmarked.
    m_bookmarks->Assign(std::move(all));
    viewport()->update();
}

void TVXCustomDBGrid::DeleteRecords()
{
    TDataSet* ds = HostDataSet();
    // Nothing happens for a read-only grid, an inactive link, an empty data set or a data set that
    // refuses changes.
    if (m_readOnly || !m_dataLink->Active() || ds->IsEmpty() || !ds->CanModify())
        return;
    // With dgConfirmDelete, declining the box leaves every record and mark as it was.
    if (HasDBOption(dgConfirmDelete) && !ConfirmBox(u"询问"_s, u"您是否确定删除?"_s, 2))
        return;
    // With no marks only the current record is deleted; otherwise the mark list deletes the marked
    // records.
    if (!m_bookmarks->Any())
        ds->Delete();
    else
        m_bookmarks->Delete();
}

// ---- Moving ---------------------------------------------------------------------------------

void TVXCustomDBGrid::moveBy(int distance, bool select, Qt::KeyboardModifiers shift)
{
    TDataSet* ds = HostDataSet();
    TUpdateLock lock(this);
    // Shift-marking for a multi-select grid. The first Shift move fixes the anchor on the current
    // record and marks it. Each later move compares the current record with the anchor; when the
    // cursor lies on the side opposite the direction of travel, the move heads back toward the
    // anchor, so the record being left loses its mark. Example: the anchor is record 5 and the
    // cursor is on 7 (sign +1); Up gives distance -1, sign == -distance, so 7 is unmarked and the
    // cursor moves to 6. Because sign is only -1, 0 or 1, this works for single steps only.
    if (HasDBOption(dgMultiSelect) && m_dataLink->Active()) {
        if (select && (shift & Qt::ShiftModifier)) {
            if (!m_selecting) {
                m_selectionAnchor = ds->GetBookmark();
                m_bookmarks->SetCurrentRowSelected(true);
                m_selecting = true;
            } else {
                const TBookmark cur = ds->GetBookmark();
                const int cmp = ds->CompareBookmarks(cur, m_selectionAnchor);
                const int sign = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
                if (sign == -distance)
                    m_bookmarks->SetCurrentRowSelected(false);
            }
        } else {
            // A move without select and Shift ends the Shift run and drops every mark.
            m_bookmarks->Clear();
            m_selecting = false;
        }
    }
    // An open editor posts its text, then ColExit may veto the move. m_inColExit keeps a ColExit
    // that moves the grid itself from being asked again.
    if (IsEditorShowing()) {
        updateData();
        bool canExit = true;
        QString err;
        if (!m_inColExit) {
            m_inColExit = true;
            ColExit(canExit, err);
            m_inColExit = false;
        }
        // A veto keeps the cursor on its record; err is shown only when ColExit filled it.
        if (!canExit) {
            if (!err.isEmpty())
                ShowInfoBox(icInformation, u"提示"_s, err);
            return;
        }
    }
    m_dataLink->MoveBy(distance);
    // After a Shift move, the record just reached always ends marked, which extends the run.
    if (HasDBOption(dgMultiSelect) && m_selecting && select && (shift & Qt::ShiftModifier)) {
        const TBookmark cur = ds->GetBookmark();
        if (ds->CompareBookmarks(cur, m_selectionAnchor) != 0 || !m_bookmarks->CurrentRowSelected())
            m_bookmarks->SetCurrentRowSelected(true);
    }
}

void TVXCustomDBGrid::NextRow(bool select)
{
    TDataSet* ds = HostDataSet();
    // An inserted record the user never touched is not kept. On the last position the cursor stays
    // on it; anywhere else the insert is cancelled instead of moving.
    if (ds->State() == dsInsert && !ds->Modified() && !m_dataLink->IsModified()) {
        if (ds->RecNo() == ds->RowCount())
            return;
        ds->Cancel();
    } else {
        const int before = ds->RecNo();
        moveBy(1, select, m_keyShift);
        // An unchanged record number away from the end means the move was refused, for example by
        // ColExit, so no append is tried.
        if (ds->RecNo() == before && !m_dataLink->Eof())
            return;
    }
    // Down past the last record of an editable grid appends a new record when dgAllowAdd is set.
    // Either way the cursor returns to the first data column, grid column m_indicatorOffset, and
    // ColEnter runs.
    if (m_dataLink->Eof() && ds->CanModify() && !m_readOnly && HasDBOption(dgEditing)) {
        if (HasDBOption(dgAllowAdd))
            ds->Append();
        HideEditor();
        MoveColRow(m_indicatorOffset, Row(), true, true);
        ColEnter();
    }
}

void TVXCustomDBGrid::PriorRow(bool select)
{
    TDataSet* ds = HostDataSet();
    // Up from an untouched insert at the end cancels that insert instead of moving.
    if (ds->State() == dsInsert && !ds->Modified() && !m_dataLink->IsModified() && ds->RecNo() == ds->RowCount())
        ds->Cancel();
    else
        moveBy(-1, select, m_keyShift);
}

// dataCol counts data columns only; the grid column is dataCol + m_indicatorOffset.
void TVXCustomDBGrid::MoveCol(int dataCol, int direction)
{
    updateData();
    const int count = DataColCount();
    if (count == 0)
        return;
    // The target is clamped first. With direction ±1, hidden columns (width ≤ 0) are skipped in
    // that direction, and running off either end cancels the move. Example: with 4 columns,
    // dataCol 5 clamps to 3; if column 3 is hidden and direction is -1, the target becomes 2. With
    // direction 0 no column is skipped, so the target may be hidden.
    int c = std::clamp(dataCol, 0, count - 1);
    if (direction != 0) {
        while (c >= 0 && c < count && ColWidths(c + m_indicatorOffset) <= 0)
            c += direction;
        if (c < 0 || c >= count)
            return;
    }
    const int col = c + m_indicatorOffset;
    if (col == Col())
        return;
    // ColExit is asked only when no ColExit is already running.
    if (!m_inColExit) {
        m_inColExit = true;
        bool canExit = true;
        QString err;
        const int before = Col();
        ColExit(canExit, err);
        m_inColExit = false;
        if (!canExit) {
            if (!err.isEmpty())
                ShowInfoBox(icInformation, u"提示"_s, err);
            return;
        }
        // If ColExit moved the column itself, that move stands and this one is dropped.
        if (Col() != before)
            return;
    }
    if (!HasDBOption(dgAlwaysShowEditor))
        HideEditor();
    if (col < FixedCols())
        MoveColRow(col, Row(), false, false);
    else
        MoveColRow(col, Row(), true, true);
    // ColEnter runs only after the move has been made.
    ColEnter();
}

// Walks column by column from the current one, wrapping at either end onto the previous or next
// row. It stops at the first column with a tab stop, or back at the starting column after a full
// circle. Example: with first 1, last 4 and start 4, going forward gives 5 > 4, so NextRow runs
// and the search goes on from column 1.
void TVXCustomDBGrid::tab(bool back)
{
    TUpdateLock lock(this);
    const int first = m_indicatorOffset;
    const int last = ColCount() - 1;
    const int start = Col();
    int col = start;
    for (;;) {
        if (back) {
            if (--col < first) {
                PriorRow(false);
                col = last;
            }
        } else {
            if (++col > last) {
                NextRow(false);
                col = first;
            }
        }
        if (col == start || TabStops(col))
            break;
    }
    // Converts back to a data column and passes direction 0, so the column tab chose is never
    // skipped.
    MoveCol(col - m_indicatorOffset, 0);
}

// ---- Keys -----------------------------------------------------------------------------------

void TVXCustomDBGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // OnKeyDown can consume a key by setting it to 0.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    // With an inactive link every key is ignored; only Ctrl+F beeps.
    if (!m_dataLink->Active()) {
        if (key == Qt::Key_F && (shift & Qt::ControlModifier))
            VXBeep();
        return;
    }
    if (!CanGridAcceptKey(key, shift))
        return;
    // In a right-to-left layout Left and Right are swapped so they follow the screen.
    if (layoutDirection() == Qt::RightToLeft) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Right;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Left;
    }
    TDataSet* ds = HostDataSet();
    const bool ctrl = shift & Qt::ControlModifier;
    const int dataCol = SelectedIndex();
    // Row moves mark with Shift held on the key that asked for them.
    m_keyShift = shift;
    // The destructor resets m_keyShift on every exit from KeyDown, exceptions included. Without
    // it, a later move not started by a key would still see this key's Shift.
    struct ShiftReset {
        Qt::KeyboardModifiers& s;
        ~ShiftReset() { s = Qt::NoModifier; }
    } shiftReset{m_keyShift};
    bool handled = true;
    if (ctrl) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            clearMarksIfMulti();
            // Ctrl+Up goes to the first record in the link's buffer, with FirstRow as a 0-based
            // row and RecNo as 1-based. Example: FirstRow 10 and RecNo 14 give MoveBy(10 - 13) =
            // -3, which reaches row 10.
            ds->MoveBy(m_dataLink->FirstRow() - (ds->RecNo() - 1));
            break;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            clearMarksIfMulti();
            // Ctrl+Down goes to the last buffered record. Example: FirstRow 10, RecordCount 20 and
            // RecNo 14 give MoveBy(10 + 19 - 13) = 16, which reaches row 29.
            ds->MoveBy(m_dataLink->FirstRow() + m_dataLink->RecordCount() - 1 - (ds->RecNo() - 1));
            break;
        case Qt::Key_Home:
            clearMarksIfMulti();
            ds->First();
            break;
        case Qt::Key_End:
            clearMarksIfMulti();
            ds->Last();
            break;
        // Ctrl+Left and Ctrl+Right go to the first and last shown data columns, searching inward
        // past hidden ones.
        case Qt::Key_Left: MoveCol(0, 1); break;
        case Qt::Key_Right: MoveCol(DataColCount() - 1, -1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: toggleCurrentMark(); break;
        case Qt::Key_Delete: DeleteRecords(); break;
        case Qt::Key_F:
            // Finding is offered only for non-date fields. The beep covers a missing field or an
            // empty data set; a date field with data does nothing.
            if (TField* f = SelectedField(); f && !vxdbgrid::IsDateTimeField(f))
                ShowFindEdit();
            else if (!f || ds->IsEmpty())
                VXBeep();
            break;
        default: handled = false; break;
        }
    } else {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Alt lets Tab and Enter through unhandled; Shift makes the walk go backwards.
            if (shift & Qt::AltModifier)
                handled = false;
            else
                tab(shift & Qt::ShiftModifier);
            break;
        case Qt::Key_Escape:
            // Escape resets the link and drops every mark, and closes the editor unless
            // dgAlwaysShowEditor is set.
            m_dataLink->Reset();
            m_bookmarks->Clear();
            if (!HasDBOption(dgAlwaysShowEditor))
                HideEditor();
            break;
        case Qt::Key_PageUp:
            clearMarksIfMulti();
            ds->MoveBy(-visibleDataRows());
            break;
        case Qt::Key_PageDown:
            clearMarksIfMulti();
            ds->MoveBy(visibleDataRows());
            break;
        case Qt::Key_Home:
            // With one data column or row selection there is no column to move to, so Home and End
            // jump to the first or last record instead.
            if (DataColCount() == 1 || HasDBOption(dgRowSelect)) {
                clearMarksIfMulti();
                ds->First();
            } else {
                MoveCol(0, 1);
            }
            break;
        case Qt::Key_End:
            if (DataColCount() == 1 || HasDBOption(dgRowSelect)) {
                clearMarksIfMulti();
                ds->Last();
            } else {
                MoveCol(DataColCount() - 1, -1);
            }
            break;
        case Qt::Key_Left:
            // Under row selection, Left and Right step records instead of columns.
            if (HasDBOption(dgRowSelect))
                PriorRow(false);
            else
                MoveCol(dataCol - 1, -1);
            break;
        case Qt::Key_Right:
            if (HasDBOption(dgRowSelect))
                NextRow(false);
            else
                MoveCol(dataCol + 1, 1);
            break;
        // Only Up and Down pass select = true, so they alone extend marks with Shift.
        case Qt::Key_Up: PriorRow(true); break;
        case Qt::Key_Down: NextRow(true); break;
        case Qt::Key_Insert:
            // The marks are dropped before the insert so they never include the new record.
            if (canModifyDataSet() && HasDBOption(dgEditing) && HasDBOption(dgAllowAdd)) {
                m_bookmarks->Clear();
                ds->Insert();
            }
            break;
        case Qt::Key_Delete:
            // While the editor is open, Delete is left to the editor's text.
            if (!IsEditorShowing())
                DeleteRecords();
            break;
        case Qt::Key_Plus:
            // Only the keypad's + toggles the mark; the main keyboard's + passes through.
            if (shift & Qt::KeypadModifier)
                toggleCurrentMark();
            else
                handled = false;
            break;
        case Qt::Key_F2: ShowEditor(); break;
        default: handled = false; break;
        }
    }
    // A key handled here is zeroed so the caller does not process it again.
    if (handled)
        key = 0;
}

void TVXCustomDBGrid::KeyPress(QChar& key)
{
    TVXCustomGrid::KeyPress(key);
}

void TVXCustomDBGrid::EnterMoved()
{
    // Enter's character then opens the editor in the new cell.
    QChar ch = u'\r';
    // The carriage return goes through the base grid's KeyPress.
    KeyPress(ch);
}

// ---- Mouse ----------------------------------------------------------------------------------

void TVXCustomDBGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick)
{
    // A grid that does not take focus from the mouse ignores presses entirely.
    if (!MouseTakesFocus())
        return;
    if (doubleClick && button == Qt::LeftButton)
        DblClick();
    // Presses on a sizing edge go to the base grid for resizing, after pending text is posted.
    if (SizingStateAt(pt) != TGridState::Normal) {
        updateData();
        TVXCustomGrid::MouseDown(button, shift, pt, doubleClick);
        return;
    }
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (cell.X < 0 || cell.Y < 0) {
        TVXCustomGrid::MouseDown(button, shift, pt, doubleClick);
        return;
    }
    // The indicator: a press marks the row's record without moving to it (the first grid row
    // is a title unless the grid has none).
    if (button == Qt::LeftButton && HasDBOption(dgIndicator) && cell.X == 0) {
        // Remembered so MouseUp can repaint the indicator column when the press ends.
        m_pressedIndicatorRow = cell.Y;
        // Grid rows count the title row. Example: with m_titleOffset 1, cell.Y 3 is data row 2,
        // and its record is the one at row FirstRow + 2.
        const int dataRow = cell.Y - m_titleOffset;
        if (m_dataLink->Active() && dataRow >= 0 && dataRow < m_dataLink->RecordCount()) {
            TDataSet* ds = HostDataSet();
            const TBookmark bm = ds->RowBookmark(m_dataLink->FirstRow() + dataRow);
            if (bm != NullBookmark) {
                int i = 0;
                // Find tells whether the record is already marked, so the press toggles its mark.
                m_bookmarks->SetRowSelected(bm, !m_bookmarks->Find(bm, i));
            }
            InvalidateCol(0);
            return;
        }
        // An indicator press on the title row or below the last record only repaints, then goes on
        // to the title handling.
        InvalidateCol(0);
    } else {
        m_pressedIndicatorRow = -1;
    }
    // A right press on a title only sets a flag; MouseUp opens the title menu.
    if (button == Qt::RightButton && cell.Y < m_titleOffset && cell.X >= m_indicatorOffset) {
        m_titleMenuPending = true;
        return;
    }
    if (cell.Y < m_titleOffset) {
        // Other title presses reach the base grid only with dgColumnResize.
        if (HasDBOption(dgColumnResize)) {
            updateData();
            TVXCustomGrid::MouseDown(button, shift, pt, doubleClick);
        }
        return;
    }
    if (!m_dataLink->Active() || cell.X < m_indicatorOffset)
        return;
    // Taken before the move: a second click on the current cell opens the editor.
    const bool wasCurrent = cell.X == Col() && cell.Y == Row();
    TUpdateLock lock(this);
    updateData();
    HideEditor();
    // The link moves by the distance in grid rows; the column follows with direction 0, so a
    // hidden target is not skipped.
    m_dataLink->MoveBy(cell.Y - Row());
    MoveCol(cell.X - m_indicatorOffset, 0);
    if (HasDBOption(dgMultiSelect)) {
        // A click ends any Shift run, then MarkClickedRecord sets the marks.
        m_selecting = false;
        vxdbgrid::MarkClickedRecord(*m_bookmarks, shift);
    }
    if ((button == Qt::LeftButton && wasCurrent) || HasDBOption(dgAlwaysShowEditor))
        ShowEditor();
}

void TVXCustomDBGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt)
{
    // The release that follows a right press on a title opens the title menu and does nothing
    // else.
    if (m_titleMenuPending) {
        m_titleMenuPending = false;
        popupTitleMenu(viewport()->mapToGlobal(pt));
        return;
    }
    if (m_pressedIndicatorRow >= 0) {
        m_pressedIndicatorRow = -1;
        InvalidateCol(0);
    }
    // When MouseUpOnCells returns false the release goes no further.
    if (!MouseUpOnCells(button, shift, pt))
        return;
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (button == Qt::RightButton && cell.Y >= m_titleOffset && cell.X >= m_indicatorOffset) {
        // A right release on a data cell opens its column's own menu when it has one.
        if (TVXColumn* c = DataColumn(cell.X - m_indicatorOffset); c && c->PopupMenu()) {
            CancelMode();
            c->PopupMenu()->popup(viewport()->mapToGlobal(pt));
            return;
        }
    }
    if (button != Qt::LeftButton || cell.X < m_indicatorOffset)
        return;
    TVXColumn* column = DataColumn(cell.X - m_indicatorOffset);
    // A title click reports the clicked column. A cell click reports the selected column, which
    // MouseDown has already moved to.
    if (cell.Y >= 0 && cell.Y < m_titleOffset)
        TitleClick(column);
    else if (cell.Y >= m_titleOffset)
        CellClick(DataColumn(SelectedIndex()));
}

void TVXCustomDBGrid::DoMouseWheel(int delta, Qt::KeyboardModifiers shift)
{
    (void)shift;
    if (!m_dataLink->Active())
        return;
    // Each wheel event moves exactly one record, whatever the size of delta; a negative delta
    // moves forward.
    guarded([&] { HostDataSet()->MoveBy(delta < 0 ? 1 : -1); });
}

// ---- Focus ----------------------------------------------------------------------------------

void TVXCustomDBGrid::focusInEvent(QFocusEvent* event)
{
    // The IME mode is applied unless focus comes back for another reason while a hidden inplace
    // editor exists.
    if (!(InplaceEditor() && event->reason() == Qt::OtherFocusReason && !InplaceEditor()->isVisible()))
        applyImeMode();
    if (!IsEditorShowing())
        HotKeyHint(kGridHint);
    // Under row selection the whole row is repainted when focus returns.
    if (HasDBOption(dgRowSelect))
        viewport()->update();
    TVXCustomGrid::focusInEvent(event);
}

// ---- Title menu -----------------------------------------------------------------------------

QMenu* TVXCustomDBGrid::BuildTitleMenu()
{
    // The menu is created once and refilled on every call.
    if (!m_titleMenu)
        m_titleMenu = new QMenu(this);
    m_titleMenu->clear();
    const TVXTools& tools = VXTools();
    // Each action keeps its tag as data and hands it to TitleMenuAction when triggered.
    auto add = [this](const QString& caption, int tag, bool enabled) {
        QAction* a = m_titleMenu->addAction(caption);
        a->setData(tag);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, tag] { guarded([&] { TitleMenuAction(tag); }); });
    };
    // Items whose tool hook is not installed are disabled.
    add(u"输入及显示控制"_s, tmColumns, bool(tools.ShowGridColumnsDialog));
    add(u"数据转入转出"_s, tmInOut, bool(tools.ShowGridColumnsDialog));
    add(u"数据定位"_s, tmLocate, true);
    add(u"全部选定"_s, tmSelectAll, true);
    add(u"清除所选"_s, tmClearMarks, true);
    m_titleMenu->addSeparator()->setData(10);
    add(u"保存设置"_s, tmSaveSettings, true);
    add(u"恢复设置"_s, tmRestoreSettings, true);
    m_titleMenu->addSeparator()->setData(7);
    add(u"数据输出"_s, tmOutput, bool(tools.ShowExportDialog));
    add(u"数据图表"_s, tmChart, bool(tools.ShowGridChart));
    return m_titleMenu;
}

void TVXCustomDBGrid::popupTitleMenu(const QPoint& globalPos)
{
    BuildTitleMenu()->popup(globalPos);
}

void TVXCustomDBGrid::TitleMenuAction(int tag)
{
    const TVXTools& tools = VXTools();
    switch (tag) {
    case tmColumns:
        if (tools.ShowGridColumnsDialog)
            tools.ShowGridColumnsDialog(this, 0);
        break;
    case tmInOut:
        if (tools.ShowGridColumnsDialog)
            tools.ShowGridColumnsDialog(this, 1);
        break;
    case tmLocate:
        // Locating is refused silently on date fields.
        if (TField* f = SelectedField(); f && vxdbgrid::IsDateTimeField(f))
            break;
        ShowFindEdit();
        break;
    case tmSelectAll: SelectAll(); break;
    case tmClearMarks: m_bookmarks->Clear(); break;
    case tmSaveSettings:
        if (OnSaveTitleClick)
            OnSaveTitleClick(this);
        break;
    // Restoring settings has no action here.
    case tmRestoreSettings: break;
    case tmOutput:
        if (tools.ShowExportDialog)
            tools.ShowExportDialog(this);
        break;
    case tmChart:
        if (tools.ShowGridChart)
            tools.ShowGridChart(this);
        break;
    default: break;
    }
}

// ---- Shared with the vertical grid ----------------------------------------------------------

void vxdbgrid::MarkClickedRecord(TBookmarkList& marks, Qt::KeyboardModifiers shift)
{
    // With Ctrl the record's mark is toggled; otherwise every mark is dropped and only the current
    // record is marked.
    if (shift & Qt::ControlModifier) {
        marks.SetCurrentRowSelected(!marks.CurrentRowSelected());
    } else {
        marks.Clear();
        marks.SetCurrentRowSelected(true);
    }
}

void vxdbgrid::ShowCellPicker(TField* f, bool asDate, QWidget* grid)
{
    const TVXTools& tools = VXTools();
    // With no matching picker installed, nothing happens.
    if (asDate) {
        if (tools.ShowDatePicker)
            tools.ShowDatePicker(f, grid);
    } else if (tools.ShowFieldPicker) {
        tools.ShowFieldPicker(grid);
    }
}

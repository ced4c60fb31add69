/*
 * Connects a data set to a Qt grid and keeps the two in step. The link object keeps a map from its
 * own field slots to data set fields and passes each data set notification to the grid's Link*
 * handlers. The grid turns the visible columns into grid columns and sizes its rows to the link's
 * record buffer, so grid rows never scroll. The vertical bar follows the record number instead.
 * Layout changes go through InternalLayout, directly or posted by DeferLayout, and the drawing
 * code reads records through the buffer one row at a time.
 */
#include "uVXDBGrid.h"
#include "uVXDBGrid_p.h"

#include "uBase.h"
#include "uVXColors.h"
#include "uVXGraphics.h"
#include "uVXGuard.h"
#include "uVxIMEPad.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>

// The data-aware grid: its link to the data set, the layout of columns and rows, scrolling over
// the records, the drawing of cells and titles, and the editing protocol.

namespace {

constexpr int kMaxMappedFields = 268435455;

// The indicator pictures, drawn here rather than loaded: an arrow for the current record, a
// pencil stroke while it is edited, a star while it is inserted, a dot for a marked record.
enum class TIndicator { Arrow, Edit, Insert, MultiDot };

// Each of the four pictures is drawn into a 9 by 11 transparent image on its first request and
// kept in a static slot after that, so later calls return the cached image. The slot is chosen by
// the enum's position.
QImage IndicatorImage(TIndicator kind)
{
    static QImage images[4];
    QImage& img = images[int(kind)];
    if (!img.isNull())
        return img;
    img = QImage(9, 11, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(clBlack);
    switch (kind) {
    case TIndicator::Arrow: {
        const QPoint tri[3] = {{2, 1}, {7, 5}, {2, 9}};
        p.drawPolygon(tri, 3);
        break;
    }
    case TIndicator::Edit:
        p.fillRect(QRect(3, 1, 3, 1), clBlack);
        p.fillRect(QRect(4, 1, 1, 9), clBlack);
        p.fillRect(QRect(3, 9, 3, 1), clBlack);
        break;
    case TIndicator::Insert:
        p.fillRect(QRect(4, 2, 1, 7), clBlack);
        p.fillRect(QRect(1, 5, 7, 1), clBlack);
        p.fillRect(QRect(2, 3, 1, 1), clBlack);
        p.fillRect(QRect(6, 3, 1, 1), clBlack);
        p.fillRect(QRect(2, 7, 1, 1), clBlack);
        p.fillRect(QRect(6, 7, 1, 1), clBlack);
        break;
    case TIndicator::MultiDot:
        p.drawEllipse(QRect(2, 3, 5, 5));
        break;
    }
    return img;
}

// A one-pixel raised inner edge.
void raisedEdge(QPainter& p, const QRect& r)
{
    // The painter's pen is saved and restored, so the caller's pen is unchanged. The top and left
    // lines get the highlight colour and the bottom and right lines get the shadow colour; both
    // right-hand strokes stop one pixel inside the rectangle.
    p.save();
    p.setPen(clBtnHighlight);
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(clBtnShadow);
    p.drawLine(r.bottomLeft(), r.bottomRight() - QPoint(1, 0));
    p.drawLine(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0));
    p.restore();
}

} // namespace

// ---- TGridFieldLink --------------------------------------------------------------------------

TGridFieldLink::TGridFieldLink(TGridLinkHost* grid)
    : m_grid(grid)
{
}

TGridDataLink::TGridDataLink(TVXCustomDBGrid* grid)
    : TGridFieldLink(grid)
{
    // Marks the link as serving a visual control, in the data-link protocol of the base link
    // class.
    VisualControl = true;
}

TField* TGridFieldLink::Fields(int index) const
{
    // Two checks apply. The slot must be one already mapped, and the mapped data set index must
    // exist in the current data set. A name that was not found was stored as -1, so its slot
    // yields null rather than a field.
    if (index < 0 || index >= m_fieldCount)
        return nullptr;
    const int i = m_fieldMap[size_t(index)];
    TDataSet* ds = DataSet();
    if (i < 0 || !ds || i >= ds->FieldCount())
        return nullptr;
    return ds->Fields(i);
}

bool TGridFieldLink::AddMapping(const QString& fieldName)
{
    // The guard counts mapped slots, not data set fields.
    if (m_fieldCount >= kMaxMappedFields)
        throw EInvalidGridOperation(QStringLiteral("Grid requested to display more than 256 columns"));
    // The map grows by doubling from 8 entries.
    if (m_fieldCount >= int(m_fieldMap.size()))
        m_fieldMap.resize(m_fieldMap.empty() ? 8 : m_fieldMap.size() * 2, -1);
    // A name that is not found still takes a slot, holding -1, so slot numbers stay aligned with
    // the order of the calls; the false result only reports the miss. For example, the ninth call
    // grows the map from 8 to 16 entries, and the new entries are filled with -1.
    int index = -1;
    if (TDataSet* ds = DataSet()) {
        if (TField* f = ds->FindField(fieldName))
            index = f->Index();
    }
    m_fieldMap[size_t(m_fieldCount++)] = index;
    return index >= 0;
}

void TGridFieldLink::ClearMapping()
{
    m_fieldMap.clear();
    m_fieldCount = 0;
}

void TGridFieldLink::Reset()
{
    // When the grid holds unwritten edit text, the grid is told the whole record changed (null
    // field), which also clears the flag. Otherwise the data set's own pending edit is cancelled.
    if (m_modified)
        RecordChanged(nullptr);
    else if (TDataSet* ds = DataSet())
        ds->Cancel();
}

void TGridFieldLink::ActiveChanged()
{
    m_grid->LinkActiveChanged(Active());
    // Every notification that reloads the grid drops the pending-edit flag after the grid has
    // handled it, so stale edit text is never written later.
    m_modified = false;
}

void TGridFieldLink::DataSetChanged()
{
    m_grid->LinkDataChanged();
    m_modified = false;
}

void TGridFieldLink::DataSetScrolled(int distance)
{
    m_grid->LinkScrolled(distance);
}

void TGridFieldLink::FocusControl(TField* field, bool& handled)
{
    // A null field is ignored, and handled stays as the caller set it.
    if (field)
        m_grid->LinkFocusField(field, handled);
}

void TGridFieldLink::EditingChanged()
{
    m_grid->LinkEditingChanged();
}

void TGridFieldLink::LayoutChanged()
{
    m_grid->LinkLayoutChanged();
}

void TGridFieldLink::RecordChanged(TField* field)
{
    m_grid->LinkRecordChanged(field);
    m_modified = false;
}

void TGridFieldLink::UpdateData()
{
    // m_inUpdate stops re-entry if setting the field's text triggers another UpdateData. Nothing
    // is written unless the grid marked its edit text modified.
    if (m_inUpdate || !m_modified)
        return;
    m_inUpdate = true;
    try {
        if (TField* f = m_grid->LinkEditField())
            f->SetText(m_grid->LinkEditText());
    } catch (...) {
        // On failure only the re-entry guard is reset. m_modified stays set, so the edit text is
        // still pending for the next attempt, and the exception reaches the caller.
        m_inUpdate = false;
        throw;
    }
    m_inUpdate = false;
    m_modified = false;
}

// ---- The grid's side of its link ----------------------------------------------------------

void TVXCustomDBGrid::LinkFocusField(TField* field, bool& handled)
{
    // Only the first mapped slot holding the field is used, and the search stops there whether or
    // not focusing succeeded.
    for (int i = 0; i < m_dataLink->FieldCount(); ++i) {
        if (m_dataLink->Fields(i) != field)
            continue;
        MoveCol(i, 0);
        // handled is set only when the move actually landed on that field and the grid can take
        // focus; otherwise the caller may try another control.
        if (SelectedField() == field && isEnabled() && isVisible()) {
            setFocus(Qt::OtherFocusReason);
            ShowEditor();
            handled = true;
        }
        return;
    }
}

void TVXCustomDBGrid::LinkLayoutChanged()
{
    TVXDBGridBase::LinkLayoutChanged();
    dataChanged();
}

// ---- Creation -------------------------------------------------------------------------------

namespace {
// The form localiser's step for the data-aware grids: the input mode left to the columns, the
// titles converted, and the last column's width touched so the titles are laid out again.
bool LocalizeDBGrid(QObject* object)
{
    // Returns false for any object that is not a data-aware grid, leaving it untouched.
    auto* grid = dynamic_cast<TVXCustomDBGrid*>(object);
    if (!grid)
        return false;
    grid->SetImeMode(imDontCare);
    TVXDBGridColumns& columns = grid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (TVXColumnTitle* title = columns[i]->Title())
            title->SetCaption(LocalizeText(title->Caption()));
    // A width change of a column made from the dataset lays the columns out anew and frees them:
    // the last column is looked up again for the second change.
    if (columns.Count() > 0) {
        const int width = columns[columns.Count() - 1]->Width();
        columns[columns.Count() - 1]->SetWidth(width + 1);
        // The count is checked again because the first width change may have rebuilt the column
        // list.
        if (columns.Count() > 0)
            columns[columns.Count() - 1]->SetWidth(width);
    }
    return true;
}
} // namespace

TVXCustomDBGrid::TVXCustomDBGrid(QWidget* parent)
    : TVXDBGridBase(parent)
{
    // The link, columns and bookmarks are owned here and created before any layout call, because
    // LayoutChanged reads all three.
    m_dataLink = std::make_unique<TGridDataLink>(this);
    m_columns = std::make_unique<TVXDBGridColumns>(this);
    m_bookmarks = std::make_unique<TBookmarkList>(this);
    SetCellBackgroundPainting(false);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goColMoving | goEditing
               | goTabs);
    SetScrollBars(TGridScrollBars::Horizontal);
    // The cell grid's rows never scroll here; the vertical bar is the record bar, shown while
    // there are more records than rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetColor(clWindow);
    SetSaveCellExtents(false);
    m_titleFont = font();
    // Starts as a 2 by 2 grid; LayoutChanged then sizes it from the columns.
    ChangeSize(2, 2);
    LayoutChanged();
    MakeOwnPad();
    // The static initialiser runs once per process, so the localiser step is registered once
    // however many grids are built.
    static const bool localizeStepAdded = (AddLocalizeStep(LocalizeDBGrid), true);
    (void)localizeStepAdded;
}

TVXCustomDBGrid::~TVXCustomDBGrid()
{
    // Parts are released before the title menu and the find editor are deleted.
    ReleaseParts();
    delete m_titleMenu;
    delete m_findEdit.data();
}

void TVXCustomDBGrid::SetDBOptions(TVXDBGridOptions value)
{
    // Row selection excludes editing: both editing options are stripped first, so passing
    // dgRowSelect|dgEditing stores dgRowSelect alone. The equality test comes after the stripping.
    if (value & dgRowSelect)
        value &= ~TVXDBGridOptions(dgEditing | dgAlwaysShowEditor);
    if (value == m_dbOptions)
        return;
    const TVXDBGridOptions old = m_dbOptions;
    m_dbOptions = value;
    // Only the grid options that the data options control are cleared; any other grid option bits
    // carry over unchanged.
    TSWGridOptions g = Options()
                       & TSWGridOptions(~(goEditing | goAlwaysShowEditor | goColSizing | goColMoving | goFixedVertLine
                                          | goVertLine | goFixedHorzLine | goHorzLine | goTabs | goRowSelect
                                          | goReceiptMode));
    if (value & dgEditing)
        g |= goEditing;
    if (value & dgAlwaysShowEditor)
        g |= goAlwaysShowEditor;
    if (value & dgColumnResize)
        g |= goColSizing | goColMoving;
    if (value & dgColLines)
        g |= goFixedVertLine | goVertLine;
    if (value & dgRowLines)
        g |= goFixedHorzLine | goHorzLine;
    if (value & dgTabs)
        g |= goTabs;
    if (value & dgRowSelect)
        g |= goRowSelect;
    if (value & dgReceiptMode)
        g |= goReceiptMode;
    SetOptions(g);
    // The hook receives the previous options, so it can compare old against new.
    DBOptionsChanged(old);
}

void TVXCustomDBGrid::SetFrozenCols(int value)
{
    // Negative counts are ignored. Any other value, including the current one, lays the grid out
    // again; InternalLayout rejects counts that leave no scrollable data column.
    if (value < 0)
        return;
    m_frozenCols = value;
    LayoutChanged();
}

TVXColumn* TVXCustomDBGrid::DataColumn(int dataCol) const
{
    // The index counts visible columns only, with the indicator column already subtracted; out of
    // range gives null.
    if (dataCol < 0 || dataCol >= int(m_visibleColumns.size()))
        return nullptr;
    return m_visibleColumns[size_t(dataCol)];
}

TField* TVXCustomDBGrid::SelectedField()
{
    TVXColumn* c = DataColumn(Col() - m_indicatorOffset);
    // Null while the link is inactive, even if the column has a field bound.
    return c && m_dataLink->Active() ? c->Field() : nullptr;
}

int TVXCustomDBGrid::SelectedIndex() const
{
    return Col() - m_indicatorOffset;
}

void TVXCustomDBGrid::SetSelectedIndex(int value)
{
    MoveCol(value, 0);
}

int TVXCustomDBGrid::RecordRow() const
{
    // CursorRecord is the cursor's place inside the record buffer, so adding the title rows gives
    // its grid row.
    return m_titleOffset + m_dataLink->CursorRecord();
}

void TVXCustomDBGrid::HostColumnChanged(TVXColumn* column)
{
    (void)column;
    // Column edits made while the layout lock is held do not trigger a relayout here.
    if (m_layoutLock == 0)
        LayoutChanged();
}

// ---- Locks and layout -----------------------------------------------------------------------

void TVXCustomDBGrid::DeferLayout()
{
    // Requests are coalesced: while one posted relayout is pending, further calls return at once.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_layoutPending)
            return;
        // While a lock is held when the timer fires, the flag is cleared so that DeferLayout can
        // post a fresh timer; the layout is retried on a later event loop pass.
        if (m_layoutLock > 0 || PaintLocked()) {
            m_layoutPending = false;
            DeferLayout();
            return;
        }
        m_layoutPending = false;
        LayoutChanged();
    });
}

void TVXCustomDBGrid::InternalLayout()
{
    // Fields are mapped first, because matching default columns and binding customised ones both
    // read the mapping.
    MapFields();
    // Customised columns bind their fields again on demand.
    if (m_columns->State() == TVXDBGridColumnsState::Customized)
        for (TVXColumn* c : *m_columns)
            c->ReleaseField();
    if (m_columns->State() == TVXDBGridColumnsState::Default)
        MatchDefaultColumns();

    // Only showing columns get grid columns, in collection order; DataColumn and the drawing code
    // index this list.
    m_visibleColumns.clear();
    for (TVXColumn* c : *m_columns)
        if (c->Showing())
            m_visibleColumns.push_back(c);

    // Hidden columns take no grid column (they are not in the visible list), so the frozen
    // columns are the first visible ones and the hidden ones among them need no count.
    const int dataCols = std::max(1, int(m_visibleColumns.size()));
    // Frozen columns apply only with an active link or customised columns. With indicator 1, three
    // visible columns and three frozen, fixedCols is 4, which is not less than 3 + 1, so the
    // layout throws.
    const bool withFrozen = m_dataLink->Active() || m_columns->State() == TVXDBGridColumnsState::Customized;
    const int fixedCols = m_indicatorOffset + (withFrozen ? m_frozenCols : 0);
    if (fixedCols >= dataCols + m_indicatorOffset)
        throw EInvalidGridOperation(GridErrors::FixedColsTooBig);

    // Rows: the data row height follows the font while the stored height is 25 or less.
    m_titleOffset = HasDBOption(dgTitles) ? 1 : 0;
    // A stored default height of 25 or less is replaced by the height derived from the data font;
    // a taller stored height is kept.
    int rowHeight = DefaultRowHeight();
    if (rowHeight <= 25)
        rowHeight = DataRowHeight();

    // At least one data row is kept besides the title row, and the current row count is kept if
    // larger; updateRowCount sets the real count afterwards.
    ChangeSize(dataCols + m_indicatorOffset, std::max(RowCount(), m_titleOffset + 1));
    if (DefaultRowHeight() != rowHeight)
        SetDefaultRowHeight(rowHeight);
    // Fixed counts are zeroed while every column is reset to 64 pixels, then restored.
    // SetColumnAttributes later gives each data column its own width.
    SetFixedCols(0);
    SetFixedRows(0);
    for (int i = 0; i < ColCount(); ++i)
        SetColWidths(i, 64);
    SetFixedCols(fixedCols);
    SetFixedRows(m_titleOffset);

    if (m_titleOffset > 0) {
        // The title row is as tall as the larger of the plain title height and the height measured
        // for the group tree.
        const int titleHeight = TitleRowHeight(m_visibleColumns);
        m_leaves = BuildTitleTree(m_titleRoot, *m_columns, titleHeight);
        // A single level keeps the measured height; groups add their bands above.
        const int treeHeight = MeasureTitleTree(m_titleRoot, m_titleFont);
        SetRowHeights(0, std::max(titleHeight, treeHeight));
    } else {
        m_leaves.clear();
        m_titleRoot.ClearChildren();
    }

    // The order matters: rows follow the new row height, then tab stops and widths, then the
    // current row is placed on the cursor.
    updateRowCount();
    SetColumnAttributes();
    updateActive();
    viewport()->update();
}

void TVXCustomDBGrid::SetColumnAttributes()
{
    for (int i = 0; i < int(m_visibleColumns.size()); ++i) {
        TVXColumn* c = m_visibleColumns[size_t(i)];
        TField* f = m_dataLink->Active() ? c->Field() : nullptr;
        // A column is a tab stop only if it is showing, writable, bound to a non-calculated field
        // and marked TabStop, all with an active link.
        bool stop = c->Showing() && !c->ReadOnly() && m_dataLink->Active() && f && !f->IsCalculated() && c->TabStop();
        if (stop && f->IsLookup()) {
            const std::vector<TField*> keys = f->DataSet()->GetFieldList(f->KeyFields());
            // A lookup field counts as writable through its key fields: there must be at least one
            // key, and none may be read-only. The lookup field's own read-only flag is not
            // consulted.
            stop = !keys.empty() && std::none_of(keys.begin(), keys.end(), [](TField* k) { return k->ReadOnly(); });
        } else if (stop) {
            stop = !f->ReadOnly();
        }
        SetTabStops(i + m_indicatorOffset, stop);
        SetColWidths(i + m_indicatorOffset, std::max(0, c->Width()));
    }
    // The indicator column is set to 11 and then raised by the next check. Column 0, whether the
    // indicator or the first data column, is never narrower than 20.
    if (m_indicatorOffset > 0)
        SetColWidths(0, 11);
    if (ColWidths(0) < 20)
        SetColWidths(0, 20);
}

int TVXCustomDBGrid::visibleDataRows() const
{
    int avail = viewport()->height();
    for (int r = 0; r < m_titleOffset && r < RowCount(); ++r)
        avail -= RowHeights(r) + (HasDBOption(dgRowLines) ? GridLineWidth() : 0);
    const int step = DefaultRowHeight() + (HasDBOption(dgRowLines) ? GridLineWidth() : 0);
    return std::max(1, step > 0 ? avail / step : 1);
}

void TVXCustomDBGrid::updateRowCount()
{
    const int old = RowCount();
    if (m_dataLink->Active() && HostDataSet()->RowCount() > 0) {
        // The record buffer is sized to the rows that fit, and the grid gets one row per buffered
        // record plus the titles, never fewer than one data row.
        m_dataLink->SetBufferCount(visibleDataRows());
        const int rows = m_dataLink->RecordCount() + m_titleOffset;
        if (rows != RowCount())
            ChangeSize(ColCount(), std::max(rows, m_titleOffset + 1));
        // Grid rows never scroll, so with row selection the top row is pinned to the first data
        // row.
        if (HasDBOption(dgRowSelect) && TopRow() != m_titleOffset)
            SetTopRow(m_titleOffset);
    } else if (RowCount() != m_titleOffset + 1) {
        // An inactive or empty data set leaves the titles and one blank data row.
        ChangeSize(ColCount(), m_titleOffset + 1);
    }
    if (old != RowCount())
        viewport()->update();
}

void TVXCustomDBGrid::updateActive()
{
    if (!m_dataLink->Active() || HostDataSet()->RowCount() == 0)
        return;
    const int row = RecordRow();
    // The grid row moves to the cursor's buffered row only if that row exists. The editor is
    // hidden first unless it is always shown; the move passes false for both flags.
    if (row != Row() && row < RowCount()) {
        if (!HasDBOption(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(Col(), row, false, false);
    }
    if (IsEditorShowing()) {
        // The editor is refreshed only when the field's text has moved away from the text being
        // edited.
        if (TField* f = SelectedField(); f && f->Text() != m_editText)
            InvalidateEditor();
    }
}

// ---- The vertical scroll bar follows the record number --------------------------------------

void TVXCustomDBGrid::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    TDataSet* ds = HostDataSet();
    // The bar is collapsed to 0..0 for an inactive link, a missing data set or one with no rows.
    if (!m_dataLink->Active() || !ds || ds->RowCount() == 0) {
        if (bar->maximum() != 0)
            bar->setRange(0, 0);
        return;
    }
    const int page = m_dataLink->BufferCount();
    // A data set that holds only some of its records counts them all, and places the cursor
    // among them all.
    const bool partial = ds->CanFetchMore() || ds->CanFetchBack();
    // When every record is held and fits on one page, there is nothing to scroll and the bar
    // collapses.
    if (ds->RowCount() <= page && !partial) {
        if (bar->maximum() != 0)
            bar->setRange(0, 0);
        return;
    }
    // The count is not asked for here (it may take a while): until it is known, the records read
    // so far and those before them.
    const int offset = ds->CanFetchBack() ? ds->RowOffset() : 0;
    // KnownTotalCount is used only for a partly fetched set; otherwise the records held plus the
    // offset decide.
    const int records = std::max(partial ? ds->KnownTotalCount() : -1, offset + ds->RowCount());
    // Example: 100 records and a page of 10 give the range 1..109 with page step 10, and the value
    // is the record's overall number.
    const int max = records + page - 1;
    // While a record is being inserted, the bar keeps its current value; otherwise the value is
    // the cursor's number among all records, never below 1.
    const int pos = ds->State() == dsInsert ? bar->value() : std::max(1, offset + ds->RecNo());
    if (bar->minimum() != 1 || bar->maximum() != max)
        bar->setRange(1, max);
    if (bar->pageStep() != page)
        bar->setPageStep(page);
    if (bar->value() != pos) {
        bar->setValue(pos);
        bar->setSliderPosition(pos);
    }
}

void TVXCustomDBGrid::UpdateScrollRange()
{
    TVXCustomGrid::UpdateScrollRange();
    updateScrollBar();
}

void TVXCustomDBGrid::UpdateScrollPos()
{
    TVXCustomGrid::UpdateScrollPos();
    updateScrollBar();
}

void TVXCustomDBGrid::ScrollBarAction(Qt::Orientation orientation, int action, int position)
{
    if (orientation == Qt::Horizontal) {
        TVXCustomGrid::ScrollBarAction(orientation, action, position);
        return;
    }
    if (!m_dataLink->Active())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Drag moves are ignored while the slider is held, so the data set moves once, when it is
    // released, and not on every pixel.
    if (action == QAbstractSlider::SliderMove && bar->isSliderDown())
        return;
    if (focusPolicy() != Qt::NoFocus && !hasFocus() && isVisible())
        setFocus(Qt::OtherFocusReason);
    guarded([&] {
        TDataSet* ds = HostDataSet();
        const int cur = ds->RecNo() - 1;
        const int page = visibleDataRows();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            // cur is the cursor's zero-based number. With the buffer starting at record 10, the
            // cursor at 14 and 7 rows buffered, a step up moves by 10 - 1 - 14 = -5 to record 9,
            // just above the buffer, and a step down moves by 10 + 7 - 14 = 3 to record 17, just
            // below it.
            ds->MoveBy(m_dataLink->FirstRow() - 1 - cur);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            ds->MoveBy(m_dataLink->FirstRow() + m_dataLink->RecordCount() - cur);
            break;
        case QAbstractSlider::SliderPageStepSub: ds->MoveBy(-page); break;
        case QAbstractSlider::SliderPageStepAdd: ds->MoveBy(page); break;
        case QAbstractSlider::SliderToMinimum: ds->First(); break;
        case QAbstractSlider::SliderToMaximum: ds->Last(); break;
        // Drags and jumps go by the bar value: 1 or less goes to the first record, and a value at
        // or beyond the known count goes to the last. A count below zero never triggers Last, and
        // anything else goes to that position.
        default: {
            const bool partial = ds->CanFetchMore() || ds->CanFetchBack();
            const int known = partial ? ds->KnownTotalCount() : ds->RecordCount();
            if (position <= 1)
                ds->First();
            else if (known >= 0 && position >= known)
                ds->Last();
            else
                ds->MoveToPosition(position);
            break;
        }
        }
    });
    // The bar is set again from the data set, since the move may have landed elsewhere than the
    // position asked for.
    updateScrollBar();
}

// ---- Data set notifications -----------------------------------------------------------------

void TVXCustomDBGrid::dataChanged()
{
    if (!m_dataLink->Active())
        return;
    // Bookmarks are resorted before anything is drawn, since rowMarked looks them up during
    // painting.
    m_bookmarks->Resort();
    updateRowCount();
    updateScrollBar();
    updateActive();
    if (IsEditorShowing())
        InvalidateEditor();
    viewport()->update();
}

void TVXCustomDBGrid::Scroll(int distance)
{
    if (!m_dataLink->Active())
        return;
    const int count = m_dataLink->RecordCount() + m_titleOffset;
    // The rows are recounted only when the buffer size changed or the cursor's row lies beyond the
    // grid.
    if (count != RowCount() || RecordRow() >= RowCount())
        updateRowCount();
    updateScrollBar();
    const int oldRow = Row();
    updateActive();
    // When records scrolled or the current row moved, the editor is hidden for a scroll unless it
    // is always shown, and the view is repainted.
    if (distance != 0 || oldRow != Row()) {
        if (distance != 0 && !HasDBOption(dgAlwaysShowEditor))
            HideEditor();
        viewport()->update();
    }
    if (HasDBOption(dgAlwaysShowEditor))
        ShowEditor();
}

void TVXCustomDBGrid::editingChanged()
{
    // Only the indicator cell of the current row is repainted, so it can switch between arrow,
    // pencil and star.
    if (m_indicatorOffset > 0)
        InvalidateCell(0, Row());
}

void TVXCustomDBGrid::recordChanged(TField* field)
{
    viewport()->update();
    // A null field means the whole record changed, which covers the selected cell too.
    if (!field || field == SelectedField()) {
        if (TField* f = SelectedField(); f && IsEditorShowing() && f->Text() != m_editText) {
            InvalidateEditor();
            // The in-place editor is ended with false after being refreshed, so text that no
            // longer matches the field is not kept in it.
            if (InplaceEditor())
                InplaceEditor()->end(false);
        }
    }
}

void TVXCustomDBGrid::updateData()
{
    if (m_dataLink->IsModified())
        m_dataLink->UpdateRecord();
}

// ---- Columns: sizing, moving and lookups ----------------------------------------------------

void TVXCustomDBGrid::ColWidthsChanged()
{
    // Grid widths are copied back into the columns under the layout lock, so HostColumnChanged
    // does not relay out once per column.
    if (m_layoutLock == 0 && (m_dataLink->Active() || m_columns->State() == TVXDBGridColumnsState::Customized)) {
        BeginLayout();
        for (int i = 0; i < int(m_visibleColumns.size()); ++i)
            m_visibleColumns[size_t(i)]->SetWidth(ColWidths(i + m_indicatorOffset));
        EndLayout();
    }
    TVXCustomGrid::ColWidthsChanged();
}

void TVXCustomDBGrid::ColumnMoved(int fromIndex, int toIndex)
{
    // Grid indexes become visible-column indexes, and the move uses each column's collection
    // index, since hidden columns sit between visible ones. For example, with a hidden column at
    // index 1, visible column 1 is collection item 2.
    const int from = fromIndex - m_indicatorOffset;
    const int to = toIndex - m_indicatorOffset;
    TVXColumn* a = DataColumn(from);
    TVXColumn* b = DataColumn(to);
    // The handler is called even when either index fell outside the visible columns and nothing
    // moved.
    if (a && b)
        m_columns->Move(a->Index(), b->Index());
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void TVXCustomDBGrid::TopLeftChanged()
{
    TVXCustomGrid::TopLeftChanged();
    viewport()->update();
}

void TVXCustomDBGrid::TimedScroll(TGridScrollDirections directions)
{
    // Up and down steps move the data set one record past the buffer, as the bar's single steps
    // do; those bits are then dropped, so only horizontal steps reach the base grid.
    if (m_dataLink->Active() && (directions & (sdUp | sdDown))) {
        TDataSet* ds = HostDataSet();
        const int cur = ds->RecNo() - 1;
        if (directions & sdUp)
            ds->MoveBy(m_dataLink->FirstRow() - 1 - cur);
        else
            ds->MoveBy(m_dataLink->FirstRow() + m_dataLink->RecordCount() - cur);
        directions &= TGridScrollDirections(~(sdUp | sdDown));
    }
    if (directions)
        TVXCustomGrid::TimedScroll(directions);
}

TVXColumn* TVXCustomDBGrid::ColumnByFieldName(const QString& text) const
{
    // Names are compared without case, and the first match in collection order wins, hidden
    // columns included.
    for (TVXColumn* c : *m_columns)
        if (c->FieldName().compare(text, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

TVXColumn* TVXCustomDBGrid::ColumnByTitle(const QString& text) const
{
    for (TVXColumn* c : *m_columns)
        if (c->Title()->Caption().compare(text, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---- The window layouts' grid ---------------------------------------------------------------

void TVXCustomDBGrid::ClearColumns()
{
    BeginLayout();
    m_columns->Clear();
    EndLayout();
}

bool TVXCustomDBGrid::AddColumn(const QString& fieldName)
{
    // With an active data set, an unknown field name is refused. With an inactive or missing one,
    // any name is accepted.
    if (TDataSet* ds = HostDataSet(); ds && ds->Active() && !ds->FindField(fieldName))
        return false;
    BeginLayout();
    // The first stored column turns the default ones out (the layout frees them).
    TVXColumn* c = m_columns->Add();
    c->SetFieldName(fieldName);
    EndLayout();
    return true;
}

QString TVXCustomDBGrid::ColumnField(int index) const
{
    // These accessors index the whole column collection, hidden columns included, not the visible
    // list.
    return m_columns->Items(index)->FieldName();
}

int TVXCustomDBGrid::ColumnWidth(int index) const
{
    return m_columns->Items(index)->Width();
}

void TVXCustomDBGrid::SetColumnWidth(int index, int width)
{
    m_columns->Items(index)->SetWidth(width);
}

void TVXCustomDBGrid::SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment)
{
    TVXColumnTitle* t = m_columns->Items(index)->Title();
    t->SetCaption(caption);
    t->SetAlignment(alignment);
}

// ---- Drawing --------------------------------------------------------------------------------

bool TVXCustomDBGrid::rowMarked(int dataRow) const
{
    if (!m_bookmarks->Any() || !m_dataLink->Active())
        return false;
    // The bookmark is that of the buffered record at the row's offset from the buffer's first row.
    return m_bookmarks->Marked(HostDataSet()->RowBookmark(m_dataLink->FirstRow() + dataRow));
}

bool TVXCustomDBGrid::HighlightCell(int dataCol, int dataRow, const QString& text, TSWGridDrawState state)
{
    (void)text;
    // Frozen columns are never highlighted.
    if (dataCol + m_indicatorOffset < FixedCols())
        return false;
    // In multi-select, a marked row is highlighted regardless of focus.
    if (HasDBOption(dgMultiSelect) && rowMarked(dataRow))
        return true;
    // A selected cell is highlighted only while the grid has focus or the always-show option is
    // set. While painting is locked, only row selection still highlights.
    return (state & gdSelected) && (hasFocus() || HasDBOption(dgAlwaysShowSelection))
           && (!PaintLocked() || HasDBOption(dgRowSelect));
}

void TVXCustomDBGrid::drawIndicatorCell(QPainter& p, int dataRow, int row, const QRect& cell)
{
    // The cell is extended one pixel down, so the button face also covers the grid line below it.
    const QRect rect = cell.adjusted(0, 0, 0, 1);
    if (HasDBOption(dgReceiptMode))
        p.fillRect(rect, FixedColor());
    else
        DrawButtonCell(p, rect, row == m_pressedIndicatorRow);
    // Title rows (negative dataRow) and rows past the buffered records show only the button face.
    if (dataRow < 0 || !m_dataLink->Active() || dataRow >= m_dataLink->RecordCount())
        return;
    const bool active = dataRow == m_dataLink->CursorRecord();
    const bool marked = rowMarked(dataRow);
    if (!active && !marked)
        return;
    TIndicator kind = TIndicator::Arrow;
    // The mark dot takes precedence; for the cursor row, edit and insert states pick the pencil or
    // the star, and any other state the arrow.
    if (marked)
        kind = TIndicator::MultiDot;
    else if (HostDataSet()->State() == dsEdit)
        kind = TIndicator::Edit;
    else if (HostDataSet()->State() == dsInsert)
        kind = TIndicator::Insert;
    const QImage img = IndicatorImage(kind);
    const int x = cell.right() - img.width();
    // The picture sits at the right edge and one pixel below centre. For a cell 21 high, that is
    // top + 5 + 1.
    const int y = cell.top() + (cell.height() - img.height()) / 2 + 1;
    p.drawImage(x, y, img);
}

void TVXCustomDBGrid::drawTitleCell(QPainter& p, int dataCol, const QRect& rect, TSWGridDrawState state)
{
    if (dataCol < 0 || dataCol >= int(m_leaves.size()))
        return;
    THeadTreeNode* leaf = m_leaves[size_t(dataCol)].Node;
    const bool receipt = HasDBOption(dgReceiptMode);
    const int lw = HasDBOption(dgColLines) ? GridLineWidth() : 0;
    p.setFont(m_titleFont);
    // The leaf's band takes the bottom of the title cell, at most the cell's height and at least 1
    // pixel.
    const int leafHeight = std::min(rect.height(), std::max(1, leaf->Height));
    const QRect band(rect.left(), rect.bottom() + 1 - leafHeight, rect.width(), leafHeight);
    p.fillRect(band, FixedColor());
    p.setPen(clBtnText);
    p.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, leaf->Text);
    if (!receipt)
        raisedEdge(p, band.adjusted(0, 0, 1, 0));

    // The group bands above the leaf, each spanning its leaves.
    const int indicatorRight = m_indicatorOffset > 0 ? CellRect(0, 0).right() + 1 + lw : 0;
    int left = rect.left();
    int bottom = band.top();
    THeadTreeNode* node = leaf;
    // A group's width is the sum of its leaves plus one line between each pair. Two leaves of 64
    // and 80 with a 1 pixel line give 145.
    std::function<int(THeadTreeNode*)> widthOf = [&](THeadTreeNode* n) {
        if (n->ChildCount() == 0)
            return n->Width;
        int w = 0;
        for (const auto& c : n->Children())
            w += widthOf(c.get()) + lw;
        return w - lw;
    };
    // The loop climbs from the leaf to each enclosing group below the root. Each group's band is
    // drawn again from every leaf cell beneath it, starting at its first child.
    while (node->Host() && node->Host() != &m_titleRoot) {
        THeadTreeNode* group = node->Host();
        // left moves back past every sibling before the current node, so the band starts at the
        // group's first leaf.
        for (const auto& sibling : group->Children()) {
            if (sibling.get() == node)
                break;
            left -= widthOf(sibling.get()) + lw;
        }
        int top = 0;
        // The band's top is the sum of the heights of the groups above it; its bottom is the top
        // of the band below, less one line.
        for (THeadTreeNode* up = group->Host(); up && up != &m_titleRoot; up = up->Host())
            top += up->Height;
        QRect g(left, top, widthOf(group), bottom - top - lw);
        bool cut = false;
        if (g.left() < indicatorRight && m_indicatorOffset > 0) {
            g.setLeft(indicatorRight);
            cut = true;
        }
        p.fillRect(g, FixedColor());
        p.setPen(clBtnText);
        p.drawText(g, Qt::AlignCenter | Qt::TextWordWrap, group->Text);
        if (!receipt && (state & gdFixed) && HasDBOption(dgRowLines) && HasDBOption(dgColLines)) {
            p.setPen(clBtnHighlight);
            p.drawLine(g.topLeft(), g.topRight());
            // A band cut at the indicator gets no left highlight, since its true left edge is
            // hidden.
            if (!cut)
                p.drawLine(g.topLeft(), g.bottomLeft());
            p.setPen(clBtnShadow);
            p.drawLine(g.bottomLeft(), g.bottomRight());
            p.drawLine(g.topRight(), g.bottomRight());
        }
        // A separator line runs under each group band: the line colour in receipt mode, black
        // otherwise.
        p.fillRect(QRect(g.left(), g.bottom() + 1, g.width(), std::max(1, lw)), receipt ? LineColor() : clBlack);
        bottom = top;
        node = group;
    }
}

void TVXCustomDBGrid::DrawCell(QPainter& p, int col, int row, const QRect& rect, TSWGridDrawState state)
{
    const int dataRow = row - m_titleOffset;
    const int dataCol = col - m_indicatorOffset;
    // Indicator cells are drawn for every row; title rows pass -1, so they get only the button
    // face.
    if (dataCol < 0) {
        if (dataRow >= 0)
            drawIndicatorCell(p, dataRow, row, rect);
        else
            drawIndicatorCell(p, -1, row, rect);
        return;
    }
    TVXColumn* column = DataColumn(dataCol);
    if (!column || !column->Showing())
        return;
    if (dataRow < 0) {
        drawTitleCell(p, dataCol, rect, state);
        return;
    }
    const bool frozen = col < FixedCols();
    p.setFont(column->Font());
    p.setBrush(column->Color());
    p.setPen(clWindowText);
    // Rows past the buffered records, or with an inactive link, are filled with the column colour
    // only.
    if (!m_dataLink->Active() || dataRow >= m_dataLink->RecordCount()) {
        p.fillRect(rect, column->Color());
        return;
    }
    TDataSet* ds = HostDataSet();
    // The scope makes the buffered record at this row current for the field reads below.
    TDisplayRowScope scope(ds, m_dataLink->FirstRow() + dataRow);
    TField* field = column->Field();
    QString text = field ? field->DisplayText() : QString();
    QColor fontColor = clWindowText;
    QColor brush = column->Color();
    QFont font = column->Font();
    // Colours are decided in order, and a later step overrides an earlier one: highlight, then the
    // marked-row bar, then the text-style callback, then grey when disabled, and finally frozen
    // columns.
    if (HighlightCell(dataCol, dataRow, text, state)) {
        brush = clHighlight;
        fontColor = clHighlightText;
    }
    if (HasDBOption(dgSelectedBar) && rowMarked(dataRow)) {
        brush = cl3DLight;
        fontColor = clBlack;
    }
    if (OnGetCellTextStyle) {
        QColor c = fontColor;
        GetCellTextStyle(field ? field->FieldName() : QString(), text, c);
        // A colour changed by the callback also makes the text bold on a light background.
        if (c != fontColor) {
            font.setBold(true);
            brush = cl3DLight;
        }
        fontColor = c;
    }
    if (!isEnabled())
        fontColor = clGrayText;
    if (frozen) {
        brush = Color();
        fontColor = clBlack;
    }
    p.setFont(font);
    p.setBrush(brush);
    p.setPen(fontColor);
    if (DefaultDrawing()) {
        if (field && field->DataType() == ftBoolean) {
            p.fillRect(rect, brush);
            // A boolean cell gets a 13 by 13 box centred in the cell, with a tick only when the
            // value is not null and true.
            const QRect box(rect.left() + (rect.width() - 13) / 2, rect.top() + (rect.height() - 13) / 2, 13, 13);
            p.fillRect(box, clWindow);
            p.setPen(clBtnShadow);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            if (!field->IsNull() && field->AsBoolean()) {
                p.setPen(QPen(clBlack, 2));
                p.drawLine(box.left() + 3, box.top() + 6, box.left() + 5, box.top() + 9);
                p.drawLine(box.left() + 5, box.top() + 9, box.left() + 10, box.top() + 3);
            }
            p.setPen(fontColor);
        } else {
            // Centred on the cell's height.
            const int h = QFontMetrics(p.font()).height();
            // The text line is centred vertically. For a cell 21 high and a font 15 high, it
            // starts at top + 10 - 7 = top + 3.
            const QRect textRect(rect.left() + 2, rect.top() + rect.height() / 2 - h / 2, rect.width() - 5, h);
            WriteCellText(p, rect, textRect, text, column->Alignment());
        }
    }
    // The data-cell handler is called only for default columns; the column handler is called for
    // every drawn data cell.
    if (m_columns->State() == TVXDBGridColumnsState::Default && OnDrawDataCell)
        OnDrawDataCell(this, rect, field, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, dataCol, column, state);
    // A focus frame is drawn only for a focused grid without row selection and outside a paint
    // lock.
    if (DefaultDrawing() && (state & gdSelected) && !PaintLocked() && !HasDBOption(dgRowSelect) && hasFocus())
        DrawFocusFrame(p, rect, fontColor);
}

// ---- Events and helpers ---------------------------------------------------------------------

void TVXCustomDBGrid::CellClick(TVXColumn* column)
{
    if (OnCellClick)
        OnCellClick(column);
}

void TVXCustomDBGrid::ColExit(bool& canExit, QString& err)
{
    if (OnColExit)
        OnColExit(this, canExit, err);
}

void TVXCustomDBGrid::TitleClick(TVXColumn* column)
{
    if (OnTitleClick)
        OnTitleClick(column);
}

void TVXCustomDBGrid::GetCellTextStyle(const QString& fieldName, QString& text, QColor& color)
{
    if (OnGetCellTextStyle)
        OnGetCellTextStyle(this, fieldName, text, color);
}

void TVXCustomDBGrid::resizeEvent(QResizeEvent* event)
{
    TVXCustomGrid::resizeEvent(event);
    // With an active link, the buffer and the grid rows follow the new height, then the bar and
    // the current row.
    if (m_dataLink->Active()) {
        updateRowCount();
        updateScrollBar();
        updateActive();
    }
}

// ---------------------------------------------------------------------------------------------

TVXGridIMEPad::TVXGridIMEPad(QWidget* grid, const std::function<void(int hotIndex)>& picked)
    : m_grid(grid), m_pad(new TVxIMEPad(grid))
{
    // The handler's receiver is the grid, so the connection ends with the grid. The captured pad
    // pointer is tested, so a pad already deleted is not read.
    QObject::connect(m_pad, &TVxIMEPad::MouseDown, grid, [picked, pad = m_pad] {
        if (pad)
            picked(pad->HotIndex());
    });
}

TVXGridIMEPad::~TVXGridIMEPad()
{
    // The pad was created with the grid as parent, so this delete runs only through the pointer
    // that is tested for it.
    delete m_pad.data();
}

TVxIMEPad* TVXGridIMEPad::Pad()
{
    return m_pad;
}

void TVXGridIMEPad::ClearItems()
{
    if (m_pad)
        m_pad->Items().clear();
}

void TVXGridIMEPad::PopupFor(QLineEdit* editor)
{
    if (!m_pad || !editor)
        return;
    m_pad->SetEditControl(editor);
    // The pad opens at the editor's bottom-left corner, mapped into grid coordinates.
    const QPoint under = editor->mapTo(m_grid, QPoint(0, editor->height()));
    m_pad->Popup(under.x(), under.y());
}

void TVXGridIMEPad::HidePad()
{
    if (m_pad)
        m_pad->hide();
}

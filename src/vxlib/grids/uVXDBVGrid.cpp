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
    return new TPassthroughColumn(this);
}

// ---- The link ------------------------------------------------------------------------------

TDBVGridDataLink::TDBVGridDataLink(TVXCustomDBVGrid* grid)
    : TGridFieldLink(grid)
{
}

void TVXCustomDBVGrid::LinkFocusField(TField* field, bool& handled)
{
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Field() == field)
            MoveFieldRow(i + m_indicatorOffset);
    if (SelectedField() == field && isEnabled() && isVisible()) {
        setFocus(Qt::OtherFocusReason);
        handled = true;
        ShowEditor();
    }
}

void TVXCustomDBVGrid::LinkLayoutChanged()
{
    m_layoutFromDataSet = true;
    LayoutChanged();
    m_layoutFromDataSet = false;
}

// ---- Creation -------------------------------------------------------------------------------

TVXCustomDBVGrid::TVXCustomDBVGrid(QWidget* parent)
    : TVXCustomGrid(parent)
    , m_dataLink(std::make_unique<TDBVGridDataLink>(this))
    , m_columns(std::make_unique<TVXDBVGridColumns>(this))
    , m_bookmarks(std::make_unique<TDBVGridBookmarkList>(this))
{
    SetCellBackgroundPainting(false);
    SetScrollBars(TGridScrollBars::None);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goColMoving | goEditing
               | goTabs);
    SetSaveCellExtents(false);
    SetColor(clWindow);
    m_titleFont = font();
    SetDefaultColWidth(120);
    ChangeSize(2, 2);
    m_pad = std::make_unique<TVXGridIMEPad>(this, [this](int hotIndex) { CandidatePicked(hotIndex); });
    LayoutChanged();
}

TVXCustomDBVGrid::~TVXCustomDBVGrid()
{
    m_pad.reset();
    m_dataLink->SetDataSource(nullptr);
}

void TVXCustomDBVGrid::SetDataSource(TDataSource* value)
{
    if (value == DataSource())
        return;
    m_bookmarks->Clear();
    m_dataLink->SetDataSource(value);
    LinkActive(m_dataLink->Active());
}

void TVXCustomDBVGrid::SetDBOptions(TDBVGridOptions value)
{
    if (value == m_dbOptions)
        return;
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
    if ((m_dbOptions & dgMultiSelect) && !(value & dgMultiSelect))
        m_bookmarks->Clear();
    const TDBVGridOptions layoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColLines
                                          | dgRowLines | dgRowSelect | dgAlwaysShowSelection;
    const bool relayout = ((m_dbOptions ^ value) & layoutOptions) != 0;
    m_dbOptions = value;
    if (relayout)
        LayoutChanged();
    viewport()->update();
}

void TVXCustomDBVGrid::SetTitlesWidth(int value)
{
    if (value == m_titlesWidth)
        return;
    m_titlesWidth = value;
    if (HasDBOption(dgTitles) && ColCount() > 0)
        SetColWidths(0, value);
}

void TVXCustomDBVGrid::SetTitleFont(const QFont& value)
{
    m_titleFont = value;
    m_titleFontAssigned = true;
    if (HasDBOption(dgTitles))
        LayoutChanged();
}

TVColumn* TVXCustomDBVGrid::CurrentColumn() const
{
    const int i = SelectedIndex();
    return i >= 0 && i < m_columns->Count() ? m_columns->Items(i) : nullptr;
}

TField* TVXCustomDBVGrid::SelectedField()
{
    TVColumn* c = CurrentColumn();
    return c ? c->Field() : nullptr;
}

void TVXCustomDBVGrid::HostColumnChanged(TVXColumn* column)
{
    const int i = m_columns->IndexOf(column);
    if (i >= 0 && i + m_indicatorOffset < RowCount())
        InvalidateRow(i + m_indicatorOffset);
}

// ---- Layout ---------------------------------------------------------------------------------

void TVXCustomDBVGrid::BeginLayout()
{
    BeginUpdate();
    if (m_layoutLock == 0)
        m_columns->BeginUpdate();
    ++m_layoutLock;
}

void TVXCustomDBVGrid::EndLayout()
{
    if (m_layoutLock <= 0)
        return;
    if (m_layoutLock == 1) {
        try {
            internalLayout();
        } catch (...) {
            m_layoutLock = 0;
            m_columns->EndUpdate();
            EndUpdate();
            throw;
        }
        // The updates the collection held come back as one more layout request; it finds the
        // lock still taken.
        m_columns->EndUpdate();
        m_layoutLock = 0;
    } else {
        --m_layoutLock;
    }
    EndUpdate();
}

void TVXCustomDBVGrid::LayoutChanged()
{
    if (m_columns->Count() > 0)
        SetRowCount(m_columns->Count() + m_indicatorOffset);
    if (m_layoutLock > 0 || m_updateLock > 0)
        return;
    BeginLayout();
    EndLayout();
}

void TVXCustomDBVGrid::DefineFieldMap()
{
    if (m_columns->State() == TVXDBGridColumnsState::Customized) {
        m_dataLink->SetSparseMap(true);
        for (TVXColumn* c : *m_columns)
            m_dataLink->AddMapping(c->FieldName());
    } else {
        m_dataLink->SetSparseMap(false);
        for (TField* f : HostDataSet()->FieldList())
            if (f->Visible())
                m_dataLink->AddMapping(f->FieldName());
    }
}

void TVXCustomDBVGrid::internalLayout()
{
    m_layoutPending = false;
    // Automatic rows beside custom ones (a custom row added to an automatic layout): the
    // automatic rows go.
    bool anyStored = false;
    bool anyAutomatic = false;
    for (TVXColumn* c : *m_columns)
        (c->IsStored() ? anyStored : anyAutomatic) = true;
    if (anyStored && anyAutomatic)
        for (int i = m_columns->Count() - 1; i >= 0; --i)
            if (!m_columns->Items(i)->IsStored())
                m_columns->Delete(i);

    m_indicatorOffset = HasDBOption(dgIndicator) ? 1 : 0;
    m_dataLink->ClearMapping();
    if (m_dataLink->Active())
        DefineFieldMap();

    if (m_columns->State() == TVXDBGridColumnsState::Customized) {
        // Custom rows look their fields up again by name.
        for (TVXColumn* c : *m_columns)
            if (c->Field() && !m_dataLink->Active())
                c->SetField(nullptr);
    } else {
        for (int i = m_columns->Count() - 1; i >= 0; --i) {
            TField* f = m_columns->Items(i)->Field();
            bool mapped = false;
            for (int k = 0; k < m_dataLink->FieldCount() && f; ++k)
                mapped = mapped || m_dataLink->Fields(k) == f;
            if (!mapped)
                m_columns->Delete(i);
        }
        const int n = std::max(m_dataLink->FieldCount(), m_columns->Count() == 0 ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            TField* f = m_dataLink->Fields(i);
            int at = -1;
            for (int k = i; k < m_columns->Count() && f; ++k)
                if (m_columns->Items(k)->Field() == f) {
                    at = k;
                    break;
                }
            if (at < 0) {
                TVXColumn* c = static_cast<TVXDBGridColumns&>(*m_columns).AddDefault();
                c->SetField(f);
                at = m_columns->Count() - 1;
            }
            m_columns->Move(at, i);
        }
    }

    SetFixedRows(0);
    SetFixedCols(0);
    SetRowCount(m_columns->Count() + m_indicatorOffset);
    SetFixedRows(m_indicatorOffset);
    const int oldTitleOffset = m_titleOffset;
    m_titleOffset = HasDBOption(dgTitles) ? 1 : 0;
    if (oldTitleOffset != m_titleOffset)
        // The data column moved: it takes the data width again.
        SetColWidths(m_titleOffset, DefaultColWidth());

    const QFontMetrics fm(font());
    int rowHeight = fm.boundingRect(u"Wg"_s).height() + 3;
    if (HasDBOption(dgRowLines))
        rowHeight += GridLineWidth();
    rowHeight = std::max(rowHeight, 20);
    SetDefaultRowHeight(rowHeight);
    if (m_titleOffset > 0) {
        int titleHeight = 0;
        for (TVXColumn* c : *m_columns)
            titleHeight = std::max(titleHeight, QFontMetrics(c->Title()->Font()).boundingRect(u"Wg"_s).height() + 4);
        if (m_columns->Count() == 0)
            titleHeight = QFontMetrics(m_titleFont).boundingRect(u"Wg"_s).height() + 4;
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
    if (ColCount() <= m_titleOffset)
        SetColCount(m_titleOffset + 1);
    SetFixedCols(m_titleOffset);
    SetColCount(m_titleOffset + 1);
    if (m_dataLink->Active() && HostDataSet()->RowCount() > 0) {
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
    const int recordCol = m_titleOffset + std::max(0, m_dataLink->ActiveRecord());
    if (recordCol != Col() && recordCol < ColCount()) {
        if (!HasDBOption(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(recordCol, Row(), false, false);
        InvalidateEditor();
    }
    if (TField* f = SelectedField(); f && f->Text() != m_editText && IsEditorShowing())
        InvalidateEditor();
}

void TVXCustomDBVGrid::Scroll(int distance)
{
    if (!m_dataLink->Active())
        return;
    if (m_titleOffset + m_dataLink->ActiveRecord() >= ColCount())
        updateColCount();
    updateActive();
    if (distance != 0) {
        HideEditor();
        viewport()->update();
        if (HasDBOption(dgAlwaysShowEditor))
            ShowEditor();
    } else if (m_updateLock == 0) {
        viewport()->update();
    }
}

void TVXCustomDBVGrid::LinkActive(bool value)
{
    if (!value)
        HideEditor();
    m_bookmarks->SetLinkActive(value);
    LayoutChanged();
    if (value && HasDBOption(dgAlwaysShowEditor))
        ShowEditor();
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
    if ((!field || field == selected) && selected && selected->Text() != m_editText) {
        InvalidateEditor();
        if (InplaceEditor())
            InplaceEditor()->selectAll();
    }
}

void TVXCustomDBVGrid::editingChanged()
{
    if (HasDBOption(dgIndicator))
        InvalidateCell(Col(), 0);
}

void TVXCustomDBVGrid::updateData()
{
    if (m_dataLink->Active())
        m_dataLink->UpdateRecord();
}

void TVXCustomDBVGrid::CellEditStored(const QString& text)
{
    m_editText = text;
    m_dataLink->UpdateRecord();
}

// ---- Editing hooks --------------------------------------------------------------------------

bool TVXCustomDBVGrid::CanEditAcceptKey(QChar key)
{
    return vxdbgrid::CellAcceptsKey(m_dataLink.get(), SelectedField(), key);
}

bool TVXCustomDBVGrid::CanEditModify()
{
    return vxdbgrid::CanModifyCell(CurrentColumn(), m_readOnly, m_dataLink.get());
}

QString TVXCustomDBVGrid::GetEditText(int, int)
{
    TField* f = SelectedField();
    m_editText = f ? f->Text() : QString();
    return m_editText;
}

void TVXCustomDBVGrid::SetEditText(int, int, const QString& value)
{
    m_editText = value;
}

QString TVXCustomDBVGrid::GetEditMask(int, int)
{
    TField* f = SelectedField();
    return f ? f->EditMask() : QString();
}

int TVXCustomDBVGrid::GetEditLimit()
{
    return vxdbgrid::CellEditLimit(SelectedField());
}

bool TVXCustomDBVGrid::CanEditShow()
{
    return m_layoutLock == 0 && TVXCustomGrid::CanEditShow();
}

void TVXCustomDBVGrid::ColWidthsChanged()
{
    TVXCustomGrid::ColWidthsChanged();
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
    RowMoved(fromIndex, toIndex);
}

void TVXCustomDBVGrid::RowMoved(int fromIndex, int toIndex)
{
    const int from = fromIndex - m_indicatorOffset;
    const int to = toIndex - m_indicatorOffset;
    if (from >= 0 && from < m_columns->Count())
        m_columns->Items(from)->SetIndex(to);
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

// ---- Drawing --------------------------------------------------------------------------------

bool TVXCustomDBVGrid::HighlightCell(TSWGridDrawState state)
{
    if (HasDBOption(dgMultiSelect) && m_dataLink->Active() && m_bookmarks->CurrentRowSelected())
        return true;
    return (state & gdSelected) && (HasDBOption(dgAlwaysShowSelection) || hasFocus())
           && (m_updateLock == 0 || HasDBOption(dgRowSelect));
}

void TVXCustomDBVGrid::writeCellText(QPainter& p, const QRect& rect, int offset, const QString& text,
                                     Qt::Alignment alignment)
{
    p.fillRect(rect, p.brush());
    // From the top of the cell, not centred: the rows are as high as one line of text.
    const QRect r(rect.left() + offset, rect.top() + offset, rect.width() - offset - 3, rect.height() - offset);
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (alignment & Qt::AlignRight)
        flags |= Qt::AlignRight;
    else if (alignment & Qt::AlignHCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    p.save();
    p.setClipRect(rect);
    p.drawText(r, flags, text);
    p.restore();
}

void TVXCustomDBVGrid::DrawCell(QPainter& p, int col, int row, const QRect& cellRect, TSWGridDrawState state)
{
    QRect rect = cellRect;
    const int fieldIndex = row - m_indicatorOffset;
    const bool fixed = (state & gdFixed) != 0;
    int offset = 2;
    if (fixed && HasDBOption(dgColLines) && HasDBOption(dgRowLines)) {
        if (!HasDBOption(dgReceiptMode))
            rect.adjust(1, 1, -1, -1);
        offset = 1;
    }
    if (fieldIndex < 0) {
        p.fillRect(cellRect, FixedColor());
        return;
    }
    TVColumn* c = fieldIndex < m_columns->Count() ? m_columns->Items(fieldIndex) : nullptr;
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
        writeCellText(p, rect, offset, c ? c->Title()->Caption() : QString(),
                      c ? c->Title()->Alignment() : Qt::AlignLeft);
        return;
    }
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
        writeCellText(p, rect, 2, text, c ? c->Alignment() : Qt::AlignLeft);
    }
    if (m_columns->State() == TVXDBGridColumnsState::Default && OnDrawDataCell)
        OnDrawDataCell(this, rect, f, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, fieldIndex, c, state);
    if (DefaultDrawing() && (state & gdSelected) && (HasDBOption(dgAlwaysShowSelection) || hasFocus())
        && !HasDBOption(dgRowSelect) && m_updateLock == 0 && IsActiveControl()) {
        p.save();
        p.setPen(QPen(clWindowText, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        p.restore();
    }
}

// ---- Events ---------------------------------------------------------------------------------

void TVXCustomDBVGrid::CellClick(TVColumn* column)
{
    if (OnCellClick)
        OnCellClick(column);
}

void TVXCustomDBVGrid::applyImeMode()
{
    setAttribute(Qt::WA_InputMethodEnabled, vxdbgrid::ImeEnabled(CurrentColumn(), m_imeMode, HasDBOption(dgEditing)));
}

void TVXCustomDBVGrid::ColEnter()
{
    applyImeMode();
    if (OnColEnter)
        OnColEnter(this);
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

void TVXCustomDBVGrid::HotKeyHint(const QString& hint)
{
    if (OnHotKeyHint)
        OnHotKeyHint(this, hint);
}

void TVXCustomDBVGrid::CellTextChange(const QString& text)
{
    if (OnCellTextChange)
        OnCellTextChange(this, text, m_pad ? m_pad->Pad() : nullptr);
}

void TVXCustomDBVGrid::CellImeCode(int itemIndex, QString& code)
{
    if (OnCellImeCode)
        OnCellImeCode(this, itemIndex, code);
}

void TVXCustomDBVGrid::guarded(const std::function<void()>& handler)
{
    RunGuarded(handler);
}

void TVXCustomDBVGrid::resizeEvent(QResizeEvent* event)
{
    TVXCustomGrid::resizeEvent(event);
    if (m_updateLock == 0)
        updateColCount();
}

void TVXCustomDBVGrid::changeEvent(QEvent* event)
{
    TVXCustomGrid::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        vxdbgrid::FollowFont(font(), InplaceEditor(), m_titleFont, m_titleFontAssigned);
        LayoutChanged();
    }
}

bool TVXCustomDBVGrid::canModifyDataSet() const
{
    return vxdbgrid::CanModifyDataSet(m_dataLink.get(), m_readOnly);
}

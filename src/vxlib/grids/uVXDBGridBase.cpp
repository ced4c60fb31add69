#include "uVXDBGrid.h"
#include "uVXDBGrid_p.h"

#include "uVXGuard.h"
#include "uVxIMEPad.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Whether the cell of a column may be edited; when it may, the link puts the data set into
// edit state and counts the editor's text as pending. False when editing did not start.
bool CanModifyCell(TVXColumn* c, bool gridReadOnly, TGridFieldLink* link)
{
    if (gridReadOnly || !link->Active() || link->ReadOnly())
        return false;
    if (!c || c->ReadOnly())
        return false;
    TField* f = c->Field();
    if (!f || !f->CanModify())
        return false;
    if ((f->IsBlob() || f->DataType() == ftADT || f->DataType() == ftArray || f->DataType() == ftDataSet)
        && !f->OnSetText)
        return false;
    link->Edit();
    if (!link->Editing())
        return false;
    link->Modified();
    return true;
}

// A new grid font reaches the editor, and the titles too until they are given their own.
void FollowFont(const QFont& font, QWidget* editor, QFont& titleFont, bool titleFontAssigned)
{
    if (editor)
        editor->setFont(font);
    if (!titleFontAssigned)
        titleFont = font;
}

// Whether the grid may change its data set at all (cells aside).
bool CanModifyDataSet(const TGridFieldLink* link, bool gridReadOnly)
{
    TDataSet* ds = link->DataSet();
    return link->Active() && ds && ds->CanModify() && !gridReadOnly && !link->ReadOnly();
}

// Whether the current cell's field takes a typed character.
bool CellAcceptsKey(const TGridFieldLink* link, const TField* f, QChar key)
{
    return link->Active() && f && f->IsValidChar(key);
}

// The editor's length limit: a text field's size; other fields have none (0).
int CellEditLimit(const TField* f)
{
    return f && IsStringType(f->DataType()) ? f->Size() : 0;
}

// Whether the grid takes composed text: editing is on and the column's input method mode
// (the grid's where the column sets none) is neither off nor closed.
bool ImeEnabled(const TVXColumn* column, TImeMode gridMode, bool editing)
{
    const TImeMode mode = column && column->IsImeModeAssigned() ? column->ImeMode() : gridMode;
    return editing && mode != imDisable && mode != imClose;
}

// Whether the focus leaves the grid for good: not into the grid's own editor (or `alsoInside`),
// not to a popup, not to another window for a while.
bool FocusLeavesGrid(const QFocusEvent* event, const QWidget* grid, const QWidget* alsoInside)
{
    const QWidget* now = QApplication::focusWidget();
    const bool inside = now && (now == grid || grid->isAncestorOf(now) || (alsoInside && now == alsoInside));
    return !inside && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

// Leaving the grid, while the link is active and inside the guard: an inserted record nothing
// was typed into is dropped when the grid cancels on exit; otherwise `post` writes the pending
// edit, and when that fails the grid takes the focus back (the operator corrects the cell) and
// the error goes to the error box.
void SettleOnLeave(const TGridFieldLink* link, bool cancelOnExit, const std::function<void()>& post,
                             QWidget* grid)
{
    if (!link->Active())
        return;
    RunGuarded([&] {
        TDataSet* ds = link->DataSet();
        if (cancelOnExit && ds->State() == dsInsert && !ds->Modified() && !link->IsModified()) {
            ds->Cancel();
            return;
        }
        try {
            post();
        } catch (...) {
            grid->setFocus(Qt::OtherFocusReason);
            throw;
        }
    });
}
} // namespace

// What the horizontal and the vertical data-aware grid share: the link and its field map, the
// layout locks, the default columns, the editing protocol, the events and the guarded handlers.

TVXDBGridBase::TVXDBGridBase(QWidget* parent)
    : TVXCustomGrid(parent)
{
}

TVXDBGridBase::~TVXDBGridBase() = default;

void TVXDBGridBase::MakeOwnPad()
{
    m_ownPad = std::make_unique<TVXGridIMEPad>(this, [this](int hotIndex) { CandidatePicked(hotIndex); });
    m_imePad = m_ownPad.get();
}

void TVXDBGridBase::ReleaseParts()
{
    m_imePad = nullptr;
    m_ownPad.reset();
    m_dataLink->SetDataSource(nullptr);
}

void TVXDBGridBase::SetDataSource(TDataSource* value)
{
    if (value == DataSource())
        return;
    m_bookmarks->Clear();
    m_dataLink->SetDataSource(value);
    LinkActive(m_dataLink->Active());
}

void TVXDBGridBase::SetTitleFont(const QFont& value)
{
    m_titleFont = value;
    m_titleFontAssigned = true;
    if (HasDBOption(dgTitles))
        LayoutChanged();
}

void TVXDBGridBase::DBOptionsChanged(TVXDBGridOptions old)
{
    if ((old & dgMultiSelect) && !(m_dbOptions & dgMultiSelect))
        m_bookmarks->Clear();
    constexpr TVXDBGridOptions layoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColLines
                                               | dgRowLines | dgRowSelect | dgAlwaysShowSelection;
    if ((old ^ m_dbOptions) & layoutOptions)
        LayoutChanged();
    viewport()->update();
}

// ---- Locks and layout -----------------------------------------------------------------------

void TVXDBGridBase::BeginLayout()
{
    BeginUpdate();
    if (m_layoutLock == 0)
        m_columns->BeginUpdate();
    ++m_layoutLock;
}

void TVXDBGridBase::EndLayout()
{
    if (m_layoutLock <= 0)
        return;
    if (m_layoutLock == 1) {
        try {
            m_layoutPending = false;
            InternalLayout();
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

void TVXDBGridBase::LayoutChanged()
{
    if (m_layoutLock > 0 || PaintLocked())
        return;
    BeginLayout();
    EndLayout();
}

void TVXDBGridBase::LinkLayoutChanged()
{
    m_layoutFromDataSet = true;
    LayoutChanged();
    m_layoutFromDataSet = false;
}

void TVXDBGridBase::LinkActive(bool value)
{
    if (!value)
        HideEditor();
    m_bookmarks->SetLinkActive(value);
    LayoutChanged();
    UpdateRecordBar();
    if (value && HasDBOption(dgAlwaysShowEditor))
        ShowEditor();
}

void TVXDBGridBase::DefineFieldMap()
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

void TVXDBGridBase::MapFields()
{
    bool anyStored = false;
    bool anyDefault = false;
    for (TVXColumn* c : *m_columns)
        (c->IsStored() ? anyStored : anyDefault) = true;
    if (anyStored && anyDefault) {
        for (int i = m_columns->Count() - 1; i >= 0; --i)
            if (!m_columns->Items(i)->IsStored())
                m_columns->Delete(i);
    }
    m_indicatorOffset = HasDBOption(dgIndicator) ? 1 : 0;
    m_dataLink->ClearMapping();
    if (m_dataLink->Active())
        DefineFieldMap();
}

void TVXDBGridBase::MatchDefaultColumns()
{
    for (int i = m_columns->Count() - 1; i >= 0; --i) {
        TField* f = m_columns->Items(i)->Field();
        bool mapped = false;
        for (int k = 0; k < m_dataLink->FieldCount() && f; ++k)
            mapped = mapped || m_dataLink->Fields(k) == f;
        if (!mapped)
            m_columns->Delete(i);
    }
    const int n = m_dataLink->FieldCount();
    for (int i = 0; i < n; ++i) {
        TField* f = m_dataLink->Fields(i);
        int at = -1;
        for (int k = i; k < m_columns->Count(); ++k)
            if (m_columns->Items(k)->Field() == f) {
                at = k;
                break;
            }
        if (at < 0) {
            m_columns->AddDefault()->SetField(f);
            at = m_columns->Count() - 1;
        }
        m_columns->Move(at, i);
    }
    if (m_columns->Count() == 0)
        m_columns->AddDefault();
}

int TVXDBGridBase::DataRowHeight() const
{
    const QFontMetrics fm(font());
    int height = fm.boundingRect(u"Wg"_s).height() + 3;
    if (HasDBOption(dgRowLines))
        height += GridLineWidth();
    return std::max(height, 20);
}

int TVXDBGridBase::TitleRowHeight(std::span<TVXColumn* const> columns) const
{
    if (columns.empty())
        return QFontMetrics(m_titleFont).boundingRect(u"Wg"_s).height() + 4;
    int height = 0;
    for (TVXColumn* c : columns)
        height = std::max(height, QFontMetrics(c->Title()->Font()).boundingRect(u"Wg"_s).height() + 4);
    return height;
}

// ---- Drawing --------------------------------------------------------------------------------

void TVXDBGridBase::WriteCellText(QPainter& p, const QRect& cell, const QRect& textRect, const QString& text,
                                  Qt::Alignment alignment)
{
    p.fillRect(cell, p.brush());
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (alignment & Qt::AlignRight)
        flags |= Qt::AlignRight;
    else if (alignment & Qt::AlignHCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    p.save();
    p.setClipRect(cell);
    p.drawText(textRect, flags, text);
    p.restore();
}

void TVXDBGridBase::DrawFocusFrame(QPainter& p, const QRect& cell, const QColor& color)
{
    p.save();
    p.setPen(QPen(color, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.restore();
}

// ---- Editing protocol -----------------------------------------------------------------------

void TVXDBGridBase::CellEditStored(const QString& text)
{
    m_editText = text;
    m_dataLink->UpdateRecord();
}

bool TVXDBGridBase::CanEditAcceptKey(QChar key)
{
    return CellAcceptsKey(m_dataLink.get(), SelectedField(), key);
}

bool TVXDBGridBase::CanEditModify()
{
    return CanModifyCell(CellEditColumn(), m_readOnly, m_dataLink.get());
}

QString TVXDBGridBase::GetEditText(int, int)
{
    TField* f = SelectedField();
    m_editText = f ? f->Text() : QString();
    return m_editText;
}

void TVXDBGridBase::SetEditText(int, int, const QString& value)
{
    m_editText = value;
}

QString TVXDBGridBase::GetEditMask(int, int)
{
    TField* f = SelectedField();
    return f ? f->EditMask() : QString();
}

int TVXDBGridBase::GetEditLimit()
{
    return CellEditLimit(SelectedField());
}

bool TVXDBGridBase::CanEditShow()
{
    return m_layoutLock == 0 && TVXCustomGrid::CanEditShow();
}

bool TVXDBGridBase::canModifyDataSet() const
{
    return CanModifyDataSet(m_dataLink.get(), m_readOnly);
}

void TVXDBGridBase::PickCandidate(int hotIndex, bool clearOnNone)
{
    if (m_imePad)
        m_imePad->HidePad();
    TVXColumn* c = CellEditColumn();
    if (!c || !c->IMEControl())
        return;
    guarded([&] {
        if (hotIndex < 1 && !clearOnNone)
            return;
        QString code;
        if (hotIndex > 0)
            CellImeCode(hotIndex, code);
        vxdbgrid::StoreCandidate(this, InplaceEditor(), code);
    });
    if (m_imePad) {
        m_imePad->ClearItems();
        if (clearOnNone && m_imePad->Pad())
            m_imePad->Pad()->SetHotIndex(0);
    }
    if (InplaceEditor() && InplaceEditor()->isVisible())
        InplaceEditor()->setFocus(Qt::OtherFocusReason);
}

// ---- Events ---------------------------------------------------------------------------------

void TVXDBGridBase::applyImeMode()
{
    // The current column's mode where it sets one, else the grid's; off and closed take no
    // composed text. The input method's name is kept for the forms, not applied.
    setAttribute(Qt::WA_InputMethodEnabled, ImeEnabled(CellEditColumn(), m_imeMode, HasDBOption(dgEditing)));
}

void TVXDBGridBase::ColEnter()
{
    applyImeMode();
    if (OnColEnter)
        OnColEnter(this);
}

void TVXDBGridBase::HotKeyHint(const QString& hint)
{
    if (OnHotKeyHint)
        OnHotKeyHint(this, hint);
}

void TVXDBGridBase::CellTextChange(const QString& text)
{
    if (OnCellTextChange)
        OnCellTextChange(this, text, m_imePad ? m_imePad->Pad() : nullptr);
}

void TVXDBGridBase::CellImeCode(int itemIndex, QString& code)
{
    if (OnCellImeCode)
        OnCellImeCode(this, itemIndex, code);
}

void TVXDBGridBase::guarded(const std::function<void()>& handler)
{
    RunGuarded(handler);
}

void TVXDBGridBase::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Enter moves on as Tab does.
            int key = event->key();
            KeyDown(key, event->modifiers());
            EnterMoved();
            event->accept();
            return;
        }
        TVXCustomGrid::keyPressEvent(event);
    });
}

bool TVXDBGridBase::MouseTakesFocus()
{
    const auto focused = [this] { return hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus()); };
    if (focusPolicy() != Qt::NoFocus && !focused())
        setFocus(Qt::MouseFocusReason);
    return focused() || focusPolicy() == Qt::NoFocus;
}

bool TVXDBGridBase::MouseUpOnCells(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt)
{
    const TGridState state = GridState();
    TVXCustomGrid::MouseUp(button, shift, pt);
    if (state == TGridState::ColSizing || state == TGridState::RowSizing)
        return false;
    return !(IsEditorShowing() && InplaceEditor()->geometry().contains(pt));
}

void TVXDBGridBase::mousePressEvent(QMouseEvent* event)
{
    guarded([&] { TVXCustomGrid::mousePressEvent(event); });
}

void TVXDBGridBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    guarded([&] { TVXCustomGrid::mouseDoubleClickEvent(event); });
}

void TVXDBGridBase::mouseReleaseEvent(QMouseEvent* event)
{
    guarded([&] { TVXCustomGrid::mouseReleaseEvent(event); });
}

void TVXDBGridBase::focusOutEvent(QFocusEvent* event)
{
    if (FocusLeavesGrid(event, this, FocusCompanion()))
        SettleOnLeave(m_dataLink.get(), HasDBOption(dgCancelOnExit), [this] { updateData(); }, this);
    TVXCustomGrid::focusOutEvent(event);
}

void TVXDBGridBase::EditorFocusLeft()
{
    // The editor hands its text to the grid as it hides; the field then takes it, as when the
    // grid itself loses the focus.
    TVXCustomGrid::EditorFocusLeft();
    SettleOnLeave(m_dataLink.get(), HasDBOption(dgCancelOnExit), [this] { updateData(); }, this);
}

void TVXDBGridBase::changeEvent(QEvent* event)
{
    TVXCustomGrid::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FollowFont(font(), InplaceEditor(), m_titleFont, m_titleFontAssigned);
        LayoutChanged();
    }
}

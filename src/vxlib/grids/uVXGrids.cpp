#include "uVXGrids.h"

#include "uVXColors.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace {
// More entries than this would overflow the extent arithmetic.
constexpr long long kMaxGridCells = 134217725;
// The scroll bars of a grid of many cells run over a fixed range.
constexpr int kScrollRange = 127;
// Width of the band around a grid line in which a press starts sizing.
constexpr int kSizingBand = 7;
// The thumb of a scroll bar was released.
constexpr int kThumbReleased = 1000;
constexpr int kScrollTimerMs = 60;

// A printable character (the Delete key's DEL is none).
bool IsTextChar(QChar ch)
{
    return ch >= u' ' && ch != QChar(0x7F);
}

bool IsCharKey(QChar ch)
{
    return ch == u'\b' || IsTextChar(ch);
}

// Characters that come with Ctrl or Alt held are commands, not text (AltGr, that is both, does
// produce text).
bool CommandModifiers(Qt::KeyboardModifiers m)
{
    const bool ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier;
    return ctrl != alt;
}
} // namespace

// ---- EInvalidGridOperation ------------------------------------------------------------------

EInvalidGridOperation::EInvalidGridOperation(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// ---- Axis geometry --------------------------------------------------------------------------

bool TGridAxisDrawInfo::CellStart(int index, int* start) const
{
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
    if (index < FirstGridCell)
        return false;
    pos = FixedBoundary - Offset;
    for (int i = FirstGridCell; i < index; ++i) {
        if (const int e = Extent(i); e > 0)
            pos += e + EffectiveLineWidth;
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
    if (pos >= GridBoundary)
        return -1;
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
    a.LastFullVisibleCell = a.FirstGridCell - 1;
    a.FullVisBoundary = std::min(a.FixedBoundary, a.GridExtent);
    for (int i = a.FirstGridCell; i < a.GridCellCount && pos < a.GridExtent; ++i) {
        const int e = a.Extent(i);
        if (e <= 0)
            continue;
        const int cellEnd = pos + e;
        if (cellEnd <= a.GridExtent) {
            a.LastFullVisibleCell = i;
            a.FullVisBoundary = std::min(cellEnd + a.EffectiveLineWidth, a.GridExtent);
        }
        pos = cellEnd + a.EffectiveLineWidth;
    }
    a.GridBoundary = std::clamp(pos, 0, a.GridExtent);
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

// ---- TVXInplaceEdit -------------------------------------------------------------------------

TVXInplaceEdit::TVXInplaceEdit(TVXCustomGrid* grid)
    : QLineEdit(nullptr)
    , m_grid(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(false);
    setTextMargins(2, 0, 2, 0);
    hide();
    connect(this, &QLineEdit::textChanged, this, [this] { textWasChanged(); });
}

void TVXInplaceEdit::textWasChanged()
{
    if (m_loading)
        return;
    const TGridCoord cell = m_grid->EditorCell();
    if (cell.X >= 0)
        m_grid->SetEditText(cell.X, cell.Y, text());
}

void TVXInplaceEdit::UpdateContents()
{
    m_loading = true;
    clear();
    const TGridCoord cell = m_grid->EditorCell();
    const QString mask = m_grid->GetEditMask(cell.X, cell.Y);
    setInputMask(mask);
    setText(m_grid->GetEditText(cell.X, cell.Y));
    const int limit = m_grid->GetEditLimit();
    m_grid->m_canEditModify = limit != -1;
    setMaxLength(limit > 0 ? limit : 32767);
    selectAll();
    m_loading = false;
}

void TVXInplaceEdit::UpdateLoc(const QRect& rect)
{
    if (rect.isEmpty()) {
        HideWindow();
        return;
    }
    const bool wasVisible = isVisible();
    setGeometry(rect);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_grid->Color());
    setPalette(pal);
    if (!wasVisible)
        show();
    if (window()->focusWidget() == m_grid)
        setFocus(Qt::OtherFocusReason);
}

void TVXInplaceEdit::HideWindow()
{
    if (isHidden())
        return;
    if (window()->focusWidget() == this) {
        m_grid->m_focusFromEditor = true;
        m_grid->setFocus(Qt::OtherFocusReason);
        m_grid->m_focusFromEditor = false;
    }
    hide();
    m_grid->viewport()->update(geometry());
}

void TVXInplaceEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool always = m_grid->HasOption(goAlwaysShowEditor);
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLen = int(selectedText().length());
    const int len = int(text().length());
    const bool atStart = selStart == 0 && (selLen == 0 || selLen == len);
    const bool atEnd = selStart + selLen == len && (selLen == 0 || selStart == 0);
    const bool ctrl = shift & Qt::ControlModifier;
    auto toGrid = [&] {
        m_grid->KeyDown(key, shift);
        key = 0;
    };

    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        toGrid();
        break;
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier)
            toGrid();
        else if (shift == Qt::ShiftModifier && !m_grid->CanEditModify())
            key = 0;
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        if (always && (ctrl || atStart))
            toGrid();
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (always && (ctrl || atEnd))
            toGrid();
        break;
    case Qt::Key_F2:
        if (m_grid->OnKeyDown)
            m_grid->OnKeyDown(m_grid, key, shift);
        if (key == Qt::Key_F2) {
            deselect();
            end(false);
        }
        key = 0;
        return;
    case Qt::Key_Tab:
        if (!(shift & Qt::AltModifier))
            toGrid();
        break;
    case Qt::Key_Delete:
        if (!m_grid->CanEditModify())
            key = 0;
        break;
    default:
        break;
    }
    if (key != 0 && m_grid->OnKeyDown)
        m_grid->OnKeyDown(m_grid, key, shift);
}

void TVXInplaceEdit::KeyPress(QChar& key)
{
    m_grid->KeyPress(key);
    if (key.isNull())
        return;
    if (IsTextChar(key) && !m_grid->CanEditAcceptKey(key)) {
        QApplication::beep();
        key = QChar();
        return;
    }
    if (key == u'\t' || key == QChar(0x1B)) {
        key = QChar();
        return;
    }
    if (key == u'\r' || key == u'\n') {
        if (!text().isEmpty() && selectedText() == text())
            deselect();
        else
            selectAll();
        key = QChar();
        return;
    }
    if ((key == u'\b' || key == QChar(0x16) || key == QChar(0x18) || IsTextChar(key)) && !m_grid->CanEditModify())
        key = QChar();
}

void TVXInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    KeyDown(key, shift);
    if (key == 0) {
        // The character of a key the grid took (Tab, Esc) is still offered to the grid.
        const QString t = event->text();
        if (!t.isEmpty() && (t.at(0) == u'\t' || t.at(0) == QChar(0x1B))) {
            QChar ch = t.at(0);
            m_grid->KeyPress(ch);
        }
        event->accept();
        return;
    }
    handleChar(event);
}

void TVXInplaceEdit::PostChar(QKeyEvent* event)
{
    handleChar(event);
}

void TVXInplaceEdit::handleChar(QKeyEvent* event)
{
    const QString t = event->text();
    if (!t.isEmpty() && !CommandModifiers(event->modifiers())) {
        QChar ch = t.at(0);
        KeyPress(ch);
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
         || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        && !m_grid->CanEditModify()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TVXInplaceEdit::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    m_grid->KeyUp(key, event->modifiers());
    QLineEdit::keyReleaseEvent(event);
}

void TVXInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton
        && event->timestamp() - m_grid->LastLeftClickTime() < ulong(QApplication::doubleClickInterval())) {
        m_grid->DblClick();
    }
    QLineEdit::mousePressEvent(event);
}

void TVXInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_grid->DblClick();
    QLineEdit::mouseDoubleClickEvent(event);
}

void TVXInplaceEdit::wheelEvent(QWheelEvent* event)
{
    m_grid->wheelEvent(event);
}

void TVXInplaceEdit::inputMethodEvent(QInputMethodEvent* event)
{
    QString commit = event->commitString();
    commit.remove(u'+');
    if (!commit.isEmpty() && !m_grid->CanEditModify())
        commit.clear();
    if (commit == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent copy(event->preeditString(), event->attributes());
    copy.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&copy);
}

void TVXInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    if (now == m_grid || (now && m_grid->isAncestorOf(now)))
        return;
    m_grid->exitControl();
}

void TVXInplaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // Changing actions go through the grid's permission.
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        std::function<void()> run;
        if (name == QLatin1String("edit-paste"))
            run = [this] { PasteText(); };
        else if (name == QLatin1String("edit-cut"))
            run = [this] { CutText(); };
        else if (name == QLatin1String("edit-delete"))
            run = [this] { ClearText(); };
        else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo"))
            a->setEnabled(false);
        if (run) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, run);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TVXInplaceEdit::PasteText()
{
    if (m_grid->CanEditModify())
        paste();
}

void TVXInplaceEdit::CutText()
{
    if (m_grid->CanEditModify())
        cut();
}

void TVXInplaceEdit::ClearText()
{
    if (m_grid->CanEditModify())
        del();
}

bool TVXInplaceEdit::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_grid->HasOption(goTabs)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QLineEdit::event(event);
}

// ---- TVXCustomGrid: creation ----------------------------------------------------------------

TVXCustomGrid::TVXCustomGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_color(clWindow)
    , m_fixedColor(clBtnFace)
    , m_lineColor(clBlack)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation o = bar == horizontalScrollBar() ? Qt::Horizontal : Qt::Vertical;
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, o](int action) {
            if (TabStop() && isVisible() && isEnabled() && !IsActiveControl())
                setFocus(Qt::OtherFocusReason);
            ScrollBarAction(o, action, bar->sliderPosition());
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, o] {
            ScrollBarAction(o, kThumbReleased, bar->sliderPosition());
        });
    }
    m_scrollTimer.setInterval(kScrollTimerMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { ScrollTimerTick(); });
    initializeGrid();
    resize(m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight);
}

TVXCustomGrid::~TVXCustomGrid()
{
    delete m_inplaceEdit;
    m_inplaceEdit = nullptr;
}

void TVXCustomGrid::initializeGrid()
{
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

// ---- Geometry -------------------------------------------------------------------------------

void TVXCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const
{
    auto& h = info.Horz;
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
    if (c.X < 0 || c.Y < 0)
        return {-1, -1};
    return c;
}

int TVXCustomGrid::VisibleColCount() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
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
    return w && (w == this || isAncestorOf(w));
}

// ---- Properties -----------------------------------------------------------------------------

void TVXCustomGrid::checkIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EInvalidGridOperation(GridErrors::IndexOutOfRange);
}

void TVXCustomGrid::SetColCount(int value)
{
    if (value < 1)
        value = 1;
    if (value == m_colCount)
        return;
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
    if (m_tabStops.empty() || index < 0 || index >= m_colCount)
        return true;
    return m_tabStops[size_t(index)];
}

void TVXCustomGrid::SetTabStops(int index, bool value)
{
    if (m_tabStops.empty())
        m_tabStops.assign(size_t(m_colCount), true);
    checkIndex(index, m_colCount);
    m_tabStops[size_t(index)] = value;
}

void TVXCustomGrid::SetGridLineWidth(int value)
{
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
    if (value & goRowSelect)
        value &= TSWGridOptions(~goAlwaysShowEditor);
    if (value == m_options)
        return;
    const TSWGridOptions old = m_options;
    m_options = value;
    setAttribute(Qt::WA_InputMethodEnabled, (value & goEditing) != 0);
    if ((old & goEditing) && !(value & goEditing))
        HideEditor();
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
    setFrameStyle(value == TGridBorderStyle::Single ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    UpdateScrollRange();
}

void TVXCustomGrid::SetScrollBars(TGridScrollBars value)
{
    m_scrollBars = value;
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
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y),
            std::max(m_current.X, m_anchor.X), std::max(m_current.Y, m_anchor.Y)};
}

void TVXCustomGrid::SetSelection(const TGridRect& value)
{
    const TGridRect old = Selection();
    m_anchor = {value.Left, value.Top};
    m_current = {value.Right, value.Bottom};
    SelectionMoved(old);
}

// ---- Size changes ---------------------------------------------------------------------------

void TVXCustomGrid::ChangeSize(int newColCount, int newRowCount)
{
    const int oldCols = m_colCount;
    const int oldRows = m_rowCount;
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
        if (m_colCount != 1)
            m_colOffset = 0;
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
    if (from < to && i > from && i <= to)
        return i - 1;
    if (from > to && i >= to && i < from)
        return i + 1;
    return i;
}

template <typename V>
void Rotate(V& v, int from, int to)
{
    if (v.empty())
        return;
    auto value = v[size_t(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, value);
}
} // namespace

void TVXCustomGrid::shiftPositions(int TGridCoord::*axis, int fromIndex, int toIndex)
{
    m_current.*axis = Shifted(m_current.*axis, fromIndex, toIndex);
    m_anchor.*axis = Shifted(m_anchor.*axis, fromIndex, toIndex);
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
    if (moveAnchor || !HasOption(goRangeSelect))
        m_anchor = m_current;
    if (HasOption(goRowSelect)) {
        m_current.X = m_fixedCols;
        m_anchor.X = m_colCount - 1;
    }
    if (show)
        ClampInView(m_current);
    SelectionMoved(oldSel);
}

void TVXCustomGrid::MoveAnchor(const TGridCoord& newAnchor)
{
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
    if (!isVisible() && viewport()->width() <= 0)
        return;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const TGridCoord maxTopLeft = CalcMaxTopLeft(coord, di);
    TGridCoord tl = m_topLeft;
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
    const long long pos = (long long)(topLeft - fixedCount) * kScrollRange / (maxTopLeft - fixedCount);
    return int(std::clamp<long long>(pos, 0, kScrollRange));
}

void TVXCustomGrid::setScrollBarValues(QScrollBar* bar, int min, int max, int value)
{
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
    ++m_scrollRangeDepth;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    // A grown window shows the end of the grid without blank space.
    TGridCoord tl = m_topLeft;
    if (m_colCount > 1 && tl.X > maxTopLeft.X)
        tl.X = maxTopLeft.X;
    if (tl.Y > maxTopLeft.Y)
        tl.Y = maxTopLeft.Y;
    if (!(tl == m_topLeft)) {
        m_topLeft = tl;
        viewport()->update();
        TopLeftChanged();
    }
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
        case QAbstractSlider::SliderToMaximum: offset = INT_MAX / 2; break;
        default:
            if (thumb)
                offset = position;
            break;
        }
        moveColOffset(offset);
        m_settingBars = true;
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
    const int page = std::max(1, axis.LastFullVisibleCell - first + 1);
    int next = first;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ++next;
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
        next = fixed + int((long long)position * (maxFirst - fixed) / kScrollRange);
        break;
    }
    next = std::clamp(next, fixed, std::max(fixed, maxFirst));
    if (horz)
        MoveTopLeft(next, m_topLeft.Y);
    else
        MoveTopLeft(m_topLeft.X, next);
    m_settingBars = true;
    bar->setSliderPosition(scrollBarPos(next, fixed, maxFirst));
    m_settingBars = false;
}

void TVXCustomGrid::scrollContentsBy(int, int)
{
    // Scrolling is done by moving the top-left cell; see ScrollBarAction.
}

// ---- In-place editor ------------------------------------------------------------------------

TVXInplaceEdit* TVXCustomGrid::CreateEditor()
{
    return new TVXInplaceEdit(this);
}

bool TVXCustomGrid::CanEditShow()
{
    return (m_options & (goRowSelect | goEditing)) == goEditing && m_editorMode
           && (HasOption(goAlwaysShowEditor) || IsActiveControl());
}

bool TVXCustomGrid::IsEditorShowing() const
{
    return m_inplaceEdit && m_inplaceEdit->isVisible();
}

void TVXCustomGrid::ShowEditor()
{
    m_editorMode = true;
    UpdateEdit();
}

void TVXCustomGrid::HideEditor()
{
    m_editorMode = false;
    HideEdit();
}

void TVXCustomGrid::InvalidateEditor()
{
    m_inplaceCoord = {-1, -1};
    UpdateEdit();
}

void TVXCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    auto load = [this] {
        m_inplaceCoord = m_current;
        m_inplaceEdit->UpdateContents();
    };
    if (!m_inplaceEdit) {
        m_inplaceEdit = CreateEditor();
        m_inplaceEdit->setParent(viewport());
        m_inplaceEdit->setFont(font());
        m_inplaceEdit->hide();
        load();
    } else if (!(m_inplaceCoord == m_current)) {
        HideEdit();
        load();
    }
    if (CanEditShow())
        m_inplaceEdit->UpdateLoc(CellRect(m_current.X, m_current.Y));
}

void TVXCustomGrid::HideEdit()
{
    if (!m_inplaceEdit)
        return;
    const TGridCoord cell = m_inplaceCoord;
    if (cell.X >= 0) {
        const QString text = m_inplaceEdit->text();
        m_inplaceCoord = {-1, -1};
        SetEditText(cell.X, cell.Y, text);
    }
    m_inplaceEdit->HideWindow();
}

void TVXCustomGrid::exitControl()
{
    InvalidateRect(Selection());
    if (HasOption(goAlwaysShowEditor))
        HideEdit();
    else
        HideEditor();
}

bool TVXCustomGrid::CanEditAcceptKey(QChar)
{
    return true;
}

bool TVXCustomGrid::CanGridAcceptKey(int, Qt::KeyboardModifiers)
{
    return true;
}

bool TVXCustomGrid::CanEditModify()
{
    return m_canEditModify;
}

QString TVXCustomGrid::GetEditText(int, int)
{
    return {};
}

void TVXCustomGrid::SetEditText(int, int, const QString&)
{
}

QString TVXCustomGrid::GetEditMask(int, int)
{
    return {};
}

int TVXCustomGrid::GetEditLimit()
{
    return 0;
}

// ---- Hooks ----------------------------------------------------------------------------------

void TVXCustomGrid::DrawCell(QPainter&, int, int, const QRect&, TSWGridDrawState)
{
}

bool TVXCustomGrid::SelectCell(int, int)
{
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
    if (OnDrawFooter)
        OnDrawFooter(this, col, row, rect, state);
}

void TVXCustomGrid::SizeChanged(int, int)
{
}

void TVXCustomGrid::TopLeftChanged()
{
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
    UpdateScrollRange();
    UpdateEdit();
}

void TVXCustomGrid::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

bool TVXCustomGrid::BeginColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::BeginRowDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::CheckColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::CheckRowDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::EndColumnDrag(int&, int&, const QPoint&) { return true; }
bool TVXCustomGrid::EndRowDrag(int&, int&, const QPoint&) { return true; }

void TVXCustomGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

void TVXCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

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
    auto vertical = [&] {
        if (lwX <= 0)
            return;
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
            if (m_defaultDrawing) {
                p.setFont(font());
                const bool selected = state & gdSelected;
                if (selected && (!focused || HasOption(goDrawFocusSelected) || HasOption(goRowSelect))) {
                    p.setBrush(clInfoBk);
                    p.setPen(clHighlightText);
                } else {
                    p.setBrush(areaColor);
                    p.setPen(fontColor);
                }
                p.fillRect(cell, p.brush());
            }
            DrawCell(p, col, row, cell, state);
            if (m_defaultDrawing && focused && !HasOption(goRowSelect)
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
    const int fixedX = std::min(h.FixedBoundary, h.GridExtent);
    const int fixedY = std::min(v.FixedBoundary, v.GridExtent);
    const QRect corner(0, 0, fixedX, fixedY);
    const QRect topBand(fixedX, 0, h.GridBoundary - fixedX, fixedY);
    const QRect leftBand(0, fixedY, fixedX, v.GridBoundary - fixedY);
    const QRect data(fixedX, fixedY, h.GridBoundary - fixedX, v.GridBoundary - fixedY);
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
        const QRect box = BoxRect(std::max(sel.Left, m_fixedCols), std::max(sel.Top, m_fixedRows), sel.Right, sel.Bottom)
                          & data;
        if (!box.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            drawFocusRect(p, box);
        }
    }

    // The client area beyond the last column and below the last row.
    const QRect all = viewport()->rect();
    if (h.GridBoundary < all.width())
        p.fillRect(QRect(h.GridBoundary, 0, all.width() - h.GridBoundary, all.height()), m_color);
    if (v.GridBoundary < all.height())
        p.fillRect(QRect(0, v.GridBoundary, h.GridBoundary, all.height() - v.GridBoundary), m_color);

    drawDragLine(p, di);
}

void TVXCustomGrid::drawDragLine(QPainter& p, const TGridDrawInfo& di)
{
    if (m_gridState == TGridState::Normal || m_gridState == TGridState::Selecting)
        return;
    p.save();
    p.setPen(QPen(clBlack, 1, Qt::DotLine));
    const QRect line = dragLineRect(di);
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
    if (!r.isEmpty())
        viewport()->update(r.adjusted(-1, -1, 1, 1));
}

// ---- Keyboard -------------------------------------------------------------------------------

void TVXCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    if (!CanGridAcceptKey(key, shift)) {
        key = 0;
        return;
    }
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const int pageRows = std::max(1, di.Vert.LastFullVisibleCell - m_topLeft.Y + 1);
    const int pageCols = std::max(1, di.Horz.LastFullVisibleCell - m_topLeft.X + 1);
    const bool ctrl = shift & Qt::ControlModifier;
    const bool rowSelect = HasOption(goRowSelect);
    TGridCoord tl = m_topLeft;
    TGridCoord cur = m_current;
    bool handled = true;
    bool tab = false;

    if (ctrl) {
        switch (key) {
        case Qt::Key_Up: --tl.Y; break;
        case Qt::Key_Down: ++tl.Y; break;
        case Qt::Key_Left:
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
    if (key == Qt::Key_Tab && !(shift & Qt::AltModifier)) {
        handled = true;
        tab = true;
        const bool back = shift & Qt::ShiftModifier;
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
    key = 0;

    const TGridCoord maxTopLeft = CalcMaxTopLeft({m_colCount - 1, m_rowCount - 1}, di);
    tl.X = std::clamp(tl.X, m_fixedCols, std::max(m_fixedCols, maxTopLeft.X));
    tl.Y = std::clamp(tl.Y, m_fixedRows, std::max(m_fixedRows, maxTopLeft.Y));
    if (!(tl == m_topLeft))
        MoveTopLeft(tl.X, tl.Y);
    cur.X = std::clamp(cur.X, m_fixedCols, m_colCount - 1);
    cur.Y = std::clamp(cur.Y, m_fixedRows, m_rowCount - 1);
    if (!(cur == m_current)) {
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
    ShowEditor();
    if (IsEditorShowing())
        m_inplaceEdit->PostChar(event);
}

void TVXCustomGrid::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // Tab belongs to the window's focus chain unless the grid moves between cells with it.
    if (key == Qt::Key_Tab && !(HasOption(goTabs) && !HasOption(goRowSelect))) {
        event->ignore();
        return;
    }
    KeyDown(key, shift);
    bool handled = key == 0;
    const QString text = event->text();
    if (!text.isEmpty() && !CommandModifiers(event->modifiers())) {
        QChar ch = text.at(0);
        if (HasOption(goEditing) && IsCharKey(ch) && ch != u'+') {
            showEditorChar(event);
            handled = true;
        } else {
            KeyPress(ch);
            if (ch.isNull())
                handled = true;
        }
    }
    if (handled)
        event->accept();
    else
        event->ignore();
}

void TVXCustomGrid::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyUp(key, event->modifiers());
    event->ignore();
}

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
    if (commit.isEmpty() || !HasOption(goEditing) || HasOption(goRowSelect)) {
        event->accept();
        return;
    }
    // Text composed in the input method opens the editor with that text.
    ShowEditor();
    if (IsEditorShowing()) {
        QInputMethodEvent forward;
        forward.setCommitString(commit);
        QCoreApplication::sendEvent(m_inplaceEdit, &forward);
    }
    event->accept();
}

QVariant TVXCustomGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        const QRect r = CellRect(m_current.X, m_current.Y);
        if (!r.isEmpty())
            return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
    }
    if (query == Qt::ImEnabled)
        return HasOption(goEditing) && !HasOption(goRowSelect);
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- Mouse ----------------------------------------------------------------------------------

void TVXCustomGrid::CalcSizingState(const QPoint& pt, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                    const TGridDrawInfo& info)
{
    auto hitLine = [&](const TGridAxisDrawInfo& a, int pos) {
        const int lw = a.EffectiveLineWidth;
        const int band = std::max(kSizingBand, lw);
        const int before = (band - lw) / 2;
        const int after = band - lw - before;
        int start = a.FixedBoundary - a.Offset;
        for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
            const int e = a.Extent(i);
            if (e <= 0)
                continue;
            const int line = start + e;
            if (line - before > a.GridExtent)
                break;
            if (pos >= line - before && pos < line + lw + after) {
                index = i;
                sizingPos = line;
                sizingOfs = line - pos;
                return true;
            }
            start = line + lw;
        }
        return false;
    };
    state = TGridState::Normal;
    index = -1;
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
    if (focusPolicy() != Qt::NoFocus && !IsActiveControl()) {
        setFocus(Qt::MouseFocusReason);
        if (!IsActiveControl())
            return;
    }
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
    if (state != TGridState::Normal) {
        m_gridState = state;
        m_sizingIndex = index;
        m_sizingPos = pos;
        m_sizingOfs = ofs;
        invalidateDragLine();
        return;
    }
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (cell.X < 0)
        return;
    if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows) {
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
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows && !(cell == m_anchor))
            MoveAnchor(cell);
        break;
    }
    case TGridState::ColSizing:
    case TGridState::RowSizing:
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
        TGridDrawInfo now;
        CalcDrawInfo(now);
        target = std::max(fixed, (cols ? now.Horz : now.Vert).LastFullVisibleCell);
    } else {
        target = a.CellAt(pos);
    }
    if (target < fixed || target == m_movePos)
        return;
    int origin = m_moveIndex;
    int dest = target;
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
        m_gridState = TGridState::Normal;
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
    m_gridState = TGridState::Normal;
    UpdateEdit();
}

void TVXCustomGrid::ScrollTimerTick()
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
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
        m_scrollTimer.stop();
    }
}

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
    DoMouseWheel(event->angleDelta().y(), event->modifiers());
    event->accept();
}

// ---- Focus, size and other events -----------------------------------------------------------

void TVXCustomGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_focusFromEditor)
        return;
    InvalidateRect(Selection());
    UpdateEdit();
}

void TVXCustomGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    if (m_inplaceEdit && now == m_inplaceEdit)
        return;
    if (m_gridState != TGridState::Normal)
        CancelMode();
    InvalidateRect(Selection());
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        HideEdit();
        return;
    }
    exitControl();
}

void TVXCustomGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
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
    CancelMode();
    QAbstractScrollArea::hideEvent(event);
}

void TVXCustomGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        if (m_inplaceEdit)
            m_inplaceEdit->setFont(font());
        UpdateScrollRange();
    }
}

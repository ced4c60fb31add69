/*
 * Provides the data-aware grid's in-place cell editor, which for each column picks a plain edit,
 * an ellipsis button, a pick list or a lookup list, and drives a frameless popup list that it
 * fills on drop-down and reads back on close-up. TDataCellEdit reaches the grid only through its
 * host interface (column, field, data link, stored-value and hint callbacks), and
 * TVXDBGridInplaceEdit adds the grid's own key rules on top. Boolean cells are painted as a check
 * box and toggled by click, Space, numpad plus or a lone Ctrl. TFindEdit is a floating search box
 * whose edits make the grid locate the typed text as it grows; ending it with Escape returns to
 * the bookmark taken when it opened. ExportToWord streams a header, the column captions and every
 * record through a document writer, then puts the cursor back.
 */
#include "uVXDBGrid.h"
#include "uVXDBGrid_p.h"

#include "uMsgSeam.h"
#include "uVXBeep.h"
#include "uVXColors.h"
#include "uVXGraphics.h"
#include "uVXGuard.h"
#include "uVXTools.h"
#include "uListColumn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

// The data-aware grid's cell editor with its drop-down lists and button, the candidate pad's
// side of the grid, the find box and the export to Word.

using namespace Qt::StringLiterals;

namespace {

// Type-ahead text in the popup list is capped at 32 characters; later keys are dropped, but the
// search still runs on the kept prefix.
constexpr int kSearchMax = 32;
// A pause longer than 2000 ms between typed characters starts a new search instead of extending
// the old one.
constexpr qint64 kSearchRestartMs = 2000;

// Milliseconds on a monotonic timer started on the first call; only differences between calls are
// used, so where zero lies does not matter.
qint64 SteadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// The keypad flag is required, so the main keyboard's '+' is still typed as text and never opens a
// list or clicks a button.
bool IsNumpadPlus(int key, Qt::KeyboardModifiers shift)
{
    return key == Qt::Key_Plus && (shift & Qt::KeypadModifier);
}

} // namespace

// ---- TPopupListbox --------------------------------------------------------------------------

TPopupListbox::TPopupListbox(QWidget* owner)
    : QListWidget(nullptr)
{
    // With these flags the list can be shown while the editor keeps keyboard focus; keys reach the
    // list only when the editor forwards them.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The clock can be replaced; by default it is the steady millisecond timer above, which
    // TypeChar compares against kSearchRestartMs.
    Clock = SteadyMs;
    // The list lives as long as its editor.
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

// Incremental search: typing "b" then "r" within 2 s searches "br" and selects the first row
// starting with it, ignoring case; after a longer pause "r" is searched alone. A negative
// m_searchTime means nothing has been typed yet. When no row matches, the current row stays where
// it was.
void TPopupListbox::TypeChar(QChar ch)
{
    const qint64 now = Clock();
    if (m_searchTime < 0 || now - m_searchTime > kSearchRestartMs)
        m_searchText.clear();
    m_searchTime = now;
    if (m_searchText.size() < kSearchMax)
        m_searchText.append(ch);
    // Linear scan from the top, so the first match wins even if a later row matches more exactly.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(m_searchText, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            break;
        }
    }
}

// Reparents the list to the owner's top-level window before showing it at a screen position; with
// a null owner it stays parentless.
void TPopupListbox::ShowFor(QWidget* owner, const QPoint& globalPos)
{
    // A window without a parent is blocked by a modal dialog: the mouse would not reach it.
    QWidget* window = owner ? owner->window() : nullptr;
    if (window && parentWidget() != window) {
        // setParent replaces the window flags, so the current ones are read first and passed back
        // to keep the list a frameless, non-focusing tool window.
        const Qt::WindowFlags flags = windowFlags();
        setParent(window, flags);
    }
    move(globalPos);
    show();
}

// Backspace and Escape only reset the search text and do not close the list; closing is the
// editor's job in doDropDownKeys. Printable characters without Ctrl or Alt feed the type-ahead,
// and everything else (arrows, pages) falls through to the normal list navigation.
void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Escape) {
        m_searchText.clear();
        event->accept();
        return;
    }
    const QString t = event->text();
    if (!t.isEmpty() && t.at(0) >= u' ' && t.at(0) != QChar(0x7F)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        TypeChar(t.at(0));
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first so the item under the pointer is already current when the callback
    // reads currentRow.
    QListWidget::mouseReleaseEvent(event);
    if (OnMouseRelease)
        OnMouseRelease(event);
}

// ---- TDataCellEdit -------------------------------------------------------------------

TDataCellEdit::TDataCellEdit(TVXCustomGrid* grid, TDataCellEditHost* host)
    : TVXInplaceEdit(grid)
    , m_host(host)
{
    // The drop-down or ellipsis button is as wide as a scroll bar in the current style.
    m_buttonWidth = qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Tracking lets mouseMoveEvent switch the cursor over the button even when no button is held.
    setMouseTracking(true);
}

// An open list is closed unaccepted before the style changes, because m_activeList is about to be
// swapped. Each list style gets its own list, created on first need and held in a QPointer, so a
// list that has been deleted is simply made again.
void TDataCellEdit::SetEditStyle(TEditStyle style)
{
    if (m_listVisible && style != m_editStyle)
        CloseUp(false);
    m_editStyle = style;
    auto makeList = [this](QPointer<TPopupListbox>& list) {
        if (!list) {
            list = CreateList();
            list->setFont(font());
            list->hide();
            TPopupListbox* made = list;
            // Releasing the left button inside the list accepts the row under it; releasing
            // outside closes the list without a change.
            made->OnMouseRelease = [this, made](QMouseEvent* e) {
                if (e->button() == Qt::LeftButton)
                    CloseUp(made->rect().contains(e->position().toPoint()));
            };
        }
        return list;
    };
    switch (style) {
    case TEditStyle::PickList: m_activeList = makeList(m_pickList); break;
    case TEditStyle::DataList: m_activeList = makeList(m_dataList); break;
    default: m_activeList = nullptr; break;
    }
    // The editor's read-only state follows the column's ReadOnly each time a style is set.
    if (TVXColumn* c = m_host->CellEditColumn())
        setReadOnly(c->ReadOnly());
    updateMargins();
    update();
}

void TDataCellEdit::updateMargins()
{
    // The right margin reserves the button width plus 2 px so text does not run under the button;
    // a simple editor keeps 2 px on both sides.
    setTextMargins(2, 0, m_editStyle == TEditStyle::Simple ? 2 : m_buttonWidth + 2, 0);
}

void TDataCellEdit::UpdateContents()
{
    LoadContents();
}

// The style is chosen in this order: no column or field, or a button style other than cbsAuto,
// gives Ellipsis for cbsEllipsis and Simple otherwise; a lookup field gives DataList only when
// every key field can be modified, the column is not explicitly read-only, the grid is writable
// and the link is active and writable; a non-empty pick list on a writable column gives PickList;
// a reference or data-set field gives Ellipsis; anything else stays Simple.
void TDataCellEdit::LoadContents()
{
    TVXColumn* c = m_host->CellEditColumn();
    TField* f = c ? c->Field() : nullptr;
    TEditStyle style = TEditStyle::Simple;
    if (!c || c->ButtonStyle() != cbsAuto || !f) {
        style = c && c->ButtonStyle() == cbsEllipsis ? TEditStyle::Ellipsis : TEditStyle::Simple;
    } else if (f->IsLookup()) {
        const std::vector<TField*> keys = f->DataSet()->GetFieldList(f->KeyFields());
        // std::all_of is true on an empty range, so the explicit empty check keeps a lookup with
        // no key fields from getting a list.
        const bool keyOk = !keys.empty() && std::all_of(keys.begin(), keys.end(), [](TField* k) { return k->CanModify(); });
        if (keyOk && !(c->IsReadOnlyAssigned() && c->ReadOnly()) && !m_host->CellEditGridReadOnly()
            && m_host->CellEditLink()->Active() && !m_host->CellEditLink()->ReadOnly())
            style = TEditStyle::DataList;
    } else if (c->HasPickList() && !c->PickList().isEmpty() && !c->ReadOnly()) {
        style = TEditStyle::PickList;
    } else if (f->DataType() == ftReference || f->DataType() == ftDataSet) {
        style = TEditStyle::Ellipsis;
    }
    SetEditStyle(style);
    // The base load runs after the style is set, so the margins are already right for the new
    // text.
    TVXInplaceEdit::UpdateContents();
    if (c)
        setFont(c->Font());
    // Off and closed input methods mean the editor takes no composed text.
    const TImeMode ime = c ? c->ImeMode() : m_host->CellEditImeMode();
    setAttribute(Qt::WA_InputMethodEnabled, ime != imDisable && ime != imClose);
    // A Boolean cell shows no text because paintEvent draws a check box instead; the clear is done
    // with signals blocked so it is not taken as an edit.
    if (booleanField(false)) {
        const QSignalBlocker block(this);
        clear();
    }
}

// With modifiable false this only asks whether the cell is Boolean; with true it also needs the
// host to say the field can be changed.
bool TDataCellEdit::booleanField(bool modifiable) const
{
    TField* f = m_host->CellEditField();
    if (!f || f->DataType() != ftBoolean)
        return false;
    return !modifiable || m_host->CellEditCanModify();
}

void TDataCellEdit::toggleBoolean()
{
    TField* f = m_host->CellEditField();
    if (!f)
        return;
    // Null becomes true, and otherwise the value is inverted, so repeated toggles go null, true,
    // false, true.
    f->SetAsBoolean(f->IsNull() ? true : !f->AsBoolean());
    // The value is written; the (empty) editor text has nothing to add.
    m_host->CellEditStored(f->Text());
    const QSignalBlocker block(this);
    clear();
    update();
}

QRect TDataCellEdit::ButtonRect() const
{
    // An empty rect for a simple editor makes OverButton false everywhere.
    if (m_editStyle == TEditStyle::Simple)
        return {};
    // In right-to-left layouts the button sits on the left edge.
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(0, 0, m_buttonWidth, height());
    return QRect(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

bool TDataCellEdit::OverButton(const QPoint& pt) const
{
    return ButtonRect().contains(pt);
}

// The list is rebuilt on every drop-down. For a lookup, each lookup record gives one row showing
// its result field, and m_lookupKeys holds that record's key values at the same index, so CloseUp
// can write keys by row. For a pick list the rows are the column's items. The current row is the
// record whose keys equal the field's own keys, or the pick-list index of the field text; it is -1
// when absent or null.
void TDataCellEdit::DropDown()
{
    if (m_listVisible || !m_activeList)
        return;
    TVXColumn* c = m_host->CellEditColumn();
    TField* f = m_host->CellEditField();
    if (!c || !f)
        return;
    TPopupListbox* list = m_activeList;
    list->clear();
    list->setFont(font());
    QPalette pal = list->palette();
    // Only the base colour is copied, so the list matches the editor's background.
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    const int rows = int(c->DropDownRows());
    int current = -1;
    if (m_editStyle == TEditStyle::DataList) {
        m_lookupKeys.clear();
        TDataSet* lookup = f->LookupDataSet();
        if (lookup && lookup->Active()) {
            TField* result = lookup->FindField(f->LookupResultField());
            const std::vector<TField*> lkeys = lookup->GetFieldList(f->LookupKeyFields());
            const std::vector<TField*> keys = f->DataSet()->GetFieldList(f->KeyFields());
            QVariantList mine;
            for (TField* k : keys)
                mine.append(k->Value());
            for (int r = 0; r < lookup->RowCount(); ++r) {
                list->addItem(result ? lookup->RowValue(r, result).toString() : QString());
                QVariantList key;
                for (TField* k : lkeys)
                    key.append(lookup->RowValue(r, k));
                // One key field stores a plain value; two key fields store a QVariantList of two.
                // CloseUp expects exactly this shape.
                m_lookupKeys.append(key.size() == 1 ? key.first() : QVariant(key));
                // Both sides are lists built in key-field order, so compound keys match only when
                // every part is equal.
                if (current < 0 && key == mine)
                    current = r;
            }
        }
    } else {
        list->addItems(c->PickList());
        if (!f->IsNull())
            current = int(c->PickList().indexOf(f->Text()));
    }
    list->setCurrentRow(current);
    // Row height comes from the first row's size hint, or the font height for an empty list, and
    // is never below 1.
    const int itemHeight = std::max(1, list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height());
    // Visible rows lie between 1 and DropDownRows: 20 items with 8 rows shows 8, 3 items shows 3,
    // and an empty list still shows one blank row.
    const int shown = std::max(1, std::min(int(list->count()), rows));
    int w = width();
    // The list is at least as wide as the editor and widens to the longest item plus 8 px.
    for (int i = 0; i < list->count(); ++i)
        w = std::max(w, list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 8);
    // The extra 4 px leave room for the list's one-pixel frame.
    list->resize(w, shown * itemHeight + 4);
    QPoint at = mapToGlobal(QPoint(0, height()));
    // If the list would run past the bottom of the screen, it opens above the editor instead.
    if (const QScreen* s = screen(); s && at.y() + list->height() > s->geometry().bottom())
        at = mapToGlobal(QPoint(0, -list->height()));
    list->ShowFor(this, at);
    m_listVisible = true;
    update();
}

// The row and its text are read before hiding. Cancelling, or having no row, only hides the list.
// For a lookup, the stored key values are written into the data set's key fields after the link
// enters edit mode; if a key cannot be modified or Edit fails, nothing is written. For a pick
// list, the chosen text goes into the editor and is reported as stored.
void TDataCellEdit::CloseUp(bool accept)
{
    if (!m_listVisible || !m_activeList)
        return;
    TPopupListbox* list = m_activeList;
    const int row = list->currentRow();
    const QString chosen = row >= 0 && list->item(row) ? list->item(row)->text() : QString();
    list->hide();
    m_listVisible = false;
    update();
    if (!accept || row < 0)
        return;
    TField* f = m_host->CellEditField();
    if (!f)
        return;
    if (m_editStyle == TEditStyle::DataList) {
        const std::vector<TField*> keys = f->DataSet()->GetFieldList(f->KeyFields());
        // Rows and keys are filled together in DropDown; the bound check still keeps an
        // out-of-range row from reading past the list.
        const QVariant value = row < m_lookupKeys.size() ? m_lookupKeys.at(row) : QVariant();
        if (keys.empty() || !std::all_of(keys.begin(), keys.end(), [](TField* k) { return k->CanModify(); })
            || !m_host->CellEditLink()->Edit())
            return;
        if (keys.size() == 1) {
            keys.front()->SetValue(value);
        } else {
            const QVariantList values = value.toList();
            // Compound keys take values pairwise; any values beyond the key count are ignored, and
            // so are missing ones.
            for (size_t i = 0; i < keys.size() && int(i) < values.size(); ++i)
                keys[i]->SetValue(values.at(qsizetype(i)));
        }
    } else if (m_host->CellEditCanModify()) {
        setText(chosen);
        m_host->CellEditStored(chosen);
    }
    selectAll();
}

// Returns true when the key was used here. Return or Enter accepts and Escape cancels, but only
// with the list open and without Alt; Down or numpad plus opens a closed list and is consumed even
// when DropDown finds nothing to show.
bool TDataCellEdit::doDropDownKeys(int key, Qt::KeyboardModifiers shift)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && m_listVisible
        && !(shift & Qt::AltModifier)) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    if ((key == Qt::Key_Down || IsNumpadPlus(key, shift)) && !m_listVisible) {
        DropDown();
        return IsNumpadPlus(key, shift) || key == Qt::Key_Down;
    }
    return false;
}

void TDataCellEdit::keyPressEvent(QKeyEvent* event)
{
    // Only a fresh Ctrl press sets the flag; event() clears it when any other key arrives before
    // the release.
    m_ctrlAlone = event->key() == Qt::Key_Control && !event->isAutoRepeat();
    bool done = false;
    RunGuarded([&] {
        // The order matters: drop-down keys first, then every other key goes to an open list, then
        // Enter goes to the grid, and only then does the plain edit get the key.
        if (m_editStyle == TEditStyle::PickList || m_editStyle == TEditStyle::DataList) {
            if (doDropDownKeys(event->key(), event->modifiers())) {
                done = true;
                return;
            }
            if (m_listVisible && m_activeList) {
                // The list never has focus, so a new event with the same key, modifiers and text
                // is delivered to it directly, driving its navigation and type-ahead.
                QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
                QCoreApplication::sendEvent(m_activeList, &copy);
                done = true;
                return;
            }
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (!(event->modifiers() & Qt::AltModifier)) {
                EnterKey(event->key(), event->modifiers());
                done = true;
                return;
            }
        }
        TVXInplaceEdit::keyPressEvent(event);
        done = true;
    });
    // The event is always accepted, even when the guarded code failed, so the key never travels on
    // to the parent.
    event->accept();
    (void)done;
}

// The grid sees the key as a key-down, and then, unless Ctrl is held, as a carriage-return key
// press.
void TDataCellEdit::EnterKey(int key, Qt::KeyboardModifiers shift)
{
    Grid()->KeyDown(key, shift);
    if (!(shift & Qt::ControlModifier)) {
        QChar ch = u'\r';
        Grid()->KeyPress(ch);
    }
}

void TDataCellEdit::keyReleaseEvent(QKeyEvent* event)
{
    RunGuarded([&] {
        // Ctrl pressed and released with no key between toggles a Boolean cell.
        if (event->key() == Qt::Key_Control && m_ctrlAlone && booleanField(true))
            toggleBoolean();
        m_ctrlAlone = false;
        const int k = event->key();
        // Insert, Delete, digits, letters, any keypad key and F1 to F11 count as pad keys.
        const bool padKey = k == Qt::Key_Insert || k == Qt::Key_Delete || (k >= Qt::Key_0 && k <= Qt::Key_9)
                            || (k >= Qt::Key_A && k <= Qt::Key_Z) || (event->modifiers() & Qt::KeypadModifier)
                            || (k >= Qt::Key_F1 && k <= Qt::Key_F11);
        TVXColumn* c = m_host->CellEditColumn();
        // For an IME-controlled column with a candidate pad, the pad is emptied, refilled through
        // the host from the editor's current text, and popped up at the editor.
        if (padKey && c && c->IMEControl() && m_host->CellEditPad()) {
            m_host->CellEditPad()->ClearItems();
            m_host->CellEditTextChanged(text());
            m_host->CellEditPad()->PopupFor(this);
        }
    });
    TVXInplaceEdit::keyReleaseEvent(event);
}

void TDataCellEdit::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // A left press on the button toggles the list. When opening, the mouse is grabbed and tracking
    // starts, so a drag into the list can choose a row before the button is released.
    if (event->button() == Qt::LeftButton && m_editStyle != TEditStyle::Simple && OverButton(pt)) {
        if (m_listVisible) {
            CloseUp(false);
        } else {
            m_tracking = true;
            m_pressed = true;
            grabMouse();
            RunGuarded([&] { DropDown(); });
            update();
        }
        event->accept();
        return;
    }
    // A left click anywhere on a Boolean cell toggles it when it can be modified; the click is
    // consumed either way, so no caret is placed.
    if (event->button() == Qt::LeftButton && booleanField(false)) {
        RunGuarded([&] {
            if (booleanField(true))
                toggleBoolean();
        });
        event->accept();
        return;
    }
    TVXInplaceEdit::mousePressEvent(event);
}

void TDataCellEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // While tracking, the button is drawn pressed only while the pointer is over it. Moving into
    // the open list ends tracking and releases the grab, so the list gets the mouse itself, and
    // the hovered item becomes current.
    if (m_tracking) {
        const bool over = OverButton(pt);
        if (over != m_pressed) {
            m_pressed = over;
            update();
        }
        if (m_listVisible && m_activeList) {
            const QPoint inList = m_activeList->mapFromGlobal(event->globalPosition().toPoint());
            if (m_activeList->rect().contains(inList)) {
                stopTracking();
                if (QListWidgetItem* item = m_activeList->itemAt(inList))
                    m_activeList->setCurrentItem(item);
            }
        }
    }
    setCursor(OverButton(pt) ? Qt::ArrowCursor : Qt::IBeamCursor);
    TVXInplaceEdit::mouseMoveEvent(event);
}

void TDataCellEdit::stopTracking()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_pressed = false;
    releaseMouse();
    update();
}

void TDataCellEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Both flags are captured before stopTracking clears them.
    const bool wasPressed = m_pressed;
    const bool wasTracking = m_tracking;
    stopTracking();
    RunGuarded([&] {
        // The ellipsis action fires only when the release ends a press that is still over the
        // button.
        if (event->button() == Qt::LeftButton && m_editStyle == TEditStyle::Ellipsis && wasPressed)
            m_host->CellEditButton();
        // A release that ends the press which opened the list leaves it open; any later release
        // closes it, accepting only when the pointer is inside the list.
        if (event->button() == Qt::LeftButton && m_listVisible && m_activeList && !wasTracking) {
            const QPoint inList = m_activeList->mapFromGlobal(event->globalPosition().toPoint());
            CloseUp(m_activeList->rect().contains(inList));
        }
    });
    TVXInplaceEdit::mouseReleaseEvent(event);
}

void TDataCellEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks on the button are swallowed so they do not select text in the editor.
    if (OverButton(event->position().toPoint())) {
        event->accept();
        return;
    }
    TVXInplaceEdit::mouseDoubleClickEvent(event);
}

void TDataCellEdit::paintEvent(QPaintEvent* event)
{
    QPalette pal = palette();
    // The background is forced to clInfoBk, and the palette is set only when it differs, so
    // painting does not keep retriggering itself.
    if (pal.color(QPalette::Base) != clInfoBk) {
        pal.setColor(QPalette::Base, clInfoBk);
        setPalette(pal);
    }
    if (booleanField(false)) {
        QPainter p(this);
        p.fillRect(rect(), clInfoBk);
        TField* f = m_host->CellEditField();
        // A centred 13 px box: for a 60 by 21 cell it lands at (23, 4). Two lines draw the tick
        // when the value is true; false and null both leave the box empty.
        const QRect box((width() - 13) / 2, (height() - 13) / 2, 13, 13);
        p.fillRect(box, clWindow);
        p.setPen(clBtnShadow);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (f && !f->IsNull() && f->AsBoolean()) {
            p.setPen(QPen(clBlack, 2));
            p.drawLine(box.left() + 3, box.top() + 6, box.left() + 5, box.top() + 9);
            p.drawLine(box.left() + 5, box.top() + 9, box.left() + 10, box.top() + 3);
        }
        return;
    }
    TVXInplaceEdit::paintEvent(event);
    if (m_editStyle == TEditStyle::Simple)
        return;
    QPainter p(this);
    const QRect b = ButtonRect();
    if (m_editStyle == TEditStyle::Ellipsis) {
        PaintEllipsis(p, b, m_pressed);
    } else {
        DrawButtonCell(p, b, m_pressed);
        // The arrow is greyed when no list exists for this editor.
        const QColor arrow = m_activeList ? clBlack : clGrayText;
        // A pressed button shifts the arrow 1 px down and right.
        const int cx = b.center().x() + (m_pressed ? 1 : 0);
        const int cy = b.center().y() + (m_pressed ? 1 : 0);
        p.setPen(Qt::NoPen);
        p.setBrush(arrow);
        const QPoint tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        p.drawPolygon(tri, 3);
    }
}

void TDataCellEdit::focusInEvent(QFocusEvent* event)
{
    TVXInplaceEdit::focusInEvent(event);
    TVXColumn* c = m_host->CellEditColumn();
    QString hint;
    if (c && c->HasPickList() && !c->PickList().isEmpty())
        hint += u" [↓键]:弹出下拉框 "_s;
    if (c && c->ButtonStyle() == cbsEllipsis)
        hint += u" [+键]: 功能相当于点击右边按钮(如弹出对话框选择等)"_s;
    // The hint is sent even when empty, so a previous column's hint is cleared.
    m_host->CellEditHint(hint);
}

void TDataCellEdit::resizeEvent(QResizeEvent* event)
{
    TVXInplaceEdit::resizeEvent(event);
    updateMargins();
}

// With the list open, committed text searches it. Otherwise each committed character is checked
// with the grid's CanEditAcceptKey. If all of them pass, the original event goes through
// unchanged; if not, a copy with the same preedit, attributes and replacement range but the
// filtered commit string is used.
void TDataCellEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    // Composed text typed into an open list searches it, as typed letters do.
    if (m_listVisible && m_activeList) {
        for (QChar ch : commit)
            m_activeList->TypeChar(ch);
        event->accept();
        return;
    }
    QString kept;
    for (QChar ch : commit)
        if (Grid()->CanEditAcceptKey(ch))
            kept.append(ch);
    if (kept == commit) {
        TVXInplaceEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent copy(event->preeditString(), event->attributes());
    copy.setCommitString(kept, event->replacementStart(), event->replacementLength());
    TVXInplaceEdit::inputMethodEvent(&copy);
}

bool TDataCellEdit::event(QEvent* event)
{
    // Another key with Ctrl is no Ctrl alone; so is one a shortcut of the window takes, which
    // reaches the editor only as the offer to override the shortcut.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() != Qt::Key_Control)
            m_ctrlAlone = false;
    }
    return TVXInplaceEdit::event(event);
}

TPopupListbox* TDataCellEdit::CreateList()
{
    // The editor is the list's owner, so the list is deleted when the editor is destroyed.
    return new TPopupListbox(this);
}

void TDataCellEdit::PaintEllipsis(QPainter& p, const QRect& b, bool pressed)
{
    DrawButtonCell(p, b, pressed);
    TVXColumn* c = m_host->CellEditColumn();
    // The column's own glyph is used when it has one, else the shared button bitmap, centred in
    // the button.
    const QImage glyph = c && !c->Glyph().isNull() ? c->Glyph() : VXResourceBitmap(u"VXBUTTONBMP"_s);
    p.drawImage(b.left() + (b.width() - glyph.width()) / 2, b.top() + (b.height() - glyph.height()) / 2, glyph);
}

// ---- TVXDBGridInplaceEdit -------------------------------------------------------------------

TVXDBGridInplaceEdit::TVXDBGridInplaceEdit(TVXCustomDBGrid* grid)
    : TDataCellEdit(grid, grid)
{
}

TVXCustomDBGrid* TVXDBGridInplaceEdit::dbGrid() const
{
    // The constructor only accepts a TVXCustomDBGrid, which is what makes this cast hold.
    return static_cast<TVXCustomDBGrid*>(Grid());
}

// Setting key to 0 tells the caller the key is used up. Order matters: numpad plus on an ellipsis
// or pick-list cell clicks the button before the Boolean toggle is checked. Left on empty text
// moves to the previous column, Ctrl+Delete goes straight to the grid, and F is offered to the
// grid first, which may take it by zeroing key.
void TVXDBGridInplaceEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    TVXCustomDBGrid* g = dbGrid();
    if ((EditStyle() == TEditStyle::Ellipsis || EditStyle() == TEditStyle::PickList) && IsNumpadPlus(key, shift)) {
        g->EditButtonClick();
        key = 0;
        return;
    }
    if ((key == Qt::Key_Space || IsNumpadPlus(key, shift)) && booleanField(true)) {
        toggleBoolean();
        key = 0;
        return;
    }
    if (key == Qt::Key_Left && text().isEmpty() && g->SelectedIndex() > 0) {
        g->MoveCol(g->SelectedIndex() - 1, -1);
        key = 0;
        return;
    }
    if ((shift & Qt::ControlModifier) && key == Qt::Key_Delete) {
        g->KeyDown(key, shift);
        key = 0;
        return;
    }
    if (key == Qt::Key_F) {
        g->KeyDown(key, shift);
        if (key == 0)
            return;
    }
    TDataCellEdit::KeyDown(key, shift);
}

// An empty code clears the field to null rather than storing an empty string. The editor text is
// set with signals blocked so that no change signal re-enters the grid, and it is set even when
// the field could not be modified.
void vxdbgrid::StoreCandidate(TDataCellEditHost* host, QLineEdit* editor, const QString& code)
{
    TField* f = host->CellEditField();
    if (f && host->CellEditCanModify()) {
        if (code.isEmpty())
            f->Clear();
        else
            f->SetAsString(code);
        host->CellEditStored(f->Text());
    }
    if (editor) {
        const QSignalBlocker block(editor);
        editor->setText(code);
    }
}

// ---- The grid's side of the editor ----------------------------------------------------------

TVXInplaceEdit* TVXCustomDBGrid::CreateEditor()
{
    return new TVXDBGridInplaceEdit(this);
}

void TVXCustomDBGrid::EditButtonClick()
{
    // An assigned handler replaces the built-in picker entirely, and is still not called on a
    // read-only grid.
    if (OnEditButtonClick) {
        if (!m_readOnly)
            OnEditButtonClick(this);
        return;
    }
    // Nested data-set fields do not occur, so a read-only grid has no popup editor to show.
    if (m_readOnly)
        return;
    TField* f = SelectedField();
    // Date/time fields get the date picker flavour of the cell picker.
    vxdbgrid::ShowCellPicker(f, vxdbgrid::IsDateTimeField(f), this);
}

void TVXCustomDBGrid::CandidatePicked(int itemIndex)
{
    PickCandidate(itemIndex, false);
}

void TVXCustomDBGrid::inputMethodEvent(QInputMethodEvent* event)
{
    // Input-method events go through the grid's guard so an exception in the base handler does not
    // leave the event loop.
    guarded([&] { TVXCustomGrid::inputMethodEvent(event); });
}

// ---- Find box -------------------------------------------------------------------------------

TFindEdit::TFindEdit(TVXCustomDBGrid* grid, QWidget* parent)
    : QLineEdit(parent)
    , m_grid(grid)
{
    // The box uses the title font on the info background and stays hidden until ShowFindEdit. Only
    // textEdited triggers a search, so programmatic clears never move the cursor.
    setFont(grid->TitleFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, clInfoBk);
    setPalette(pal);
    hide();
    connect(this, &QLineEdit::textEdited, this, [this] { m_grid->findTextChanged(); });
}

// 1 means Enter, keeping the found record; 2 means Escape, returning to the start in
// closeFindEdit. A focus loss finishes with whatever m_end holds, which is 0 unless a key set it.
void TFindEdit::Finish(int how)
{
    m_end = how;
    m_grid->closeFindEdit();
}

void TFindEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Finish(1);
        return;
    }
    if (key == Qt::Key_Escape) {
        Finish(2);
        return;
    }
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    // Delete and Insert correct the search text; they never reach the grid from here.
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        QLineEdit::keyPressEvent(event);
        return;
    default: break;
    }
    const QString t = event->text();
    // Ctrl without Alt is not a character, but Ctrl+Alt (AltGr) combinations still type.
    const bool isChar = !t.isEmpty() && t.at(0) >= u' ' && t.at(0) != QChar(0x7F)
                        && !((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier));
    if (isChar) {
        TField* f = m_grid->SelectedField();
        // Lookup fields search their shown text, so they are not filtered by the field's valid
        // characters.
        if (f && !f->IsLookup() && !f->IsValidChar(t.at(0))) {
            VXBeep();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Other keys move the grid first (arrows, pages); the box stays open.
    int k = key;
    // The grid may zero k to mark the key as used; if it did not, keys other than Up and Down also
    // reach the line edit. Focus is reclaimed because moving the grid can take it away.
    RunGuarded([&] { m_grid->KeyDown(k, mods); });
    if (isVisible() && k != 0 && key != Qt::Key_Up && key != Qt::Key_Down)
        QLineEdit::keyPressEvent(event);
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

void TFindEdit::inputMethodEvent(QInputMethodEvent* event)
{
    TField* f = m_grid->SelectedField();
    const QString commit = event->commitString();
    // Each rejected character beeps once, and the grid searches again only when something was
    // actually committed.
    if (f && !f->IsLookup() && !commit.isEmpty()) {
        QString kept;
        for (QChar ch : commit) {
            if (f->IsValidChar(ch))
                kept.append(ch);
            else
                VXBeep();
        }
        if (kept != commit) {
            QInputMethodEvent copy(event->preeditString(), event->attributes());
            copy.setCommitString(kept, event->replacementStart(), event->replacementLength());
            QLineEdit::inputMethodEvent(&copy);
            if (!kept.isEmpty())
                m_grid->findTextChanged();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
    if (!commit.isEmpty())
        m_grid->findTextChanged();
}

void TFindEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Popup and window-activation focus changes do not close the box, and neither does focus
    // moving to the grid, which hands it back after each search.
    if (isVisible() && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason
        && QApplication::focusWidget() != this && QApplication::focusWidget() != m_grid)
        Finish(m_end);
}

void TVXCustomDBGrid::ShowFindEdit()
{
    // Beeps and shows nothing when there is no active link or no records to search.
    TDataSet* ds = HostDataSet();
    if (!m_dataLink->Active() || !ds || ds->IsEmpty()) {
        VXBeep();
        return;
    }
    // updateData runs before the bookmark is taken, so the start position reflects the posted
    // edit.
    updateData();
    QWidget* host = parentWidget() ? parentWidget() : this;
    // Created once as a child of the grid's parent, so it can overlap the grid's title area.
    if (!m_findEdit)
        m_findEdit = new TFindEdit(this, host);
    m_findEdit->setFont(m_titleFont);
    // Just below the current column's title (the current cell without titles), so the caption
    // being searched stays in sight.
    const QRect title = m_titleOffset > 0 ? CellRect(Col(), 0) : CellRect(Col(), Row());
    // Height is the font height plus 6; width is at least 20 px, and the top is clamped to 0.
    const int h = QFontMetrics(m_titleFont).height() + 6;
    const QPoint at = viewport()->mapTo(host, QPoint(title.left(), title.bottom() + 1));
    m_findEdit->setGeometry(at.x(), std::max(0, at.y()), std::max(20, title.width()), h);
    m_findStart = ds->GetBookmark();
    m_findEdit->clear();
    m_findEdit->show();
    m_findEdit->raise();
    m_findEdit->setFocus(Qt::OtherFocusReason);
}

// It beeps when the search throws or finds nothing; empty text counts as found, so deleting
// everything is silent.
void TVXCustomDBGrid::findTextChanged()
{
    if (!m_findEdit)
        return;
    bool found = true;
    const QString text = m_findEdit->text();
    const bool ran = RunGuarded([&] { found = LocateText(text); });
    if (!ran || !found)
        VXBeep();
    if (m_findEdit->isVisible())
        m_findEdit->setFocus(Qt::OtherFocusReason);
}

// A plain field is located by a case-insensitive prefix match on its own column. A lookup field
// first finds the first lookup row whose first result field starts with the text, then locates
// that row's key values exactly in the grid's data set.
bool TVXCustomDBGrid::LocateText(const QString& text)
{
    if (text.isEmpty())
        return true;
    TField* f = SelectedField();
    TDataSet* ds = HostDataSet();
    if (!f || !ds)
        return false;
    if (f->IsLookup()) {
        TDataSet* lookup = f->LookupDataSet();
        if (!lookup || !lookup->Active())
            return false;
        const QStringList results = SplitFieldNames(f->LookupResultField());
        if (results.isEmpty())
            return false;
        const int row = lookup->FindRow(results.first(), text, loCaseInsensitive | loPartialKey);
        if (row < 0)
            return false;
        QVariantList keys;
        for (TField* k : lookup->GetFieldList(f->LookupKeyFields()))
            keys.append(lookup->RowValue(row, k));
        const QVariant value = keys.size() == 1 ? keys.first() : QVariant(keys);
        // The whole key found, so a key that merely starts like it is not taken instead.
        return ds->Locate(f->KeyFields(), value, loCaseInsensitive);
    }
    return ds->Locate(f->FieldName(), text, loCaseInsensitive | loPartialKey);
}

void TVXCustomDBGrid::closeFindEdit()
{
    if (!m_findEdit)
        return;
    TDataSet* ds = HostDataSet();
    const int how = m_findEdit->EndFlag();
    RunGuarded([&] {
        // Only Escape returns, and only if the start bookmark is still valid in an active data
        // set.
        if (how == 2 && ds && m_dataLink->Active() && m_findStart != NullBookmark && ds->BookmarkValid(m_findStart))
            ds->GotoBookmark(m_findStart);
    });
    m_findStart = NullBookmark;
    m_findEdit->selectAll();
    m_findEdit->hide();
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
    // Resetting m_end means a later focus loss does not replay this ending.
    m_findEdit->m_end = 0;
}

// ---- Export to Word -------------------------------------------------------------------------

bool TVXCustomDBGrid::ExportToWord(const QString& header, const QString& footer, TVXCustomDBGrid* grid,
                                   const QString& fileName)
{
    // m_wordFile and m_wordDocument live between calls: exporting again to the same file reuses
    // the same document object, and a new file gets a fresh one.
    const TVXTools& tools = VXTools();
    // No writer of Word documents in this program.
    if (!tools.NewWordDocument) {
        MsgBox(u"WORD没有正确安装！"_s, QString(), TMsgIcon::Warning, mbOk, mbOk);
        return false;
    }
    // Paths are compared in absolute form, so "a.rtf" and "./a.rtf" count as the same file.
    if (!fileName.isEmpty() && QFileInfo(fileName).absoluteFilePath() != QFileInfo(m_wordFile).absoluteFilePath()) {
        // Another file: a document of its own.
        m_wordDocument.reset();
        m_wordFile = fileName;
    }
    if (m_wordFile.isEmpty()) {
        TFileRequest request(TFileKind::Export);
        request.caption = u"保存为 Word 文档"_s;
        request.filter = u"Word 文档 (*.rtf *.doc);;所有文件 (*)"_s;
        request.defaultSuffix = u"rtf"_s;
        m_wordFile = MsgSeam().saveFileName(request);
        // The operator cancelled the file dialog: nothing more to do or say.
        if (m_wordFile.isEmpty())
            return false;
    }
    // A null grid exports this grid.
    if (!grid)
        grid = this;
    if (!m_wordDocument)
        m_wordDocument = tools.NewWordDocument();
    TVXDocumentWriter& doc = *m_wordDocument;
    // It reports the failure and returns false, so each call site can simply return its result.
    const auto writeFailed = [&](const QString& cause) {
        // The file could not be written: said as for every other file, with the cause when known.
        MsgBox(u"生成文件:"_s + m_wordFile + u"出错！"_s + (cause.isEmpty() ? QString() : u'\n' + cause), u"错误"_s,
               TMsgIcon::Error, mbOk, mbOk);
        // The next export asks for a file again instead of failing on this one for good.
        m_wordFile.clear();
        return false;
    };
    QString cause;
    if (!doc.Open(m_wordFile, &cause))
        return writeFailed(cause);
    // Each row goes to the file as it is read; a file that fails stops the reading (the writing
    // then fails as a whole, and the old file and the document kept stay as they were).
    bool writing = true;
    if (!header.isEmpty())
        writing = doc.AddParagraph(header);
    QStringList titles;
    std::vector<TVXColumn*> columns;
    // Columns are taken in data-column order, and their captions form the first table row.
    for (int i = 0; i < grid->DataColCount(); ++i) {
        TVXColumn* c = grid->DataColumn(i);
        titles.append(c->Title()->Caption());
        columns.push_back(c);
    }
    // Once writing is false, the && short-circuits and no later write is attempted.
    writing = writing && doc.AddTableRow(titles);
    TDataSet* ds = grid->HostDataSet();
    if (writing && ds && ds->Active()) {
        // Controls are disabled and the grid is switched off during the walk, so moving the cursor
        // neither repaints nor accepts input.
        ds->DisableControls();
        grid->setEnabled(false);
        // The records are walked by the cursor, holding no more than a window of them
        // (TDataSetWalk); the cursor comes back to its record afterwards where the data set
        // still knows it (one that keeps a window finds it by its key), else it stands on the
        // first record, as after the other exports.
        const TBookmark keep = ds->GetBookmark();
        const auto back = [&] {
            if (keep != NullBookmark && ds->BookmarkValid(keep))
                ds->GotoBookmark(keep);
            grid->setEnabled(true);
            ds->EnableControls();
        };
        try {
            TDataSetWalk walk(ds);
            QStringList cells;
            // The loop stops at the first row the document refuses.
            for (ds->First(); writing && !ds->Eof(); ds->Next()) {
                cells.clear();
                // Boolean columns export the same shown text the grid displays; a column without a
                // field gives an empty cell.
                for (TVXColumn* c : columns) {
                    TField* f = c->Field();
                    if (!f)
                        cells.append(QString());
                    else if (f->DataType() == ftBoolean)
                        cells.append(BooleanShownText(f));
                    else
                        cells.append(f->AsString());
                }
                writing = doc.AddTableRow(cells);
            }
        } catch (...) {
            // A failed read writes nothing: the old file and the document kept stay as they were.
            doc.Cancel();
            // Restoring is tried first; if that also throws, the grid and controls are at least
            // re-enabled, and the original exception is rethrown.
            try {
                back();
            } catch (...) {
                grid->setEnabled(true);
                ds->EnableControls();
            }
            throw;
        }
        back();
    }
    // An empty paragraph separates the table from the footer; the footer's own result is not
    // checked, and Commit decides success.
    if (writing)
        writing = doc.AddParagraph(QString());
    if (writing && !footer.isEmpty())
        doc.AddParagraph(footer);
    if (!doc.Commit(&cause))
        return writeFailed(cause);
    // The file is opened only after a successful commit.
    OpenWrittenFile(m_wordFile);
    return true;
}

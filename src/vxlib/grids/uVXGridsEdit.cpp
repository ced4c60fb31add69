/*
 * Provides a line editor that sits over the grid's current cell, loads that cell's text, mask and
 * length limit from the grid's overridable Get* methods, and writes every user change back through
 * SetEditText. Keys pass first through KeyDown, which hands navigation keys to the grid and sets
 * them to 0, then through KeyPress, which filters characters, and only then reach QLineEdit.
 * Typing, paste, cut, delete, the context menu and input-method commits consult CanEditModify,
 * which reflects whether GetEditLimit returned -1. The grid creates the editor on first show,
 * records the cell it holds in m_inplaceCoord, and HideEdit writes the final text back before
 * hiding it.
 */
#include "uVXGrids.h"
#include "uVXGrids_p.h"

#include "uVXBeep.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

// The in-place editor of the cell grid and the grid's side of it: showing, placing and hiding
// the editor and the text it edits.

using vxgrid::CommandModifiers;
using vxgrid::IsTextChar;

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
    // setText and clear in UpdateContents also emit textChanged; m_loading is what keeps those
    // from being written back.
    connect(this, &QLineEdit::textChanged, this, [this] { textWasChanged(); });
}

void TVXInplaceEdit::textWasChanged()
{
    // Skipped while UpdateContents loads a cell, so a half-loaded or cleared text never reaches
    // the grid.
    if (m_loading)
        return;
    const TGridCoord cell = m_grid->EditorCell();
    // A negative column means the editor holds no cell, so there is nowhere to write.
    if (cell.X >= 0)
        m_grid->SetEditText(cell.X, cell.Y, text());
}

void TVXInplaceEdit::UpdateContents()
{
    m_loading = true;
    clear();
    const TGridCoord cell = m_grid->EditorCell();
    const QString mask = m_grid->GetEditMask(cell.X, cell.Y);
    // The mask is applied before the text, so the loaded text is fitted to this cell's mask rather
    // than to the previous cell's.
    setInputMask(mask);
    setText(m_grid->GetEditText(cell.X, cell.Y));
    const int limit = m_grid->GetEditLimit();
    // A limit of -1 marks the cell read-only. Any other value leaves it editable, and a
    // non-positive limit becomes 32767: -1 gives read-only and 32767, 0 gives editable and 32767,
    // 10 gives editable and 10.
    m_grid->m_canEditModify = limit != -1;
    setMaxLength(limit > 0 ? limit : 32767);
    // Selecting everything makes the first typed character replace the whole value.
    selectAll();
    m_loading = false;
}

void TVXInplaceEdit::UpdateLoc(const QRect& rect)
{
    // CellRect returns an empty rect when the cell is out of view, so a scrolled-away cell hides
    // the editor.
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
    // Focus is taken only when the grid itself holds it, so placing the editor never pulls focus
    // from another widget.
    if (window()->focusWidget() == m_grid)
        setFocus(Qt::OtherFocusReason);
}

void TVXInplaceEdit::HideWindow()
{
    if (isHidden())
        return;
    // Focus goes back to the grid before hiding, with m_focusFromEditor raised during the move so
    // the grid's focus handling can tell where it came from.
    if (window()->focusWidget() == this) {
        m_grid->m_focusFromEditor = true;
        m_grid->setFocus(Qt::OtherFocusReason);
        m_grid->m_focusFromEditor = false;
    }
    hide();
    // Repaints the cell area the editor covered.
    m_grid->viewport()->update(geometry());
}

void TVXInplaceEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool always = m_grid->HasOption(goAlwaysShowEditor);
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLen = int(selectedText().length());
    const int len = int(text().length());
    // With text "abc" fully selected (start 0, length 3), atStart and atEnd are both true; with
    // the cursor at 3 and no selection, only atEnd is.
    const bool atStart = selStart == 0 && (selLen == 0 || selLen == len);
    const bool atEnd = selStart + selLen == len && (selLen == 0 || selStart == 0);
    const bool ctrl = shift & Qt::ControlModifier;
    auto toGrid = [&] {
        m_grid->KeyDown(key, shift);
        // Setting the key to 0 marks it as consumed, which keyPressEvent checks.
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
        // Plain Insert goes to the grid; Shift+Insert, the paste shortcut, is dropped when the
        // cell cannot be modified.
        if (shift == Qt::NoModifier)
            toGrid();
        else if (shift == Qt::ShiftModifier && !m_grid->CanEditModify())
            key = 0;
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        // Only with goAlwaysShowEditor can Left/Home leave the cell, and then only with Ctrl or
        // when the cursor is already at the start; otherwise they move within the text.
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
        // The handler may change the key; only a key still equal to F2 moves the cursor to the
        // end. The early return keeps OnKeyDown from being called a second time below.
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
    // Keys the editor keeps also reach the grid's OnKeyDown; keys given to the grid are 0 by now
    // and are not reported twice.
    if (key != 0 && m_grid->OnKeyDown)
        m_grid->OnKeyDown(m_grid, key, shift);
}

void TVXInplaceEdit::KeyPress(QChar& key)
{
    // The grid sees the character first and may null it to swallow it.
    m_grid->KeyPress(key);
    if (key.isNull())
        return;
    if (IsTextChar(key) && !m_grid->CanEditAcceptKey(key)) {
        VXBeep();
        key = QChar();
        return;
    }
    // Tab and Esc were already handled as keys by the grid, so their characters are not typed.
    if (key == u'\t' || key == QChar(0x1B)) {
        key = QChar();
        return;
    }
    if (key == u'\r' || key == u'\n') {
        // Enter toggles: a fully selected non-empty text is deselected; otherwise, including empty
        // text, everything is selected.
        if (!text().isEmpty() && selectedText() == text())
            deselect();
        else
            selectAll();
        key = QChar();
        return;
    }
    // Backspace, the two listed control characters and text characters are dropped when the cell
    // is read-only.
    if ((key == u'\b' || key == QChar(0x16) || key == QChar(0x18) || IsTextChar(key)) && !m_grid->CanEditModify())
        key = QChar();
}

void TVXInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    // Backtab becomes Shift+Tab so KeyDown handles a single Tab case.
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
    // Keys the editor keeps go through the character filter before QLineEdit sees them.
    handleChar(event);
}

// Takes the character path without KeyDown, for an event whose key handling is already done.
void TVXInplaceEdit::PostChar(QKeyEvent* event)
{
    handleChar(event);
}

void TVXInplaceEdit::handleChar(QKeyEvent* event)
{
    const QString t = event->text();
    // Characters typed with command modifiers are shortcuts, so they skip KeyPress.
    if (!t.isEmpty() && !CommandModifiers(event->modifiers())) {
        QChar ch = t.at(0);
        KeyPress(ch);
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    // Editing shortcuts are swallowed on read-only cells.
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
    // Every release is reported to the grid.
    m_grid->KeyUp(key, event->modifiers());
    QLineEdit::keyReleaseEvent(event);
}

void TVXInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    // A left press within the double-click interval after the grid's last left click counts as a
    // double-click, because the two presses landed on different widgets.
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
    // Wheel events go entirely to the grid, so scrolling works while editing.
    m_grid->wheelEvent(event);
}

void TVXInplaceEdit::inputMethodEvent(QInputMethodEvent* event)
{
    QString commit = event->commitString();
    // A '+' is removed from committed input, and all of it is dropped on a read-only cell.
    commit.remove(u'+');
    if (!commit.isEmpty() && !m_grid->CanEditModify())
        commit.clear();
    // When nothing was removed, the original event is passed on unchanged.
    if (commit == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Otherwise a copy keeps the preedit text, attributes and replacement range but carries the
    // filtered commit.
    QInputMethodEvent copy(event->preeditString(), event->attributes());
    copy.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&copy);
}

void TVXInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing focus to a popup or to another window does not end editing.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    // Focus moving to the grid or one of its children is not leaving the control.
    if (now == m_grid || (now && m_grid->isAncestorOf(now)))
        return;
    m_grid->EditorFocusLeft();
}

void TVXInplaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Paste, cut and delete are rewired to the checked methods below, and undo/redo are disabled;
    // the menu is deleted after exec returns.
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
            // The standard handlers are disconnected so the unchecked QLineEdit action does not
            // run as well.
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
    // With goTabs, Tab and Backtab are handled here and reported as handled, so Qt's focus-chain
    // handling of Tab does not run.
    if (event->type() == QEvent::KeyPress && m_grid->HasOption(goTabs)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QLineEdit::event(event);
}

// ---- In-place editor ------------------------------------------------------------------------

TVXInplaceEdit* TVXCustomGrid::CreateEditor()
{
    return new TVXInplaceEdit(this);
}

bool TVXCustomGrid::CanEditShow()
{
    // Needs goEditing without goRowSelect, editor mode on, and either goAlwaysShowEditor or focus
    // inside the grid; goRowSelect|goEditing masks to both flags and fails.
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
    // Clearing the coordinate forces UpdateEdit to reload the current cell even if it has not
    // moved.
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
        // Parented to the viewport so the viewport coordinates from CellRect place it directly.
        m_inplaceEdit->setParent(viewport());
        m_inplaceEdit->setFont(font());
        m_inplaceEdit->hide();
        load();
    } else if (!(m_inplaceCoord == m_current)) {
        // HideEdit writes the old cell's text back before the new cell is loaded.
        HideEdit();
        load();
    }
    // Checked again because HideEdit and the reload call overridable grid methods in between.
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
        // Cleared before SetEditText so a nested HideEdit reached from it finds no cell and writes
        // nothing a second time.
        m_inplaceCoord = {-1, -1};
        SetEditText(cell.X, cell.Y, text);
    }
    m_inplaceEdit->HideWindow();
}

void TVXCustomGrid::EditorFocusLeft()
{
    exitControl();
}

void TVXCustomGrid::exitControl()
{
    InvalidateRect(Selection());
    // With goAlwaysShowEditor, editor mode stays on and only the editor hides; otherwise editor
    // mode ends.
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
    // The default 0 leaves cells editable, with the 32767 cap in UpdateContents.
    return 0;
}

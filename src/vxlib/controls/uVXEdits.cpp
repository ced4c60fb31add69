/*
 * Implements the VX edit family on QLineEdit: character filtering for typed keys and input-method
 * commits, focus colouring, frame painting, and a right-hand button that opens shared pads.
 * TVXCustomEdit routes each key first through the LinkKey hook, then through Enter/Up/Down
 * navigation, then through the character filter. TVXCustomLinkEdit adds the button's painting,
 * mouse clicks and tooltip. TVXEdit picks the glyph from the data type and drives the number, date
 * and candidate pads. Those pads live in function-local QPointers, so a destroyed pad reads as
 * null and is built again on next use.
 */
#include "uVXEdits.h"

#include "uVXColors.h"
#include "uVXDatePad.h"
#include "uVXGraphics.h"
#include "uVXTools.h"
#include "uVxIMEPad.h"
#include "uVxNumPad.h"

#include <QApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

const QString kActionKeyHint = QStringLiteral(" [+键]: 弹出对话框选择 ");

// A single process-wide pad. The QPointer becomes null once the pad is destroyed, so every caller
// tests it and creates a new one when it is missing.
QPointer<TVXNumPad>& SharedNumPad()
{
    static QPointer<TVXNumPad> pad;
    return pad;
}

QPointer<TVXDatePad>& SharedDatePad()
{
    static QPointer<TVXDatePad> pad;
    return pad;
}

QPointer<TVxIMEPad>& SharedImePad()
{
    static QPointer<TVxIMEPad> pad;
    return pad;
}

QImage EditButtonGlyph(const QString& name)
{
    // Each glyph is drawn on an 11x11 transparent image. An unknown name ends the painter and
    // returns a null image, which GetButtonRect treats as no button.
    QImage glyph(11, 11, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(clBlack);
    if (name == u"VXCALBMP") {
        // A calculator: a display and three rows of keys.
        p.drawRect(1, 0, 8, 10);
        p.fillRect(3, 2, 5, 2, clNavy);
        // Key dots two pixels apart starting at (3,5): x = 3, 5, 7 on rows y = 5 and 7.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(3 + col * 2, 5 + row * 2, 1, 1, clBlack);
    } else if (name == u"VXDATEBMP") {
        // A calendar leaf with its red top.
        p.drawRect(0, 1, 10, 9);
        p.fillRect(1, 2, 9, 2, clRed);
        // Dots at x = 2, 4, 6, 8 on rows y = 5 and 7, under the red band.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col)
                p.fillRect(2 + col * 2, 5 + row * 2, 1, 1, clBlack);
    } else if (name == u"VXFINDBMP") {
        // A magnifying glass.
        p.setRenderHint(QPainter::Antialiasing);
        // A 6-pixel lens at the top left, with a 2-pixel handle running diagonally from (6,6) to
        // (10,10).
        p.drawEllipse(QRectF(0.5, 0.5, 6, 6));
        p.setPen(QPen(clBlack, 2));
        p.drawLine(QPointF(6, 6), QPointF(10, 10));
    } else {
        p.end();
        return {};
    }
    return glyph;
}

bool IsCompositionKey(const QKeyEvent* event)
{
    // keyPressEvent swallows these keys while m_composing is set, so a candidate choice or cancel
    // never moves focus or reaches the form.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    default: return false;
    }
}

// ---- TVXEditButton ---------------------------------------------------------------------------

void TVXEditButton::SetGlyph(const QImage& glyph)
{
    m_glyph = glyph;
    // A new glyph can change the button's width, so the text margins are recomputed and the whole
    // edit is repainted.
    Changed();
}

void TVXEditButton::SetVisible(bool visible)
{
    // No change means no relayout or repaint.
    if (visible == m_visible)
        return;
    m_visible = visible;
    Changed();
}

void TVXEditButton::SetDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    // Pressing changes neither size nor glyph, so only the button's own area is repainted.
    m_owner->update(GetButtonRect());
}

void TVXEditButton::Changed()
{
    // Margins first, so the repaint already leaves room for (or reclaims) the button.
    m_owner->SetEditRect();
    m_owner->update();
}

QRect TVXEditButton::GetButtonRect() const
{
    // Callers treat the empty rectangle as "no button": no margin, no paint, no hit.
    if (!m_visible || m_glyph.isNull())
        return {};
    QRect r = m_owner->rect();
    // The button is the glyph's width plus 3. For an 11-pixel glyph and a right edge of 99, left =
    // 99 + 1 - 11 - 3 = 86, which gives a 14-pixel-wide button.
    r.setLeft(r.right() + 1 - m_glyph.width() - 3);
    if (!m_owner->Ctl3D())
        r.adjust(0, 1, 0, -1);
    return r;
}

void TVXEditButton::Paint(QPainter& painter) const
{
    const QRect r = GetButtonRect();
    if (r.isEmpty())
        return;
    DrawButtonCell(painter, r, m_down);
    // The glyph is centred in the button cell, which DrawButtonCell draws pressed or raised.
    QRect at(QPoint(), m_glyph.size());
    at.moveCenter(r.center());
    painter.drawImage(at.topLeft(), m_glyph);
}

// ---- TVXCustomEdit ---------------------------------------------------------------------------

TVXCustomEdit::TVXCustomEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_lineColor(clBlack)
{
    setFont(QFont(QStringLiteral("Times New Roman"), 9));
    // The starting background is saved so that a focus-out before any SetColor restores it.
    m_savedColor = palette().color(QPalette::Base);
}

void TVXCustomEdit::SetFrameStyle(TFrameStyle style)
{
    m_frameStyle = style;
    update();
}

void TVXCustomEdit::SetLineColor(const QColor& color)
{
    m_lineColor = color;
    update();
}

void TVXCustomEdit::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    // QLineEdit draws its own frame only for bsSingle. With bsNone, RedrawFrame draws the chosen
    // sides.
    setFrame(style == bsSingle);
    // The link edit insets the text differently when there is no border, so the margins are
    // recomputed.
    SetEditRect();
    update();
}

void TVXCustomEdit::SetCtl3D(bool on)
{
    m_ctl3D = on;
    SetEditRect();
    update();
}

QColor TVXCustomEdit::Color() const
{
    return palette().color(QPalette::Base);
}

void TVXCustomEdit::ApplyColour(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TVXCustomEdit::SetColor(const QColor& color)
{
    // While focused the palette shows clInfoBk, so the new colour is only stored here;
    // focusOutEvent applies it.
    if (hasFocus()) {
        // clInfoBk is never stored, because restoring it on focus-out would keep the highlight.
        if (color != clInfoBk)
            m_savedColor = color;
        return;
    }
    // Set while unfocused: the colour shows now, and comes back after a visit.
    ApplyColour(color);
    if (color != clInfoBk)
        m_savedColor = color;
}

void TVXCustomEdit::SetImeMode(TImeMode mode)
{
    m_imeMode = mode;
    // The input method is disabled only for imDisable and imClose; every other mode leaves it on.
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable && mode != imClose);
}

bool TVXCustomEdit::IsValidChar(QChar key) const
{
    // CR and Esc characters are never valid, so Enter and Esc can never be typed into the text.
    if (key == QChar(13) || key == QChar(27))
        return false;
    // With ValidChars "0123456789", 'a' and Backspace (8) are refused, while '5' is accepted.
    return m_validChars.isEmpty() || m_validChars.contains(key);
}

bool TVXCustomEdit::IsHighlighted() const
{
    // The edit counts as highlighted while it is enabled and either focused or under the mouse.
    return isEnabled() && (hasFocus() || m_mouseInside);
}

void TVXCustomEdit::SetEditRect()
{
    const QRect client = rect();
    const QRect edit = GetEditRect();
    // Margins are the gaps between the widget and the text rectangle, with no bottom margin. A
    // 100-wide borderless link edit with a 14-pixel button gets margins 2, 3, 14, 0.
    setTextMargins(edit.left() - client.left(), edit.top() - client.top(), client.right() - edit.right(), 0);
}

void TVXCustomEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // A new size moves the button, so the margins follow.
    SetEditRect();
}

namespace {
// The character a key sends, as the platform's edit sees it: the typed text, or the control
// character of Ctrl+letter (Ctrl+V is 0x16); nothing for keys that send none (arrows, Delete).
QChar KeyChar(const QKeyEvent* event)
{
    const int key = event->key();
    // Delete sends no character and so skips the filter; it still edits when ValidChars is set.
    if (key == Qt::Key_Delete)
        return {};
    if (key == Qt::Key_Backspace)
        return QChar(8);
    // Paste is tested before Ctrl+letter, so every platform paste binding, not only Ctrl+V, is
    // filtered as 0x16.
    if (event->matches(QKeySequence::Paste))
        return QChar(0x16);
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(key - Qt::Key_A + 1);
    const QString text = event->text();
    // Keys with empty or multi-character text give a null character and are not filtered.
    return text.size() == 1 ? text.at(0) : QChar();
}
} // namespace

void TVXCustomEdit::keyPressEvent(QKeyEvent* event)
{
    // keyReleaseEvent reads this flag to skip the candidate-pad step for keys handled here.
    m_consumed = false;
    if (m_composing && IsCompositionKey(event)) {
        // Accepted without calling QLineEdit, so the key neither edits the text nor travels up to
        // the form.
        event->accept(); // the input method's, not the form's
        return;
    }
    // LinkKey runs before the filter, so keypad '+' clicks the button even though '+' itself is
    // refused.
    if (LinkKey(event)) {
        m_consumed = true;
        event->accept();
        return;
    }
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // With Ctrl or Alt held, Enter and Down fall through to QLineEdit instead of moving focus.
    if ((enter || key == Qt::Key_Down) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (enter && m_imePadVisible && OnImeCode) {
            QString code;
            // The handler receives the current text; a non-empty code replaces it before focus
            // moves on.
            OnImeCode(this, text(), code);
            if (!code.isEmpty())
                setText(code);
        }
        m_consumed = true;
        focusNextChild();
        event->accept();
        return;
    }
    if (key == Qt::Key_Up && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_consumed = true;
        focusPreviousChild();
        event->accept();
        return;
    }
    const QChar c = KeyChar(event);
    if (!c.isNull() && !Accepts(c)) {
        // Refused Enter and Esc characters stay silent, and so does a '+' refused by the link
        // edit, so neither triggers CharRefused.
        if (c != QChar(13) && c != QChar(27) && !LinkRefuses(c))
            CharRefused(c);
        event->accept();
        if (key == Qt::Key_Escape)
            event->ignore(); // Esc still reaches the form
        return;
    }
    // Accepted characters and keys without a character, such as Delete and Left, are edited
    // normally.
    QLineEdit::keyPressEvent(event);
}

void TVXCustomEdit::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // One step per real key press: no step for handled keys, Enter or auto-repeats.
    if (!m_consumed && !enter && !event->isAutoRepeat())
        ImePadStep();
    m_consumed = false;
}

void TVXCustomEdit::inputMethodEvent(QInputMethodEvent* event)
{
    QString commit;
    // Committed text goes through the same filter as typed keys. In an edit showing its button, a
    // commit of "a+b" becomes "ab".
    for (QChar c : event->commitString()) {
        if (Accepts(c))
            commit += c;
        else if (!LinkRefuses(c))
            CharRefused(c);
    }
    // A composition stays open while preedit text is shown.
    m_composing = !event->preeditString().isEmpty();
    if (commit == event->commitString()) {
        // An unfiltered commit passes the original event, with its replacement range and
        // attributes intact.
        QLineEdit::inputMethodEvent(event);
    } else {
        // A rebuilt event keeps the preedit, attributes and replacement range and carries only the
        // filtered commit.
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
    }
    // Preedit-only updates cause no step; only committed text does.
    if (!event->commitString().isEmpty())
        ImePadStep();
}

void TVXCustomEdit::ImePadStep()
{
    // Nothing happens while the pad is off or the text is empty.
    if (!m_imePadVisible || text().isEmpty())
        return;
    TVxIMEPad* pad = SharedImePad();
    if (OnImeTextChange)
        OnImeTextChange(this, text(), pad);
    if (pad != SharedImePad())
        SharedImePad() = pad;
    if (!SharedImePad())
        SharedImePad() = new TVxIMEPad(this);
    SharedImePad()->AttachTo(this);
    SharedImePad()->SetEditControl(this);
    // The pad opens at the edit's left edge, one edit height down.
    SharedImePad()->Popup(0, height());
}

void TVXCustomEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    SetEditRect();
    // Colour is saved only when it is not already the highlight. That happens when focus returns
    // from a pad, after a focus-out that skipped the restore.
    const QColor current = Color();
    if (current != clInfoBk)
        m_savedColor = current;
    ApplyColour(clInfoBk);
    // Returning from a pad keeps the cursor and selection as they were.
    if (event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void TVXCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return; // a pad of this edit opened: the edit still counts as the one at work
    // A real focus-out restores the colour, drops composition state and destroys the shared
    // candidate pad; ImePadStep recreates it when needed.
    ApplyColour(m_savedColor);
    m_composing = false;
    if (SharedImePad()) {
        delete SharedImePad().data();
        SharedImePad() = nullptr;
    }
}

void TVXCustomEdit::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    // A disabled edit does not record hover.
    if (isEnabled())
        m_mouseInside = true;
}

void TVXCustomEdit::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    m_mouseInside = false;
}

void TVXCustomEdit::paintEvent(QPaintEvent* event)
{
    // The frame lines are painted over the base drawing.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    RedrawFrame(painter);
}

void TVXCustomEdit::RedrawFrame(QPainter& painter)
{
    if (m_borderStyle == bsSingle)
        return;
    const QRect c = rect();
    // Lines run along the last pixel row and column inside the widget.
    const int r = c.right(), b = c.bottom();
    painter.setPen(m_lineColor);
    if (m_frameStyle & fsTop)
        painter.drawLine(c.left(), c.top(), r, c.top());
    if (m_frameStyle & fsBottom)
        painter.drawLine(c.left(), b, r, b);
    if (m_frameStyle & fsLeft)
        painter.drawLine(c.left(), c.top(), c.left(), b);
    if (m_frameStyle & fsRight)
        painter.drawLine(r, c.top(), r, b);
}

// ---- TVXCustomLinkEdit -----------------------------------------------------------------------

TVXCustomLinkEdit::TVXCustomLinkEdit(QWidget* parent)
    : TVXCustomEdit(parent)
    , m_button(this)
{
    // The button stays hidden until SetDataType or an enable change shows it.
    m_button.SetVisible(false);
    m_button.Hint = kActionKeyHint;
    // Mouse tracking lets mouseMoveEvent switch the cursor over the button without a pressed
    // button.
    setMouseTracking(true);
}

QRect TVXCustomLinkEdit::GetEditRect() const
{
    QRect r = rect();
    const QRect button = m_button.GetButtonRect();
    if (isEnabled() && !button.isEmpty())
        r.setRight(r.right() - (button.width() - 1));
    if (BorderStyle() != bsSingle)
        r.adjust(2, 3, -1, 0);
    return r;
}

bool TVXCustomLinkEdit::LinkKey(QKeyEvent* event)
{
    // Only keypad '+' counts, and only while the button is visible. Main-keyboard '+' reaches the
    // filter, where LinkRefuses drops it when a glyph shows.
    if (event->key() == TVXEditButton::HotKey && (event->modifiers() & Qt::KeypadModifier) && m_button.Visible()) {
        ButtonClick();
        return true;
    }
    return false;
}

void TVXCustomLinkEdit::RedrawFrame(QPainter& painter)
{
    TVXCustomEdit::RedrawFrame(painter);
    // The button is painted after the frame so it sits on top of the lines.
    m_button.Paint(painter);
}

void TVXCustomLinkEdit::focusInEvent(QFocusEvent* event)
{
    TVXCustomEdit::focusInEvent(event);
    if (OnHotKeyHint)
        OnHotKeyHint(this, m_button.Visible() && !m_button.Glyph().isNull() ? kActionKeyHint : QString());
}

void TVXCustomLinkEdit::focusOutEvent(QFocusEvent* event)
{
    TVXCustomEdit::focusOutEvent(event);
    // Focus moving to a pad keeps the hint, since the edit is still the one at work.
    if (OnHotKeyHint && event->reason() != Qt::PopupFocusReason)
        OnHotKeyHint(this, QString());
}

void TVXCustomLinkEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_button.GetButtonRect().contains(event->position().toPoint())) {
        // A press on the button only marks it down; the click fires on release.
        m_button.SetDown(true);
        event->accept();
        return;
    }
    TVXCustomEdit::mousePressEvent(event);
}

void TVXCustomLinkEdit::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = m_button.GetButtonRect().contains(event->position().toPoint());
    // The cursor and tooltip are updated only when the pointer crosses the button's edge.
    if (over != m_overButton) {
        m_overButton = over;
        if (over)
            setCursor(m_button.Cursor);
        else
            unsetCursor();
        if (!over)
            QToolTip::hideText();
    }
    TVXCustomEdit::mouseMoveEvent(event);
}

void TVXCustomLinkEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Down is cleared on every release. A click needs both the press and the release on the
    // button, so dragging off cancels it.
    const bool wasDown = m_button.Down();
    m_button.SetDown(false);
    if (event->button() == Qt::LeftButton && wasDown && m_button.GetButtonRect().contains(event->position().toPoint())) {
        ButtonClick();
        event->accept();
        return;
    }
    TVXCustomEdit::mouseReleaseEvent(event);
}

bool TVXCustomLinkEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Tooltips are handled entirely here: the hint shows only over the button, and true stops
        // QLineEdit's own tooltip.
        if (m_button.ShowHint && m_button.GetButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_button.Hint, this, m_button.GetButtonRect());
        else
            QToolTip::hideText();
        return true;
    }
    return TVXCustomEdit::event(e);
}

void TVXCustomLinkEdit::changeEvent(QEvent* event)
{
    TVXCustomEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_button.SetVisible(isEnabled());
}

// ---- TVXEdit ---------------------------------------------------------------------------------

TVXEdit::TVXEdit(QWidget* parent)
    : TVXCustomLinkEdit(parent)
{
}

void TVXEdit::SetDataType(TEditDataType type)
{
    m_dataType = type;
    switch (type) {
    // edtPickList leaves the button as it was.
    case edtText: Button().SetVisible(false); break;
    case edtNumber:
        Button().SetVisible(true);
        Button().SetGlyph(EditButtonGlyph(QStringLiteral("VXCALBMP")));
        break;
    case edtDate:
        Button().SetVisible(true);
        Button().SetGlyph(EditButtonGlyph(QStringLiteral("VXDATEBMP")));
        break;
    case edtFind:
        Button().SetVisible(true);
        Button().SetGlyph(EditButtonGlyph(QStringLiteral("VXFINDBMP")));
        break;
    case edtPickList: break;
    }
}

void TVXEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    TVXCustomLinkEdit::mouseDoubleClickEvent(event);
    // A double-click anywhere in the edit acts as a button click.
    ButtonClick();
}

void TVXEdit::ButtonClick()
{
    // Read-only edits open nothing.
    if (!CanModify())
        return;
    // A set handler replaces the built-in action completely.
    if (OnButtonClick) {
        OnButtonClick(this);
        return;
    }
    switch (m_dataType) {
    case edtNumber: {
        // The text before the pad opened; while it is open the text is the pad's display, and a
        // click that closes the pad brings the saved text back.
        if (!m_popupOpen)
            m_savedText = text();
        // The pad is created on first use, owned by this edit. AttachTo moves it to whichever edit
        // opens it.
        if (!SharedNumPad())
            SharedNumPad() = new TVXNumPad(this);
        TVXNumPad* pad = SharedNumPad();
        pad->AttachTo(this);
        // Callbacks are bound again on every click, so the shared pad always reports to the edit
        // that opened it last.
        pad->OnAccept = [this] { PopupAccept(); };
        pad->OnCancel = [this] { PopupCancel(); };
        pad->OnDisplayChange = [this] { PadValueChanged(); };
        // A click toggles the pad: it opens when hidden, and otherwise closes it as a cancel.
        SetPopupVisible(!pad->isVisible());
        break;
    }
    case edtDate: {
        if (!m_popupOpen)
            m_savedText = text();
        if (!SharedDatePad())
            SharedDatePad() = new TVXDatePad(this);
        TVXDatePad* pad = SharedDatePad();
        pad->AttachTo(this);
        pad->SetCaller(this);
        pad->OnAccept = [this] { PopupAccept(); };
        pad->OnCancel = [this] { PopupCancel(); };
        pad->OnValueChange = [this] { PadValueChanged(); };
        SetPopupVisible(!pad->isVisible());
        break;
    }
    case edtFind: {
        // Both a type and a field are needed before anything is looked up.
        if (InPutType.isEmpty() || InPutField.isEmpty())
            return;
        // This type goes through the IME-input service with "I" prefixed to the field; every other
        // type goes through SelectValue.
        if (InPutType.compare(u"BPYWB", Qt::CaseInsensitive) == 0) {
            if (!VXTools().ShowIMEInput)
                return;
            const QString pick = VXTools().ShowIMEInput(QStringLiteral("I") + InPutField, nullptr, QString());
            // An empty pick leaves the text unchanged.
            if (!pick.isEmpty())
                setText(pick);
        } else {
            if (!VXTools().SelectValue)
                return;
            QString value;
            // A cancelled selection leaves the text as it was.
            if (VXTools().SelectValue(InPutField, InPutType, value))
                setText(value);
        }
        break;
    }
    case edtText:
    case edtPickList: break;
    }
}

void TVXEdit::SetPopupVisible(bool visible)
{
    if (!visible) {
        // Closing counts as a cancel: the saved text comes back, the pad hides and focus returns
        // to the edit.
        PopupCancel();
        if (m_dataType == edtNumber && SharedNumPad())
            SharedNumPad()->HidePad();
        else if (m_dataType == edtDate && SharedDatePad())
            SharedDatePad()->HidePad();
        setFocus();
        return;
    }
    if (m_dataType == edtNumber && SharedNumPad()) {
        // The number pad starts from the edit's current text.
        SharedNumPad()->SetDisplayText(text());
        // The number pad is given x = width - 3, the date pad x = -3, both at y = height.
        SharedNumPad()->PopupAt(width() - 3, height());
    } else if (m_dataType == edtDate && SharedDatePad()) {
        SharedDatePad()->PopupAt(-3, height());
    }
    m_popupOpen = true;
}

void TVXEdit::PopupAccept()
{
    if (m_dataType == edtNumber && SharedNumPad()) {
        // The pad's value is written back as NumberText formats it.
        setText(TVXNumPad::NumberText(SharedNumPad()->GetValue()));
    } else if (m_dataType == edtDate && SharedDatePad()) {
        // The zero date names no day: the text stays.
        const TVXCalendarDate& date = SharedDatePad()->Date();
        if (!date.IsZero())
            setText(date.AsDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The base class clears m_popupOpen.
    TVXCustomLinkEdit::PopupAccept();
}

void TVXEdit::PopupCancel()
{
    // m_savedText holds the text from before the pad opened, so a cancel undoes the pad's live
    // preview.
    setText(m_savedText);
    TVXCustomLinkEdit::PopupCancel();
}

void TVXEdit::PadValueChanged()
{
    // Live preview: the text follows the pad, and a zero date shows the saved text.
    if (m_dataType == edtNumber && SharedNumPad())
        setText(SharedNumPad()->DisplayText());
    else if (m_dataType == edtDate && SharedDatePad())
        setText(SharedDatePad()->Date().IsZero() ? m_savedText : SharedDatePad()->Date().AsString());
}

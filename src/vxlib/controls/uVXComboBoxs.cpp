/*
 * Builds combo boxes that turn clInfoBk while focused and return to a saved colour on leaving.
 * Every key goes through HandleKey, whether it reaches the box itself or its edit part. Flat frame
 * lines are drawn when Ctl3D is off. Events of the edit part arrive through eventFilter and those
 * of the box through its own overrides; m_focused makes Entered and Left run once per visit either
 * way. TVXComboBox adds owner drawing: its delegate calls DrawItem for each list row and
 * paintEvent calls it for the closed box, so both look alike.
 */
#include "uVXComboBoxs.h"

#include "uVXBeep.h"
#include "uVXColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStylePainter>

// Only the ring between the widget rect and that rect shrunk by 2 on each side is filled: for a
// 100×20 box, everything outside the 96×16 rect at (2,2). save/restore keeps the clip from
// limiting the lines drawn afterwards.
void PaintFlatBorder(QWidget* widget, QPainter& painter, bool face)
{
    const QColor band = face ? clBtnFace : clWindow;
    const QRect r = widget->rect();
    QRegion ring(r);
    ring -= QRegion(r.adjusted(2, 2, -2, -2));
    painter.save();
    painter.setClipRegion(ring);
    painter.fillRect(r, band);
    painter.restore();
}

// m_savedColor starts as the palette's Base colour. Here SetStyle runs this class's own version
// even for subclasses, which set their style afterwards. The view's filter lets the keypad '+'
// close an open list.
TVXCustomComboBox::TVXCustomComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_lineColor(clBlack)
{
    m_savedColor = Color();
    SetStyle(csDropDown);
    view()->installEventFilter(this);
}

// The edit part exists only for the editable styles and may be a new object after setEditable, so
// SetStyle and SetImeMode call this again.
void TVXCustomComboBox::WatchEditPart()
{
    if (QLineEdit* edit = lineEdit()) {
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_InputMethodEnabled, m_imeMode != imDisable && m_imeMode != imClose);
    }
}

void TVXCustomComboBox::SetImeMode(TImeMode mode)
{
    m_imeMode = mode;
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable && mode != imClose);
    WatchEditPart();
}

void TVXCustomComboBox::SetStyle(TComboBoxStyle style)
{
    m_style = style;
    const bool editable = style == csDropDown || style == csSimple;
    setEditable(editable);
    if (editable) {
        // Qt would add the typed text as a new item on Enter.
        setInsertPolicy(QComboBox::NoInsert);
        WatchEditPart();
    }
    update();
}

void TVXCustomComboBox::SetFrameStyle(TFrameStyle style)
{
    m_frameStyle = style;
    update();
}

void TVXCustomComboBox::SetLineColor(const QColor& color)
{
    m_lineColor = color;
    update();
}

void TVXCustomComboBox::SetCtl3D(bool on)
{
    m_ctl3D = on;
    setFrame(on);
    update();
}

QColor TVXCustomComboBox::Color() const
{
    return palette().color(QPalette::Base);
}

void TVXCustomComboBox::ApplyColour(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

// clInfoBk is never saved, so the focus colour cannot become the one restored on leaving. While
// the box is focused the new colour is only saved, and Left applies it.
void TVXCustomComboBox::SetColor(const QColor& color)
{
    if (color != clInfoBk)
        m_savedColor = color;
    if (!m_focused)
        ApplyColour(color);
}

void TVXCustomComboBox::showPopup()
{
    m_droppedDown = true;
    QComboBox::showPopup();
}

void TVXCustomComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_droppedDown = false;
}

// Order matters. The keypad '+' toggles the list before any hook sees it, then BeforeKey may
// consume the key. Enter moves to the next control only while the list is closed, and a printable
// character that AcceptChar refuses is swallowed. Returns true when the key was consumed.
bool TVXCustomComboBox::HandleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier)) {
        if (m_droppedDown)
            hidePopup();
        else
            showPopup();
        return true;
    }
    if (BeforeKey(event))
        return true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_droppedDown)
            return false; // Enter picks in the open list
        focusNextChild();
        return true;
    }
    const QString text = event->text();
    // Codes below 32 (backspace, tab) skip the check. A refused '+' is dropped silently; every
    // other refused character beeps.
    if (text.size() == 1 && text.at(0).unicode() >= 32 && !AcceptChar(text.at(0))) {
        if (text.at(0) != u'+')
            VXBeep();
        return true;
    }
    return false;
}

bool TVXCustomComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier)) {
            hidePopup();
            return true;
        }
        return QComboBox::eventFilter(watched, event);
    }
    if (watched == lineEdit() && lineEdit()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // While a composition is open its keys belong to the input method.
            if (m_composing)
                return IsCompositionKey(static_cast<QKeyEvent*>(event));
            if (HandleKey(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        // Characters AcceptChar refuses are cut from the committed text, and the trimmed event is
        // sent to the edit part in place of this one: "a+b" commits "ab". The resent event comes
        // back here with nothing left to cut and passes.
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            m_composing = !im->preeditString().isEmpty();
            QString commit;
            for (QChar c : im->commitString())
                if (AcceptChar(c))
                    commit += c;
            if (commit != im->commitString()) {
                QInputMethodEvent filtered(im->preeditString(), im->attributes());
                filtered.setCommitString(commit, im->replacementStart(), im->replacementLength());
                QApplication::sendEvent(lineEdit(), &filtered);
                return true;
            }
            break;
        }
        // Focus moving to or from the popup is not entering or leaving the control.
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                Entered();
            break;
        case QEvent::FocusOut:
            m_composing = false;
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                Left(static_cast<QFocusEvent*>(event));
            break;
        default: break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TVXCustomComboBox::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// Both the box and its edit part report focus, so m_focused makes a second report of the same
// visit do nothing.
void TVXCustomComboBox::Entered()
{
    if (m_focused)
        return;
    m_focused = true;
    const QColor current = Color();
    if (current != clInfoBk)
        m_savedColor = current;
    ApplyColour(clInfoBk);
}

void TVXCustomComboBox::Left(QFocusEvent*)
{
    if (!m_focused)
        return;
    m_focused = false;
    ApplyColour(m_savedColor);
}

void TVXCustomComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        Entered();
}

// Focus passing from the box into its own edit part is not leaving.
void TVXCustomComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && !(lineEdit() && lineEdit()->hasFocus()))
        Left(event);
}

void TVXCustomComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (m_style == csSimple)
        return;
    QPainter p(this);
    PaintFrameLines(p);
}

// With Ctl3D off, the edge band takes the button face unless the box is white. Then each side
// whose flag is set in FrameStyle gets a line in LineColor along its outermost pixels; right() and
// bottom() are the last column and row.
void TVXCustomComboBox::PaintFrameLines(QPainter& p)
{
    if (m_ctl3D)
        return;
    PaintFlatBorder(this, p, Color() != clWhite);
    const QRect c = rect();
    const int r = c.right(), b = c.bottom();
    p.setPen(m_lineColor);
    if (m_frameStyle & fsTop)
        p.drawLine(0, 0, r, 0);
    if (m_frameStyle & fsBottom)
        p.drawLine(0, b, r, b);
    if (m_frameStyle & fsLeft)
        p.drawLine(0, 0, 0, b);
    if (m_frameStyle & fsRight)
        p.drawLine(r, 0, r, b);
}

// ---- owner-drawn combo -----------------------------------------------------------------------

TVXComboItemDelegate::TVXComboItemDelegate(TVXComboBox* combo)
    : QStyledItemDelegate(combo)
    , m_combo(combo)
{
}

void TVXComboItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_combo->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
}

TVXComboBox::TVXComboBox(QWidget* parent)
    : TVXCustomComboBox(parent)
{
    SetStyle(csOwnerDrawFixed);
}

// The type check keeps an existing owner-draw delegate and replaces it with a plain one only when
// leaving the owner-draw styles; both delegates are created with the combo as parent.
void TVXComboBox::SetStyle(TComboBoxStyle style)
{
    TVXCustomComboBox::SetStyle(style);
    const bool ownerDraw = style == csOwnerDrawFixed || style == csOwnerDrawVariable;
    if (ownerDraw && !dynamic_cast<TVXComboItemDelegate*>(itemDelegate()))
        setItemDelegate(new TVXComboItemDelegate(this));
    else if (!ownerDraw && dynamic_cast<TVXComboItemDelegate*>(itemDelegate()))
        setItemDelegate(new QStyledItemDelegate(this));
}

void TVXComboBox::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    update();
}

// Items without an entry get "0", so every item defaults to the first image: ImageIndex(3) on an
// empty list adds four entries and returns 0.
int TVXComboBox::ImageIndex(int item)
{
    while (m_imageIndexes.size() <= item)
        m_imageIndexes << QStringLiteral("0");
    return m_imageIndexes.at(item).toInt();
}

void TVXComboBox::SetImageIndex(int item, int image)
{
    ImageIndex(item);
    m_imageIndexes[item] = QString::number(image);
    update();
}

// An image is drawn at the left, centred vertically, and the text starts 6 pixels after it: a
// 16×16 image in a 20-high rect at top 0 goes at y 2, with the text at left+22. An image index
// outside the list draws text only, at left+6; index -1 draws empty text.
void TVXComboBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    painter.save();
    painter.fillRect(rect, selected ? clHighlight : Color());
    int x = rect.left() + 6;
    if (!m_images.isEmpty() && index >= 0) {
        const int i = ImageIndex(index);
        if (i >= 0 && i < m_images.size()) {
            const QPixmap& image = m_images.at(i);
            painter.drawPixmap(rect.left(), rect.top() + (rect.height() - image.height()) / 2, image);
            x = rect.left() + image.width() + 6;
        }
    }
    painter.setPen(selected ? clHighlightText : palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     index >= 0 ? itemText(index) : QString());
    painter.restore();
}

void TVXComboBox::paintEvent(QPaintEvent* event)
{
    if (Style() != csOwnerDrawFixed && Style() != csOwnerDrawVariable) {
        TVXCustomComboBox::paintEvent(event);
        return;
    }
    // The closed box shows its item the way the list draws it.
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the frame and arrow. DrawItem then paints
    // the current item in the edit field's rect, and the frame lines go on top.
    option.currentText.clear();
    option.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(p, currentIndex(), field, false);
    PaintFrameLines(p);
}

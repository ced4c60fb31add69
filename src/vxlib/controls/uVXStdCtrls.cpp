/*
 * Gives the VX controls their library behaviour: Enter and the arrow keys move the focus, the
 * action key toggles, and bevels, embossed glyphs and check-list rows are painted by hand. The
 * check box, label, custom button and panel pass their caption through CaptionHook, which runs
 * ConvertText only when the display-language value they saw last has changed to 2; the bit button
 * converts once, on its first show. The check-list box keeps each item's check state and disabled
 * flag as item data under two private roles, which its delegate reads when painting. The custom
 * button carries hot, pressed and pressed-part state from one mouse event to the next. The panel
 * derives its contents margins from its bevels, border and splitter, and tiles a picture taken
 * from itself or an ancestor panel.
 */
#include "uVXStdCtrls.h"

#include "uBase.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {
// The caption conversion: when the display-language value changed since the control last
// looked and now is 2, `convert` runs.
template <class F>
void CaptionHook(int& lastSeen, F convert)
{
    const int now = DisplayLanguage();
    // Returning on an unchanged value keeps a caption that was already converted from being
    // converted again on later shows while the value stays 2.
    if (now == lastSeen)
        return;
    // The new value is stored before the test, so a change to any other value is recorded too:
    // seen 0, then 2 converts, 2 again does nothing, 1 records only, and 2 once more converts
    // again.
    lastSeen = now;
    if (now == 2)
        convert();
}

// The keypad's '+' or a Ctrl key: the library's action key.
bool IsActionKey(const QKeyEvent* event)
{
    // Only the keypad's '+' counts, because the keypad modifier is required; a press of the Ctrl
    // key on its own also counts.
    return (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier))
        || event->key() == Qt::Key_Control;
}

// Top and left edges take one colour and bottom and right the other; raised puts the highlight at
// top-left and sunken swaps the two colours.
void DrawBevel(QPainter& p, const QRect& r, bool sunken)
{
    const QColor top = sunken ? clBtnShadow : clBtnHighlight;
    const QColor bottom = sunken ? clBtnHighlight : clBtnShadow;
    p.setPen(top);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottom);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The glyph's outline: pixels that are neither its top-left colour, white nor silver.
QBitmap GlyphMask(const QPixmap& glyph)
{
    // Converting to ARGB32 lets pixel() return QRgb values that compare equally whatever the
    // source format was.
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb corner = image.pixel(0, 0);
    QImage mask(image.size(), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // OR-ing in a full alpha byte lets white and silver match at any alpha, e.g.
            // 0x80ffffff becomes 0xffffffff; fully transparent pixels count as background as well.
            const bool background = c == corner || (c | 0xff000000) == 0xffffffff
                || (c | 0xff000000) == qRgb(192, 192, 192) || qAlpha(c) == 0;
            mask.setPixel(x, y, background ? 0 : 1);
        }
    return QBitmap::fromImage(mask);
}

// The mask is drawn twice, first in highlight one pixel down-right and then in shadow at the
// glyph's place, which gives the engraved look used for disabled glyphs.
void DrawEmbossed(QPainter& p, const QPoint& at, const QPixmap& glyph)
{
    const QBitmap mask = GlyphMask(glyph);
    p.save();
    // With a transparent background mode Qt draws only a bitmap's set bits, in the pen colour, so
    // the glyph's background stays untouched.
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(clBtnHighlight);
    p.drawPixmap(at + QPoint(1, 1), mask);
    p.setPen(clBtnShadow);
    p.drawPixmap(at, mask);
    p.restore();
}
} // namespace

// ---- Popup menu, check box, group box, bit button -----------------------------------------------

TVXPopupMenu::TVXPopupMenu(QWidget* parent)
    : QMenu(parent)
{
}

TVXCheckBox::TVXCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

TVXCheckBox::TVXCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

void TVXCheckBox::keyPressEvent(QKeyEvent* event)
{
    // Enter or Down moves the focus forward and Up moves it back; the action key toggles only
    // while the box is enabled, and every other key, Space included, goes to QCheckBox.
    if (IsPlainEnter(event) || IsPlainKey(event, Qt::Key_Down)) {
        focusNextChild();
        return;
    }
    if (IsPlainKey(event, Qt::Key_Up)) {
        focusPreviousChild();
        return;
    }
    if (IsActionKey(event) && isEnabled()) {
        toggle();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TVXCheckBox::showEvent(QShowEvent* event)
{
    CaptionHook(m_language, [this] { setText(ConvertText(text())); });
    QCheckBox::showEvent(event);
}

TVXGroupBox::TVXGroupBox(QWidget* parent)
    : QGroupBox(parent)
{
}

TVXGroupBox::TVXGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

void TVXGroupBox::keyPressEvent(QKeyEvent* event)
{
    // Enter or Right moves the focus forward and Left moves it back; other keys go to QGroupBox.
    if (IsPlainEnter(event) || IsPlainKey(event, Qt::Key_Right)) {
        focusNextChild();
        return;
    }
    if (IsPlainKey(event, Qt::Key_Left)) {
        focusPreviousChild();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

TVXBitBtn::TVXBitBtn(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
}

TVXBitBtn::TVXBitBtn(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFlat(true);
}

void TVXBitBtn::showEvent(QShowEvent* event)
{
    // Unlike CaptionHook, the test happens only on the first show: if the value is not 2 then,
    // this button never converts its text later.
    if (!m_converted) {
        m_converted = true;
        if (DisplayLanguage() == 2)
            setText(ConvertText(text()));
    }
    QPushButton::showEvent(event);
}

// ---- Check-list box -----------------------------------------------------------------------------

namespace {
// Private item-data roles above Qt::UserRole, holding the check state and the disabled flag.
constexpr int kStateRole = Qt::UserRole + 101;
constexpr int kDisabledRole = Qt::UserRole + 102;
} // namespace

class TVXListBoxDelegate : public QStyledItemDelegate {
public:
    explicit TVXListBoxDelegate(TVXListBox* box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The row is as tall as the font's "Wg" box but at least 15 pixels, so the check square
        // fits; the width grows by the leading strip so the text is not pushed past the hint.
        s.setHeight(std::max(QFontMetrics(m_box->font()).boundingRect(u"Wg"_s).height(), 15));
        s.rwidth() += m_box->LeadingWidth();
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const int row = index.row();
        const bool enabled = m_box->isEnabled() && m_box->ItemEnabled(row);
        QRect r = opt.rect;
        if (m_box->ListBoxStyle & lbsCheckBox) {
            // The 15-pixel square sits at the item's left and is centred vertically: a 19-pixel
            // row puts its top 2 pixels down.
            const QRect square(r.left(), r.top() + (r.height() - 15) / 2, 15, 15);
            QStyleOptionButton b;
            b.rect = square;
            b.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            switch (m_box->GetState(row)) {
            case cbChecked: b.state |= QStyle::State_On; break;
            case cbGrayed: b.state |= QStyle::State_NoChange; break;
            default: b.state |= QStyle::State_Off; break;
            }
            p->save();
            // Flat clips away the outer 2 pixels of the style's indicator and then draws a
            // one-pixel shadow outline in their place.
            if (m_box->Flat)
                p->setClipRect(square.adjusted(2, 2, -2, -2));
            m_box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, p, m_box);
            p->restore();
            if (m_box->Flat) {
                p->save();
                p->setPen(clBtnShadow);
                p->setBrush(Qt::NoBrush);
                p->drawRect(square.adjusted(1, 1, -2, -2));
                p->restore();
            }
            // Everything painted after this, image and text, starts to the right of the square.
            r.setLeft(r.left() + 15);
        }
        if ((m_box->ListBoxStyle & lbsBitmap) && !m_box->ImageList.isEmpty()) {
            // Image indexes are stored as strings; rows without an entry read "0". An index
            // outside ImageList gives a null pixmap, so nothing is drawn, but the first image's
            // width is still reserved so the texts stay aligned.
            const int at = m_box->m_imageIndexes.value(row, u"0"_s).toInt();
            const QPixmap image = m_box->ImageList.value(at);
            const int width = m_box->ImageList.first().width();
            if (!image.isNull())
                p->drawPixmap(r.left(), r.top() + (r.height() - image.height()) / 2, image);
            r.setLeft(r.left() + width);
        }
        opt.rect = r;
        // Only a disabled list greys the text; a disabled item changes just its check square's
        // state.
        if (!m_box->isEnabled())
            opt.palette.setColor(QPalette::Text, clGrayText);
        QStyledItemDelegate::paint(p, opt, index);
    }

private:
    TVXListBox* m_box;
};

TVXListBox::TVXListBox(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new TVXListBoxDelegate(this));
    // Uniform sizes let the view take one row's size hint for all rows, which holds because the
    // delegate gives every row the same height.
    setUniformItemSizes(true);
}

int TVXListBox::LeadingWidth() const
{
    // Check box and 16-pixel images, for example, give 15 + 16 = 31.
    int w = (ListBoxStyle & lbsCheckBox) ? 15 : 0;
    if ((ListBoxStyle & lbsBitmap) && !ImageList.isEmpty())
        w += ImageList.first().width();
    return w;
}

TCheckBoxState TVXListBox::GetState(int index) const
{
    const QListWidgetItem* it = item(index);
    // A missing item or an item with no stored state reads as unchecked.
    if (!it)
        return cbUnchecked;
    const QVariant v = it->data(kStateRole);
    return v.isValid() ? static_cast<TCheckBoxState>(v.toInt()) : cbUnchecked;
}

void TVXListBox::SetState(int index, TCheckBoxState state)
{
    if (QListWidgetItem* it = item(index)) {
        it->setData(kStateRole, int(state));
        // Repaints at once, and only that item's rectangle.
        viewport()->repaint(visualItemRect(it));
    }
}

bool TVXListBox::GetChecked(int index) const { return GetState(index) == cbChecked; }
void TVXListBox::SetChecked(int index, bool checked) { SetState(index, checked ? cbChecked : cbUnchecked); }

bool TVXListBox::ItemEnabled(int index) const
{
    const QListWidgetItem* it = item(index);
    // A missing item reads as disabled; an item with no flag stored reads as enabled.
    return it && !it->data(kDisabledRole).toBool();
}

void TVXListBox::SetItemEnabled(int index, bool enabled)
{
    if (QListWidgetItem* it = item(index))
        it->setData(kDisabledRole, !enabled);
}

int TVXListBox::GetImageIndex(int index)
{
    // A negative index returns 0 without growing the list.
    if (index < 0)
        return 0;
    // The list grows with "0" entries up to the index: size 2 and index 4 append three entries,
    // giving size 5.
    while (m_imageIndexes.size() <= index)
        m_imageIndexes << u"0"_s;
    return m_imageIndexes[index].toInt();
}

void TVXListBox::SetImageIndex(int index, int imageIndex)
{
    // Called to grow the list so the index below is valid; a negative index stores nothing but
    // still repaints.
    GetImageIndex(index);
    if (index >= 0)
        m_imageIndexes[index] = QString::number(imageIndex);
    viewport()->update();
}

// An index out of range or a disabled item does nothing and raises no ClickCheck.
void TVXListBox::ToggleClickCheck(int index)
{
    if (index < 0 || index >= count() || !ItemEnabled(index))
        return;
    switch (GetState(index)) {
    // The cycle runs unchecked, checked, unchecked; with AllowGrayed it becomes unchecked, grayed,
    // checked, unchecked.
    case cbUnchecked: SetState(index, AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(index, cbUnchecked); break;
    case cbGrayed: SetState(index, cbChecked); break;
    }
    // Raised after each toggle that happened, through the virtual ClickCheck, so a subclass can
    // act in place of OnClickCheck.
    ClickCheck();
}

void TVXListBox::ClickCheck()
{
    if (OnClickCheck)
        OnClickCheck(this);
}

void TVXListBox::keyPressEvent(QKeyEvent* event)
{
    if (IsPlainEnter(event)) {
        focusNextChild();
        return;
    }
    // currentRow() is -1 when no row is current, and ToggleClickCheck ignores that.
    if ((IsActionKey(event) && isEnabled()) || IsPlainKey(event, Qt::Key_Space)) {
        ToggleClickCheck(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TVXListBox::mousePressEvent(QMouseEvent* event)
{
    // The base runs first so the clicked row becomes current and selected before any toggling.
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const QRect r = visualRect(index);
    const int x = event->position().toPoint().x();
    // The zone is the 14 pixels at the leading edge, the right edge in right-to-left layout: with
    // r.left() at 0, x 10 toggles and x 14 does not.
    const bool inZone = layoutDirection() == Qt::RightToLeft ? r.right() - x < 14 : x - r.left() < 14;
    if (inZone)
        ToggleClickCheck(index.row());
}

void TVXListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // Toggles the current row wherever in the row the double click lands.
    ToggleClickCheck(currentRow());
}

// ---- Label --------------------------------------------------------------------------------------

TVXLabel::TVXLabel(QWidget* parent)
    : QLabel(parent)
    , ShadowColor(clBtnShadow)
{
}

TVXLabel::TVXLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , ShadowColor(clBtnShadow)
{
}

void TVXLabel::SetTextStyle(TTextStyle style)
{
    // The text style only affects painting, so a repaint request is enough.
    m_textStyle = style;
    update();
}

void TVXLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A transparent label skips the fill, leaving whatever lies beneath the label in place.
    if (!Transparent)
        p.fillRect(rect(), palette().color(backgroundRole()));
    p.setFont(font());
    // Mnemonics are shown only for text that is not plain; the text is always drawn on a single
    // line and centred vertically.
    const int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextExpandTabs
        | Qt::TextSingleLine | (textFormat() == Qt::PlainText ? 0 : Qt::TextShowMnemonic);
    const QRect r = contentsRect();
    const int d = ShadowDepth;
    auto copy = [&](const QColor& colour, int dx, int dy) {
        p.setPen(colour);
        p.drawText(r.translated(dx, dy), flags, text());
    };
    // The shadow copies are drawn first so the main text lands on top; at depth 1 raised puts
    // shadow at (+1,+1) and highlight at (-1,-1), and tsFrame, like tsNone, draws no extra copy.
    switch (m_textStyle) {
    case tsRaised:
        copy(clBtnShadow, d, d);
        copy(clBtnHighlight, -d, -d);
        break;
    case tsRecessed:
        copy(clBtnHighlight, d, d);
        copy(clBtnShadow, -d, -d);
        break;
    case tsShadow:
        copy(ShadowColor, d, d);
        break;
    default:
        break;
    }
    const QColor colour = isEnabled() ? palette().color(QPalette::WindowText) : clGrayText;
    copy(colour, 0, 0);
    p.setPen(palette().color(QPalette::WindowText));
    // Frame lines follow the whole widget rectangle, not the contents rectangle, in the window
    // text colour.
    const QRect c = rect();
    if (FrameStyle & fsTop)
        p.drawLine(c.left(), c.top(), c.right(), c.top());
    if (FrameStyle & fsBottom)
        p.drawLine(c.left(), c.bottom(), c.right(), c.bottom());
    if (FrameStyle & fsLeft)
        p.drawLine(c.left(), c.top(), c.left(), c.bottom());
    if (FrameStyle & fsRight)
        p.drawLine(c.right(), c.top(), c.right(), c.bottom());
}

void TVXLabel::enterEvent(QEnterEvent* event)
{
    // A link label is raised, bold and underlined while the pointer is over it.
    if (LinkControl) {
        SetTextStyle(tsRaised);
        QFont f = font();
        f.setBold(true);
        f.setUnderline(true);
        setFont(f);
    }
    QLabel::enterEvent(event);
}

void TVXLabel::leaveEvent(QEvent* event)
{
    // Leaving restores the flat style and clears bold and underline on the font.
    if (LinkControl) {
        SetTextStyle(tsNone);
        QFont f = font();
        f.setBold(false);
        f.setUnderline(false);
        setFont(f);
    }
    QLabel::leaveEvent(event);
}

void TVXLabel::mousePressEvent(QMouseEvent* event)
{
    // The label stays recessed after the release until the pointer leaves.
    if (LinkControl)
        SetTextStyle(tsRecessed);
    QLabel::mousePressEvent(event);
}

void TVXLabel::showEvent(QShowEvent* event)
{
    CaptionHook(m_language, [this] { setText(ConvertText(text())); });
    QLabel::showEvent(event);
}

// ---- Button -------------------------------------------------------------------------------------

TVXCustomButton::TVXCustomButton(QWidget* parent)
    : QWidget(parent)
{
    // Mouse tracking delivers moves without a held button, which mouseMoveEvent needs to keep
    // m_hot current.
    resize(32, 22);
    setMouseTracking(true);
}

void TVXCustomButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    // A visible button converts the new caption at once through the hook; a hidden one waits for
    // showEvent.
    if (isVisible())
        CaptionHook(m_language, [this] { m_caption = ConvertText(m_caption); });
    update();
}

void TVXCustomButton::SetButtonStyle(TVxButtonStyle style)
{
    m_style = style;
    update();
}

void TVXCustomButton::SetLayout(TSWLayOut layout)
{
    m_layout = layout;
    update();
}

void TVXCustomButton::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    update();
}

void TVXCustomButton::Click()
{
    // m_mainPart comes from the last press and starts true; a release on the drop part therefore
    // raises neither OnClick nor clicked, which is emitted after OnClick.
    if (isVisible() && isEnabled() && m_mainPart) {
        if (OnClick)
            OnClick();
        emit clicked();
    }
    update();
}

void TVXCustomButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int drop = DropWidth();
    // Width 40 with a drop part gives a main part 31 pixels wide and a drop part from x 31 to 39.
    const QRect main(0, 0, width() - drop, height());
    const QRect dropPart(width() - drop, 0, drop, height());
    const bool enabled = isEnabled();
    p.fillRect(rect(), palette().color(backgroundRole()));
    // Bevels appear only on an enabled button that is hot or pressed, and only the pressed part
    // sinks, and only while the pointer stays over the button.
    if (enabled && (m_hot || m_pressed)) {
        const bool mainSunken = m_hot && m_pressed && m_mainPart;
        const bool dropSunken = m_hot && m_pressed && !m_mainPart;
        DrawBevel(p, main.adjusted(0, 0, -1, -1), mainSunken);
        if (drop > 0)
            DrawBevel(p, dropPart.adjusted(0, 0, -1, -1), dropSunken);
    }
    // The drop arrow.
    {
        // With a drop width of 0 this x lies past the right edge, so no part of the arrow shows.
        const int x = dropPart.left(), y = height() / 2;
        const QPoint shape[] = {{x + 2, y - 1}, {x + 6, y - 1}, {x + 4, y + 1}, {x + 2, y - 1}};
        if (enabled) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawPolyline(shape, 4);
            p.setPen(clBlack);
            p.drawPoint(x + 4, y);
        } else {
            p.setPen(clBtnHighlight);
            // The disabled arrow is a highlight copy one pixel lower with the shadow copy drawn
            // over it.
            p.drawPolyline(QPolygon(QList<QPoint>(std::begin(shape), std::end(shape))).translated(0, 1));
            p.setPen(clBtnShadow);
            p.drawPolyline(shape, 4);
        }
    }
    // Content.
    const QFontMetrics fm(font());
    const int gw = m_glyph.width(), gh = m_glyph.height();
    // With only a glyph or only a caption, each is centred in the main part; the layout cases
    // below apply only when both are present.
    const QPoint centre(main.width() / 2 - gw / 2, main.height() / 2 - gh / 2);
    QPoint glyphAt = centre;
    QRect textRect = main;
    int textFlags = Qt::AlignCenter | Qt::TextSingleLine;
    const bool hasGlyph = !m_glyph.isNull();
    const bool hasCaption = !m_caption.isEmpty();
    if (hasGlyph && hasCaption) {
        switch (m_layout) {
        case GlyphTop:
            glyphAt = QPoint(centre.x(), 4);
            textRect = QRect(0, 0, main.width(), main.height() - 2);
            textFlags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine;
            break;
        case GlyphBottom:
            glyphAt = QPoint(centre.x(), main.height() - gh - 4);
            textRect = QRect(0, 2, main.width(), main.height() - 2);
            textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
            break;
        case GlyphLeft:
            glyphAt = QPoint(5, centre.y());
            textRect = QRect(gw + 10, 0, main.width() - gw - 10, main.height());
            textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            break;
        case GlyphRight:
            // The text starts at x 5, so the glyph starts 5 pixels after the caption's end.
            glyphAt = QPoint(10 + fm.horizontalAdvance(m_caption), centre.y());
            textRect = QRect(5, 0, main.width() - 5, main.height());
            textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            break;
        }
    }
    if (hasGlyph) {
        if (enabled)
            p.drawPixmap(glyphAt, m_glyph);
        else
            DrawEmbossed(p, glyphAt, m_glyph);
    }
    if (hasCaption) {
        p.setFont(font());
        if (enabled) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(textRect, textFlags, m_caption);
        } else {
            // The disabled caption is a highlight copy with a shadow copy shifted up-left over it,
            // by 1 pixel beside a glyph and by 2 without one.
            const int back = hasGlyph ? 1 : 2;
            p.setPen(clBtnHighlight);
            p.drawText(textRect, textFlags, m_caption);
            p.setPen(clBtnShadow);
            p.drawText(textRect.translated(-back, -back), textFlags, m_caption);
        }
    }
}

void TVXCustomButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled()) {
        m_hot = true;
        repaint();
    }
    QWidget::enterEvent(event);
}

void TVXCustomButton::leaveEvent(QEvent* event)
{
    m_hot = false;
    repaint();
    QWidget::leaveEvent(event);
}

void TVXCustomButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // While a button is held, moves arrive even outside the widget, so dragging out clears m_hot
    // and the pressed bevel stops looking sunken.
    if (isEnabled() && inside != m_hot) {
        m_hot = inside;
        repaint();
    }
    QWidget::mouseMoveEvent(event);
}

void TVXCustomButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        m_hot = true;
        // In sbsButtonMenu the whole button counts as the drop part; otherwise it is the main part
        // left of the drop area, e.g. x below 31 at width 40.
        m_mainPart = m_style != sbsButtonMenu && event->position().x() < width() - DropWidth();
        repaint();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TVXCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no press recorded here goes to QWidget unchanged.
    if (event->button() != Qt::LeftButton || !isEnabled() || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    m_hot = inside;
    if (inside)
        Click();
    // popup() returns at once; if the pointer is no longer over the button afterwards, the hot
    // look is cleared.
    if (m_hot && !m_mainPart && m_popup) {
        m_popup->popup(mapToGlobal(QPoint(0, height())));
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            m_hot = false;
    }
    repaint();
}

void TVXCustomButton::changeEvent(QEvent* event)
{
    // A font or enabled change alters the painted text or colours, so a repaint is requested.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TVXCustomButton::showEvent(QShowEvent* event)
{
    CaptionHook(m_language, [this] { m_caption = ConvertText(m_caption); });
    QWidget::showEvent(event);
}

// ---- Panel --------------------------------------------------------------------------------------

TVXPanel::TVXPanel(QWidget* parent)
    : QFrame(parent)
    , Color(clBtnFace)
{
    setFrameShape(QFrame::NoFrame);
    // The margins must be set before the first layout pass, since child widgets are placed inside
    // them.
    updateMargins();
}

void TVXPanel::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
    // Child panels without a picture of their own tile this one, so they must repaint as well.
    for (TVXPanel* child : findChildren<TVXPanel*>())
        child->update();
}

void TVXPanel::SetSplitter(bool on)
{
    m_splitter = on;
    setMouseTracking(on);
    updateMargins();
    update();
}

void TVXPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    if (isVisible())
        CaptionHook(m_language, [this] { m_caption = ConvertText(m_caption); });
    update();
}

void TVXPanel::SetAlign(TPanelAlign align)
{
    m_align = align;
    updateMargins();
    update();
}

void TVXPanel::SetBevelOuter(TBevelCut cut)
{
    m_outer = cut;
    updateMargins();
    update();
}

void TVXPanel::SetBevelInner(TBevelCut cut)
{
    m_inner = cut;
    updateMargins();
    update();
}

void TVXPanel::SetBorderWidth(int width)
{
    m_borderWidth = std::max(width, 0);
    updateMargins();
    update();
}

int TVXPanel::inset() const
{
    // Each bevel takes one pixel and the border its width: border 2 with an outer bevel and no
    // inner one gives -3.
    return -m_borderWidth - (m_inner != bvNone ? 1 : 0) - (m_outer != bvNone ? 1 : 0);
}

void TVXPanel::updateMargins()
{
    const int all = -inset();
    QMargins m(all, all, all, all);
    if (m_splitter) {
        // Each absent layer gets one extra pixel on the splitter edge, the edge facing away from
        // the alignment, matching the line that paintEvent draws there for that layer: alTop with
        // only a raised outer bevel gets bottom margin 1 + 2 = 3.
        const int absent = (m_inner == bvNone) + (m_borderWidth == 0) + (m_outer == bvNone);
        switch (m_align) {
        case alTop: m.setBottom(m.bottom() + absent); break;
        case alBottom: m.setTop(m.top() + absent); break;
        case alLeft: m.setRight(m.right() + absent); break;
        case alRight: m.setLeft(m.left() + absent); break;
        default: break;
        }
    }
    setContentsMargins(m);
}

QPixmap TVXPanel::TiledPicture(QPoint* offset) const
{
    QPoint off(inset(), inset());
    // The walk climbs while the parent is a TVXPanel, adding each panel's position, and stops at
    // the first panel with a picture; reaching a non-panel parent yields an empty pixmap.
    for (const TVXPanel* panel = this; panel;) {
        if (panel->m_picture.width() >= 1) {
            if (offset)
                *offset = off;
            return panel->m_picture;
        }
        off += panel->pos();
        panel = qobject_cast<const TVXPanel*>(panel->parentWidget());
    }
    if (offset)
        *offset = off;
    return {};
}

void TVXPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPoint off;
    const QPixmap picture = TiledPicture(&off);
    if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
        // The first tile starts at minus the offset modulo the tile size: 32-pixel tiles with
        // offset 40 start at -8; a panel with its own picture and an outer bevel has offset -1 and
        // starts at 1.
        for (int y = -(off.y() % picture.height()); y < height(); y += picture.height())
            for (int x = -(off.x() % picture.width()); x < width(); x += picture.width())
                p.drawPixmap(x, y, picture);
    } else {
        // Without a picture the face colour is used; Color is only the border's colour.
        p.fillRect(rect(), clBtnFace);
    }
    QRect r = rect();
    // Panels against the top or left edge draw splitter lines in the first colour, the others in
    // the second.
    const bool topColour = m_align == alTop || m_align == alLeft;
    // One layer: a bevel, or with a splitter and the layer absent, a line on the splitter edge.
    auto edgeLine = [&](const QColor& top, const QColor& bottom) {
        p.setPen(topColour ? top : bottom);
        switch (m_align) {
        case alTop: p.drawLine(r.bottomLeft(), r.bottomRight()); r.setBottom(r.bottom() - 1); break;
        case alBottom: p.drawLine(r.topLeft(), r.topRight()); r.setTop(r.top() + 1); break;
        case alLeft: p.drawLine(r.topRight(), r.bottomRight()); r.setRight(r.right() - 1); break;
        case alRight: p.drawLine(r.topLeft(), r.bottomLeft()); r.setLeft(r.left() + 1); break;
        default: break;
        }
    };
    // Each bevel is one pixel wide and shrinks r by a pixel on every side for the next layer.
    auto bevel = [&](TBevelCut cut) {
        DrawBevel(p, r, cut == bvLowered);
        r.adjust(1, 1, -1, -1);
    };
    if (m_outer != bvNone)
        bevel(m_outer);
    else if (m_splitter)
        m_inner == bvRaised ? edgeLine(clBtnHighlight, clBtnShadow) : edgeLine(clBtnShadow, clBtnHighlight);
    if (m_borderWidth > 0) {
        // Each border ring is one pixel wide in Color, so the width counts the rings drawn from
        // the outside inwards.
        for (int i = 0; i < m_borderWidth; ++i) {
            p.setPen(Color);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
    } else if (m_splitter) {
        // An absent border still fills its splitter pixel with face colour, keeping the drawn
        // layers in step with updateMargins.
        edgeLine(clBtnFace, clBtnFace);
    }
    if (m_inner != bvNone)
        bevel(m_inner);
    else if (m_splitter)
        m_outer == bvLowered ? edgeLine(clBtnShadow, clBtnHighlight) : edgeLine(clBtnHighlight, clBtnShadow);
    // The caption is centred vertically in what the layers leave, and placed horizontally by
    // Alignment.
    if (!m_caption.isEmpty()) {
        const int th = QFontMetrics(font()).height();
        const QRect text(r.left(), r.top() + (r.height() - th) / 2, r.width(), th);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(text, int(Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextExpandTabs, m_caption);
    }
}

bool TVXPanel::OnSplitterEdge(const QPoint& pos) const
{
    if (!m_splitter || !rect().contains(pos))
        return false;
    // The band is 3 pixels with no border, otherwise the border width plus 2: border 4 gives a
    // 6-pixel band on the edge facing away from the alignment.
    const int band = m_borderWidth == 0 ? 3 : m_borderWidth + 2;
    switch (m_align) {
    case alTop: return pos.y() >= height() - band;
    case alBottom: return pos.y() < band;
    case alLeft: return pos.x() >= width() - band;
    case alRight: return pos.x() < band;
    default: return false;
    }
}

void TVXPanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the band starts a drag, remembering the global start point and size, and is not
    // passed on to QFrame.
    if (event->button() == Qt::LeftButton && OnSplitterEdge(event->position().toPoint())) {
        m_dragging = true;
        m_dragStart = event->globalPosition().toPoint();
        m_dragSize = size();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TVXPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // Global positions keep the delta steady while the panel itself resizes under the pointer.
        const QPoint d = event->globalPosition().toPoint() - m_dragStart;
        switch (m_align) {
        // Dragging a left-aligned 100-pixel panel 20 pixels left gives 80, a right-aligned one
        // 120; the result never falls below 1. A fixed size makes the parent's layout keep it.
        case alTop: setFixedHeight(std::max(m_dragSize.height() + d.y(), 1)); break;
        case alBottom: setFixedHeight(std::max(m_dragSize.height() - d.y(), 1)); break;
        case alLeft: setFixedWidth(std::max(m_dragSize.width() + d.x(), 1)); break;
        case alRight: setFixedWidth(std::max(m_dragSize.width() - d.x(), 1)); break;
        default: break;
        }
        // Activating the parent's layout applies the new size during the drag instead of at the
        // next layout pass.
        if (QWidget* parent = parentWidget())
            if (parent->layout())
                parent->layout()->activate();
        return;
    }
    // Moves without a held button arrive because SetSplitter turns on mouse tracking.
    if (m_splitter) {
        const bool vertical = m_align == alTop || m_align == alBottom;
        if (OnSplitterEdge(event->position().toPoint()))
            setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else
            unsetCursor();
    }
    QFrame::mouseMoveEvent(event);
}

void TVXPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // The release only ends the drag, and the size stays as it was set.
        m_dragging = false;
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TVXPanel::showEvent(QShowEvent* event)
{
    CaptionHook(m_language, [this] { m_caption = ConvertText(m_caption); });
    QFrame::showEvent(event);
}

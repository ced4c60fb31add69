/*
 * Gives a form an XP menu look. TVXXPMenu walks the form's widget tree and picks menus, menu bars,
 * tool bars and chosen control kinds placed in chosen container kinds. It hands each one to a
 * TControlSubClass, which installs the shared TXPStyle and later restores the widget's former
 * style and hover attribute. TXPStyle is a QProxyStyle that paints only widgets its owner has
 * taken over and that are not tagged to keep their look; all others fall back to the base style.
 * Each paint call asks SetGlobalColor for a TXPDrawColors set derived from the owner's colour
 * fields and the device depth.
 */
#include "uVXXPMenu.h"

#include "uVXColors.h"
#include "uVXConventions.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// ---- Colour functions ---------------------------------------------------------------------------

namespace {
int Clamp255(int v) { return std::clamp(v, 0, 255); }

// round(n / 100) to the nearest integer, halves to even (n may be negative).
int RoundHundredths(int n)
{
    // std::lrint rounds in the current mode, which is round-to-nearest-even by default: 150 gives
    // 2, 250 gives 2 and -150 gives -2.
    return static_cast<int>(std::lrint(static_cast<double>(n) / 100.0));
}

// Moves the component toward 255 by p percent of the remaining distance. For c = 100 and p = 50:
// 100 + lrint(77.5) = 178. A negative p darkens: c = 100 and p = -40 give 100 - 62 = 38.
int NewComponent(int c, int p) { return Clamp255(c + RoundHundredths((255 - c) * p)); }

const QRgb kSilverRgb = qRgb(192, 192, 192);
} // namespace

QColor GetShadeColor(const QColor& colour, int n)
{
    // Subtracts n from red and blue but only n - 2 from green, and a negative n lightens. Each
    // channel is clamped, so (10,10,10) with n = 30 gives (0,0,0).
    return QColor(Clamp255(colour.red() - n), Clamp255(colour.green() - n + 2), Clamp255(colour.blue() - n));
}

QColor NewColor(const QColor& colour, int p)
{
    // Capping p at 100 makes 100 the full step to white, because c + (255 - c) = 255. A negative p
    // is allowed and darkens.
    p = std::min(p, 100);
    return QColor(NewComponent(colour.red(), p), NewComponent(colour.green(), p), NewComponent(colour.blue(), p));
}

QColor GrayColor(const QColor& colour, int n)
{
    // Takes the mean of the channels plus n, capped at 240, so grayed pictures never reach white.
    // For example, (200,220,240) with n = 30 gives 250, which is capped to 240.
    const int g = Clamp255(std::min((colour.red() + colour.green() + colour.blue()) / 3 + n, 240));
    return QColor(g, g, g);
}

namespace {
template <class F>
void EachPixel(QImage& image, F f)
{
    // The image is replaced by an ARGB32 copy when needed, so every scan line can be read as
    // 32-bit QRgb words.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = f(QColor(line[x]));
            // Only the colour passes through f; each pixel keeps its own alpha.
            line[x] = qRgba(c.red(), c.green(), c.blue(), qAlpha(line[x]));
        }
    }
}
} // namespace

void GrayBitmap(QImage& image, int n)
{
    EachPixel(image, [n](const QColor& c) { return GrayColor(c, n); });
}

void DimBitmap(QImage& image, int p)
{
    p = std::min(p, 100);
    EachPixel(image, [p](const QColor& c) { return NewColor(c, p); });
}

void DisableBitmap(QImage& image, int n)
{
    // Grays the picture first, then lightens the gray 40 percent toward white.
    GrayBitmap(image, n);
    DimBitmap(image, 40);
}

void DrawBitmapShadow(const QImage& image, QPainter& painter, int x, int y, const QColor& colour)
{
    if (image.isNull())
        return;
    // The bottom-left pixel is taken as the background. Every pixel that differs from it becomes
    // one shadow dot in the given colour.
    const QRgb background = image.pixel(0, image.height() - 1);
    painter.save();
    painter.setPen(colour);
    for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col)
            if (image.pixel(col, row) != background)
                painter.drawPoint(x + col, y + row);
    painter.restore();
}

// ---- Helpers of the painters --------------------------------------------------------------------

namespace {
// A colour counts as light when red and blue together average above 150, or when green alone is
// above 200.
bool IsLight(const QColor& c) { return (c.red() + c.blue()) / 2 > 150 || c.green() > 200; }

// A rectangle outline on the pixels of `r` (not one beyond, as QPainter::drawRect would).
void Frame(QPainter* p, const QRect& r, const QColor& colour)
{
    p->save();
    p->setPen(colour);
    p->setBrush(Qt::NoBrush);
    // With a one-pixel pen, drawRect covers width + 1 pixels, so the rectangle is shrunk by one on
    // the right and bottom.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

void FillFramed(QPainter* p, const QRect& r, const QColor& fill, const QColor& frame)
{
    p->fillRect(r, fill);
    Frame(p, r, frame);
}

// The picture of an icon for the state, with its bottom-left colour made transparent.
QImage IconImage(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    if (icon.isNull())
        return {};
    QImage image = icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // The bottom-left colour is keyed out only when it is fully opaque; an icon that already has
    // transparency there is left as it is.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    if (qAlpha(transparent) == 255)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == transparent)
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// The icon drawn as the menus draw it: lifted with a shadow when selected, dimmed when idle on
// a true-colour device, grayed and dimmed when disabled.
void DrawIcon(QPainter* p, const TXPDrawColors& c, const TVXXPMenu& m, QImage image, QPoint pos, bool selected,
              bool enabled, bool checked, const QColor& shadow)
{
    if (image.isNull())
        return;
    // A selected item's icon moves one pixel up and left, and its shadow is drawn two pixels down
    // and right of that point, one pixel off the original position.
    if (selected && enabled && !checked) {
        pos -= QPoint(1, 1);
        DrawBitmapShadow(image, *p, pos.x() + 2, pos.y() + 2, shadow);
    } else if (enabled && !checked && c.trueColour) {
        DimBitmap(image, m.DimLevel);
    }
    // Only disabled icons reach this branch, since both branches above require enabled.
    if (!enabled)
        DisableBitmap(image, m.GrayLevel);
    p->drawImage(pos, image);
}

// The caption (accelerators underlined) and, right-aligned 10 pixels inside, the shortcut.
void DrawTheText(QPainter* p, const TXPDrawColors& c, const QString& caption, const QString& shortcut,
                 const QRect& box, const QColor& colour, bool rightToLeft, bool isDefault, bool enabled)
{
    p->save();
    p->setFont(c.font);
    const QFontMetrics fm(c.font);
    QRect r = box;
    // Moves the top edge down by half the spare height, which centres one text line vertically.
    r.setTop(r.top() + (box.height() - fm.height()) / 2);
    const int align = Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine
        | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // An enabled default item gets a soft emboss: four offset copies in shades of the menu
    // background, drawn beneath the real caption.
    if (isDefault && enabled) {
        static const QPoint offsets[] = {{1, 0}, {1, 2}, {0, 1}, {1, 1}};
        static const int shades[] = {30, 30, 40, 60};
        for (int i = 0; i < 4; ++i) {
            p->setPen(GetShadeColor(c.menuBack, shades[i]));
            p->drawText(r.translated(offsets[i]), align, caption);
        }
    }
    p->setPen(colour);
    p->drawText(r, align, caption);
    if (!shortcut.isEmpty()) {
        // On true-colour devices the shortcut is lightened by 40, because GetShadeColor with a
        // negative amount lightens.
        p->setPen(c.trueColour ? GetShadeColor(colour, -40) : colour);
        // The 10-pixel inset plus the trailing space keep the shortcut clear of the item's
        // trailing edge.
        const QRect sr = rightToLeft ? r.adjusted(10, 0, 0, 0) : r.adjusted(0, 0, -10, 0);
        p->drawText(sr, Qt::AlignTop | Qt::TextSingleLine | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight),
                    shortcut + u" "_s);
    }
    p->restore();
}

QColor ControlColour(const QWidget* w)
{
    // A null widget gets the button face colour.
    return w ? w->palette().color(w->backgroundRole()) : clBtnFace;
}

QColor ParentColour(const QWidget* w)
{
    const QWidget* parent = w ? w->parentWidget() : nullptr;
    return parent ? parent->palette().color(parent->backgroundRole()) : clBtnFace;
}

const QMenu* MenuOf(const QWidget* w) { return qobject_cast<const QMenu*>(w); }
} // namespace

// ---- The style ----------------------------------------------------------------------------------

TXPStyle::TXPStyle(TVXXPMenu* owner)
    : m_owner(owner)
{
}

bool TXPStyle::keepsBase(const QWidget* w) const
{
    // A null widget, or one that an active owner has not taken over, is painted by the base style.
    if (!m_owner || !m_owner->Active() || !w || !m_owner->IsTakenOver(w))
        return true;
    // A negative tag or the keep-look tag opts a widget out even though it has been taken over.
    return Tag(w) < 0 || Tag(w) == kTagKeepLook;
}

bool TXPStyle::trueStyle(const QWidget* w) const
{
    // The fixed true-XP button colours apply only when the owner turns them on and the widget is
    // not tagged kTagPlainStyle.
    return m_owner && m_owner->ControlUseTrueXPStyle() && Tag(w) != kTagPlainStyle;
}

int TXPStyle::pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const
{
    // Taken menus lose their margins so the icon strip and the selection box reach the panel edge.
    // The panel is 2 wide on flat menus, where the frame draws a 2-pixel shadow.
    if (!keepsBase(w) && MenuOf(w)) {
        switch (pm) {
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        case PM_MenuPanelWidth:
            return m_owner->FlatMenu ? 2 : 1;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(pm, opt, w);
}

QSize TXPStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size, const QWidget* w) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (keepsBase(w) || !mi || (ct != CT_MenuItem && ct != CT_MenuBarItem))
        return QProxyStyle::sizeFromContents(ct, opt, size, w);
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(w);
    const QFontMetrics fm(c.font);
    const bool separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
    QString text = separator ? QString() : mi->text;
    const qsizetype tab = text.indexOf(u'\t');
    // The tab between caption and shortcut is dropped and three W widths are added, which reserves
    // the gap between the two columns.
    if (tab >= 0)
        text = text.left(tab) + text.mid(tab + 1) + u"WWW"_s;
    int width = fm.horizontalAdvance(text) + 5;
    // The accelerator ampersand is not drawn, so its width is taken back once.
    if (text.contains(u'&'))
        width -= fm.horizontalAdvance(u'&');
    const int imageWidth = mi->icon.isNull() ? 0 : pixelMetric(PM_SmallIconSize, opt, w);
    const int imageHeight = imageWidth;
    if (ct == CT_MenuBarItem) {
        width += imageWidth + 8;
    } else {
        // Menu items reserve at least the icon strip width, and sub-menu items get 12 more for the
        // arrow.
        width += std::max(imageWidth, m.IconWidth);
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu)
            width += 12;
    }
    const int th = fm.height();
    // Items are 1.75 line heights tall, or icon height plus 6 when that is taller; separators are
    // 4 pixels. With a 16-pixel line: 16 + lrint(12.0) = 28.
    int height = separator ? 4 : std::max(th + static_cast<int>(std::lrint(0.75 * th)), imageHeight + 6);
    return QSize(std::max(width, 0), height);
}

void TXPStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    if (keepsBase(w))
        return QProxyStyle::drawPrimitive(pe, opt, p, w);
    const TVXXPMenu& m = *m_owner;
    switch (pe) {
    case PE_PanelMenu:
    case PE_FrameMenu: {
        const TXPDrawColors c = m.SetGlobalColor(p->device());
        if (pe == PE_PanelMenu) {
            p->fillRect(opt->rect, c.menuBack);
            // The icon strip runs the full height of the panel at the leading left edge, IconWidth
            // + 1 pixels wide, behind the items.
            p->fillRect(QRect(opt->rect.left(), opt->rect.top(), m.IconWidth + 1, opt->rect.height()), c.iconBack);
        } else if (m.FlatMenu) {
            // The flat border: outer frame, inner frame along the strip, drop shadow right and below.
            const QRect r = opt->rect;
            // The outer frame stops two pixels short of the right and bottom edges, which leaves
            // room for the two shadow strips.
            Frame(p, r.adjusted(0, 0, -2, -2), c.flatShadow1);
            Frame(p, r.adjusted(1, 1, -3, -3), c.menuBack);
            p->fillRect(QRect(r.right() - 1, r.top() + 2, 2, r.height() - 2), c.flatShadow2);
            p->fillRect(QRect(r.left() + 2, r.bottom() - 1, r.width() - 2, 2), c.flatShadow2);
            // The two corners where the shadow strips begin are repainted in button face, so the
            // shadow looks offset from the menu.
            p->fillRect(QRect(r.right() - 1, r.top(), 2, 2), clBtnFace);
            p->fillRect(QRect(r.left(), r.bottom() - 1, 2, 2), clBtnFace);
        } else {
            QProxyStyle::drawPrimitive(pe, opt, p, w);
        }
        return;
    }
    case PE_PanelMenuBar:
        p->fillRect(opt->rect, m.SetGlobalColor(p->device()).menuBar);
        return;
    case PE_PanelButtonTool:
        return drawToolButtonPanel(opt, p, w);
    case PE_IndicatorToolBarHandle: {
        // The grip: short lines on every even row, darker downwards.
        const TXPDrawColors c = m.SetGlobalColor(p->device());
        const QColor band = ControlColour(w);
        p->fillRect(opt->rect, c.trueColour ? NewColor(band, 6) : band);
        // k starts at 30 and grows by 7 for each line, so each grip line is darker than the one
        // above it.
        int k = 30;
        for (int y = opt->rect.top() + 5; y <= opt->rect.bottom() - 5; y += 2, k += 7) {
            p->setPen(GetShadeColor(band, k));
            p->drawLine(opt->rect.left() + 3, y, opt->rect.left() + 6, y);
        }
        return;
    }
    case PE_PanelButtonCommand:
        return drawButtonPanel(opt, p, w);
    case PE_IndicatorCheckBox:
        return drawCheckIndicator(opt, p, w, false);
    case PE_IndicatorRadioButton:
        return drawCheckIndicator(opt, p, w, true);
    case PE_PanelLineEdit:
    case PE_FrameLineEdit:
        return drawEditFrame(opt, p, w);
    case PE_Frame:
        // For PE_Frame, only scroll areas get the edit frame; other frames go to the base style.
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return drawEditFrame(opt, p, w);
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void TXPStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    if (keepsBase(w))
        return QProxyStyle::drawControl(ce, opt, p, w);
    switch (ce) {
    case CE_MenuItem:
        if (const QMenu* menu = MenuOf(w)) {
            // The action under the item's centre identifies the item being painted, so a tag on a
            // single action keeps just that item in the base look.
            const QAction* action = menu->actionAt(opt->rect.center());
            if (Tag(action) == kTagKeepLook)
                return QProxyStyle::drawControl(ce, opt, p, w);
        }
        return drawMenuItem(opt, p, w);
    case CE_MenuBarItem:
        if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
            const QAction* action = bar->actionAt(opt->rect.center());
            // A bar item keeps the base look when either its action or its drop-down menu is
            // tagged.
            if (Tag(action) == kTagKeepLook || (action && Tag(action->menu()) == kTagKeepLook))
                return QProxyStyle::drawControl(ce, opt, p, w);
        }
        return drawMenuBarItem(opt, p, w);
    case CE_MenuBarEmptyArea:
        p->fillRect(opt->rect, m_owner->SetGlobalColor(p->device()).menuBar);
        return;
    case CE_MenuEmptyArea: {
        const TXPDrawColors c = m_owner->SetGlobalColor(p->device());
        p->fillRect(opt->rect, c.menuBack);
        return;
    }
    case CE_ShapedFrame:
        // Memos and rich edits are framed as edits; other frames are panels.
        if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
            return drawEditFrame(opt, p, w);
        // A QFrame that is not a scroll area is drawn as a raised or sunken panel; anything else
        // goes to the base style.
        if (qobject_cast<const QFrame*>(w) && !qobject_cast<const QAbstractScrollArea*>(w))
            return drawPanelFrame(opt, p, w);
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

void TXPStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                  const QWidget* w) const
{
    if (!keepsBase(w)) {
        if (cc == CC_ComboBox)
            return drawCombo(opt, p, w);
        if (cc == CC_GroupBox)
            return drawGroupBox(opt, p, w);
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
}

void TXPStyle::drawMenuItem(const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (!mi)
        return QProxyStyle::drawControl(CE_MenuItem, opt, p, w);
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
    const bool selected = opt->state & State_Selected;
    const bool enabled = opt->state & State_Enabled;
    const bool checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
    const bool rtl = opt->direction == Qt::RightToLeft;
    const QRect rect = opt->rect;
    const int iconSize = pixelMetric(PM_SmallIconSize, opt, w);
    // The icon is fetched at the small-icon size, with its corner colour keyed out.
    const QImage picture = IconImage(mi->icon, iconSize);

    // The icon strip is IconWidth wide at the leading edge: on the left, or on the right for
    // right-to-left menus.
    const QRect strip = rtl ? QRect(rect.right() - m.IconWidth + 1, rect.top(), m.IconWidth, rect.height())
                            : QRect(rect.left(), rect.top(), m.IconWidth, rect.height());
    QRect iconBox;
    if (!picture.isNull()) {
        // With a picture, the check frame surrounds it inside the strip, and a picture wider than
        // the strip widens the frame.
        iconBox = strip.adjusted(1, 2, -3, -2);
        if (picture.width() > m.IconWidth)
            iconBox.setWidth(picture.width());
    } else {
        // Without a picture, the check mark gets a 10 by 10 box around the strip's centre.
        iconBox = QRect(strip.center().x() - 4, strip.center().y() - 4, 10, 10);
    }
    // Text starts past the strip or past the picture plus 4, whichever is wider.
    const int lead = std::max(m.IconWidth, picture.width() + 4);
    const QRect textBox = rtl ? rect.adjusted(0, 0, -lead, 0) : rect.adjusted(lead, 0, 0, 0);

    // Background.
    if (m.Gradient && c.trueColour) {
        // The gradient lightens the icon background 3 percent per column across the strip plus 5,
        // then 1 percent per column, capped at 96. With IconWidth 24, k is 87 after 29 columns and
        // reaches 96 nine columns later.
        int k = 0;
        for (int i = 0; i < rect.width(); ++i) {
            const int x = rtl ? rect.right() - i : rect.left() + i;
            p->fillRect(QRect(x, rect.top(), 1, rect.height()), NewColor(c.iconBack, k));
            k = std::min(k + (i < m.IconWidth + 5 ? 3 : 1), 96);
        }
    } else {
        p->fillRect(rect, c.menuBack);
        p->fillRect(strip, c.iconBack);
    }
    // The selection box is inset one pixel at the top and bottom, and on flat menus also one pixel
    // on the right.
    if (selected && m.DrawSelect && enabled && !separator)
        FillFramed(p, rect.adjusted(0, 1, m.FlatMenu ? -1 : 0, -1), c.selectFill, c.selectBorder);

    // Check marks.
    if (checked) {
        // A checked item under the selection gets the lighter tint; an unselected one gets the
        // light tint.
        const QColor fill = selected ? c.checkLighter : c.checkLight;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        if (!enabled) {
            p->setPen(c.disabled);
            p->setBrush(Qt::NoBrush);
        } else {
            p->setBrush(fill);
        }
        // The box is shrunk by one pixel because drawRect and drawEllipse with a pen cover one
        // extra pixel.
        const QRect box = iconBox.adjusted(0, 0, -1, -1);
        if (mi->checkType == QStyleOptionMenuItem::Exclusive) {
            if (enabled)
                p->setPen(c.selectBorder);
            // An exclusive item with a picture gets a rounded frame around it; without a picture
            // it gets a filled circle.
            if (!picture.isNull())
                p->drawRoundedRect(box, 3, 3);
            else
                p->drawEllipse(box);
        } else {
            if (enabled)
                p->setPen(picture.isNull() ? c.checkedFrame : c.selectBorder);
            p->drawRect(box);
            // Without a picture, the tick is drawn as five lines. Here b and r are one past the
            // bottom and right edges of the box.
            if (picture.isNull()) {
                const int x = iconBox.left(), y = iconBox.top(), r = iconBox.right() + 1, b = iconBox.bottom() + 1;
                p->setPen(enabled ? clBlack : c.disabled);
                p->drawLine(x + 1, y + 5, x + 4, b - 2);
                p->drawLine(x + 2, y + 5, x + 4, b - 3);
                p->drawLine(x + 2, y + 4, x + 5, b - 3);
                p->drawLine(x + 4, b - 3, r + 2, y - 1);
                p->drawLine(x + 4, b - 2, r - 2, y + 3);
            }
        }
        p->restore();
    }

    // Picture.
    if (!picture.isNull()) {
        const int y = strip.top() + 3;
        // A picture narrower than the strip is centred, one pixel toward the leading side. A wider
        // picture starts 2 pixels in from the leading edge.
        const int x = picture.width() < m.IconWidth
            ? strip.left() + (m.IconWidth - picture.width()) / 2 - 1
            : (rtl ? strip.right() - 2 - picture.width() : strip.left() + 2);
        // The lift shadow is the selection fill darkened by 50.
        DrawIcon(p, c, m, picture, QPoint(x, y), selected, enabled, checked, GetShadeColor(c.selectFill, 50));
    }

    if (separator) {
        // The separator line runs through the text area's middle, leaving a 7-pixel gap next to
        // the strip.
        const int y = textBox.top() + textBox.height() / 2;
        p->setPen(c.separator);
        if (rtl)
            p->drawLine(textBox.left(), y, textBox.right() - 7, y);
        else
            p->drawLine(textBox.left() + 7, y, textBox.right(), y);
        return;
    }
    // Qt puts the shortcut after a tab in the item text; caption and shortcut are drawn as two
    // separate parts.
    const qsizetype tab = mi->text.indexOf(u'\t');
    const QString caption = tab >= 0 ? mi->text.left(tab) : mi->text;
    const QString shortcut = tab >= 0 ? mi->text.mid(tab + 1) : QString();
    QColor colour = c.fontColour;
    if (selected)
        colour = c.selectFont;
    // The disabled colour overrides the selected colour.
    if (!enabled)
        colour = c.disabled;
    // The text starts 3 pixels past the strip.
    DrawTheText(p, c, caption, shortcut, rtl ? textBox.adjusted(0, 0, -3, 0) : textBox.adjusted(3, 0, 0, 0), colour,
                rtl, mi->menuItemType == QStyleOptionMenuItem::DefaultItem, enabled);
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The sub-menu arrow, a small solid triangle at the trailing side.
        const int cy = rect.top() + rect.height() / 2;
        // The arrow sits 8 pixels inside the trailing edge and points away from the text.
        const int x = rtl ? rect.left() + 6 : rect.right() - 8;
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        const int d = rtl ? -3 : 3;
        const QPoint tri[] = {{x, cy - 3}, {x + d, cy}, {x, cy + 3}};
        p->drawPolygon(tri, 3);
        p->restore();
    }
}

void TXPStyle::drawMenuBarItem(const QStyleOption* opt, QPainter* p, const QWidget* /*w*/) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const QRect rect = opt->rect;
    // A sunken bar item, one whose menu is open, counts as selected too.
    const bool selected = (opt->state & State_Selected) || (opt->state & State_Sunken);
    const bool enabled = opt->state & State_Enabled;
    p->fillRect(rect, c.menuBar);
    if (selected && m.DrawSelect) {
        const bool rtl = opt->direction == Qt::RightToLeft;
        // The stepped shadow is drawn only on true-colour left-to-right bars. Otherwise the whole
        // item is boxed with a plain 2-pixel shadow.
        if (c.trueColour && !rtl) {
            // The box, with a soft shadow strip inside its right edge.
            const QRect box = rect.adjusted(0, 0, -4, 0);
            // The box is 4 pixels narrower than the item, which leaves room for the shadow
            // columns.
            p->fillRect(box, c.selectFill);
            p->setPen(c.selectBorder);
            p->drawLine(box.topLeft(), box.bottomLeft());
            p->drawLine(box.topLeft(), box.topRight());
            p->drawLine(box.topRight(), box.bottomRight());
            // Four columns right of the box are shaded from the bar colour, from 100 next to the
            // box down to 10 at the edge. Each column starts one pixel lower than the one before.
            static const int steps[] = {10, 30, 60, 100};
            for (int i = 0; i < 4; ++i) {
                p->setPen(GetShadeColor(c.menuBar, steps[3 - i]));
                p->drawLine(box.right() + 1 + i, rect.top() + 3 + i, box.right() + 1 + i, rect.bottom());
            }
        } else {
            p->fillRect(rect, c.selectFill);
            p->setPen(c.selectBorder);
            p->drawLine(rect.topLeft(), rect.bottomLeft());
            p->drawLine(rect.topLeft(), rect.topRight());
            p->drawLine(rect.topRight(), rect.bottomRight());
            p->fillRect(QRect(rect.right() - 1, rect.top() + 2, 2, rect.height() - 2), GetShadeColor(c.menuBar, 70));
        }
    }
    if (!mi)
        return;
    QColor colour = c.fontColour;
    // With system colours, a selected item keeps the font colour when the icon background is
    // light. When it is dark, the text uses the icon background lightened by 90.
    if (selected && m.UseSystemColors())
        colour = IsLight(c.iconBack) ? c.fontColour : NewColor(c.iconBack, 90);
    else if (selected)
        colour = c.selectFont;
    if (!enabled)
        colour = c.disabled;
    p->save();
    p->setFont(c.font);
    p->setPen(colour);
    p->drawText(rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, mi->text);
    p->restore();
}

void TXPStyle::drawToolButtonPanel(const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool hot = (opt->state & State_MouseOver) && (opt->state & State_Enabled);
    const bool down = opt->state & State_Sunken;
    const bool checked = opt->state & State_On;
    const QWidget* bar = w ? w->parentWidget() : nullptr;
    const QColor barColour = ControlColour(bar);
    // Buttons on a tool bar sit on the bar colour, lightened by 16 on true-colour devices, and get
    // a frame only when hot or checked. Any other tool button always gets a framed face.
    if (qobject_cast<const QToolBar*>(bar)) {
        p->fillRect(opt->rect, c.trueColour ? NewColor(barColour, 16) : barColour);
    } else {
        // A speed button: the face by its state.
        QColor face = c.iconBack;
        // Hot and pressed or checked gives the lighter tint; hot alone gives the selection fill;
        // pressed or checked alone gives the light tint.
        if (hot && (down || checked))
            face = c.checkLighter;
        else if (hot)
            face = c.selectFill;
        else if (down || checked)
            face = c.checkLight;
        // The frame is the plain shadow colour when the button is idle or disabled, and the
        // selection border otherwise.
        const QColor frame = (!hot && !down && !checked) || !(opt->state & State_Enabled) ? clBtnShadow : c.selectBorder;
        FillFramed(p, opt->rect, face, frame);
        return;
    }
    if (hot)
        FillFramed(p, opt->rect, (down || checked) ? c.checkLighter : c.selectFill, c.selectBorder);
    else if (checked)
        FillFramed(p, opt->rect, c.checkLight, c.selectBorder);
    else if (down)
        p->fillRect(opt->rect, c.selectFill);
}

void TXPStyle::drawButtonPanel(const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool enabled = opt->state & State_Enabled;
    const bool hot = (opt->state & State_MouseOver) && enabled;
    const bool down = opt->state & State_Sunken;
    const bool focused = opt->state & State_HasFocus;
    // A button whose exact class is not QPushButton gets a fixed 4-pixel arc instead of
    // BtnRoundArc.
    const bool bitButton = w && qstrcmp(w->metaObject()->className(), "QPushButton") != 0;
    const QRect r = opt->rect.adjusted(0, 0, -1, -1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    // The parent's colour fills the corners left outside the rounded shape.
    p->fillRect(opt->rect, ParentColour(w));
    if (!trueStyle(w)) {
        QColor face = c.iconBack, frame = clBtnShadow;
        if (hot || down) {
            face = NewColor(clBtnFace, 60);
            frame = NewColor(c.selectBorder, 60);
        } else if (focused) {
            frame = NewColor(c.selectBorder, 60);
        }
        const int arc = bitButton ? 4 : m.BtnRoundArc;
        p->setBrush(face);
        p->setPen(NewColor(frame, 30));
        // BtnRoundArc is treated as a diameter; drawRoundedRect takes radii, hence the halving.
        p->drawRoundedRect(r, arc / 2.0, arc / 2.0);
        if (enabled) {
            p->setPen(GetShadeColor(frame, 50));
            // A pressed button gets an inner dark line at the top and left, and any other button
            // gets one at the bottom and right, so it looks pressed in or raised.
            if (down) {
                p->drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
                p->drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
            } else {
                p->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
                p->drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
            }
        }
        p->restore();
        return;
    }
    // This path uses the fixed true-XP colours instead of the menu colours.
    const double arc = m.BtnRoundArc / 2.0;
    p->setBrush(down ? m.BtnSurfaceDownColor : m.BtnSurfaceNormalColor);
    p->setPen(enabled ? m.BtnOutLineBorderColor : m.ControlDisabledBorderColor);
    p->drawRoundedRect(r, arc, arc);
    p->setPen(down ? m.BtnSurfaceDownBottomLineColor : m.BtnSurfaceBottomLineColor);
    p->drawLine(r.left() + 2, r.bottom() - 1, r.right() - 2, r.bottom() - 1);
    if (enabled && !down && (hot || focused)) {
        const QColor inner = hot ? m.BtnInnerBorderMoveColor : m.BtnInnerBorderFocusColor;
        // The second ring adds 2 to red and green (hot) or to all three channels (focus) as one
        // packed value. For example, (140,174,231) becomes (142,176,233).
        const QRgb add = hot ? 0x020200 : 0x020202;
        const QColor inner2 = QColor::fromRgb((inner.rgb() + add) & 0xffffff);
        p->setBrush(Qt::NoBrush);
        p->setPen(inner);
        p->drawRoundedRect(r.adjusted(1, 1, -1, -1), arc, arc);
        p->setPen(inner2);
        p->drawRoundedRect(r.adjusted(2, 2, -2, -2), arc, arc);
    }
    p->restore();
}

void TXPStyle::drawCheckIndicator(const QStyleOption* opt, QPainter* p, const QWidget* w, bool radio) const
{
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool enabled = opt->state & State_Enabled;
    const bool hot = (opt->state & State_MouseOver) && enabled;
    const bool focused = opt->state & State_HasFocus;
    const bool down = opt->state & State_Sunken;
    const bool checked = opt->state & State_On;
    const bool grayed = opt->state & State_NoChange;
    const bool trueXP = trueStyle(w);
    p->save();
    // Antialiasing is on only for radio circles; check boxes keep crisp square edges.
    p->setRenderHint(QPainter::Antialiasing, radio);
    p->fillRect(opt->rect, ControlColour(w));
    QRect box = opt->rect.adjusted(0, 0, -1, -1);
    // Plain radio buttons shrink one more pixel so the circle fits inside the rect.
    if (radio && !trueXP)
        box.adjust(0, 0, -1, -1);
    QColor fill = clWindow, pen = clBtnShadow;
    if (hot || focused) {
        fill = c.selectFill;
        pen = c.selectBorder;
    }
    if (down)
        fill = c.checkLighter;
    // A check box in the middle tri-state state is silver-filled, unless the true-XP colours below
    // replace the fill.
    if (grayed && !radio)
        fill = clSilver;
    if (trueXP) {
        fill = down ? m.BtnSurfaceDownColor : m.BtnSurfaceNormalColor;
        pen = down || enabled ? m.BtnOutLineBorderColor : m.ControlDisabledBorderColor;
    }
    p->setBrush(fill);
    p->setPen(pen);
    if (radio)
        p->drawEllipse(box);
    else
        p->drawRect(box);
    if (trueXP && hot) {
        p->setBrush(Qt::NoBrush);
        p->setPen(radio ? m.CheckHoverBorderColor : m.BtnInnerBorderMoveColor);
        if (radio)
            p->drawEllipse(box.adjusted(1, 1, -1, -1));
        else
            p->drawRect(box.adjusted(1, 1, -1, -1));
    }
    // The mark colour follows the state (disabled, pressed, middle state or checked), unless
    // true-XP forces the green check colour.
    QColor mark = !enabled ? c.disabled : (down ? clWindow : (grayed ? clGray : clHighlight));
    if (trueXP)
        mark = m.RdoChkControlChkColor;
    if (radio) {
        if (checked) {
            p->setPen(Qt::NoPen);
            p->setBrush(mark);
            const int inset = trueXP ? 3 : 2;
            p->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        }
    } else if (grayed) {
        // The middle state shows a filled block in the check colour instead of a tick.
        p->fillRect(QRect(opt->rect).adjusted(2, 3, -2, -3), m.RdoChkControlChkColor);
    } else if (checked) {
        const int x = opt->rect.left() + (trueXP ? 1 : 0);
        const int b = opt->rect.bottom() + 1;
        p->setPen(mark);
        // Three stacked passes make the tick three pixels thick. Each pass is a short segment down
        // and right, then a long one up and right.
        for (int i = 0; i < 3; ++i) {
            p->drawLine(x + 2, b - i - 5, x + 4, b - i - 3);
            p->drawLine(x + 4, b - i - 3, x + 9, b - i - 8);
        }
    }
    p->restore();
}

void TXPStyle::drawEditFrame(const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool enabled = opt->state & State_Enabled;
    const bool active = ((opt->state & State_MouseOver) && enabled) || (opt->state & State_HasFocus);
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt);
    // A frame option with lineWidth 0 marks a borderless edit. Its idle outline takes the parent
    // colour, and its active outline is lighter.
    const bool border = !frame || frame->lineWidth > 0;
    QColor colour;
    if (active)
        colour = NewColor(c.selectBorder, border ? 60 : 80);
    else
        colour = border ? GetShadeColor(ParentColour(w), 60) : ParentColour(w);
    // A true-XP edit fills the whole rect with the button surface. Otherwise the palette base
    // fills the inside of the one-pixel outline.
    if (trueStyle(w))
        p->fillRect(opt->rect, m.BtnSurfaceNormalColor);
    else
        p->fillRect(opt->rect.adjusted(1, 1, -1, -1), opt->palette.color(QPalette::Base));
    Frame(p, opt->rect, colour);
}

void TXPStyle::drawCombo(const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const
{
    const auto* co = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
    if (!co)
        return QProxyStyle::drawComplexControl(CC_ComboBox, opt, p, w);
    const TVXXPMenu& m = *m_owner;
    const TXPDrawColors c = m.SetGlobalColor(p->device());
    const bool enabled = opt->state & State_Enabled;
    const bool hot = (opt->state & State_MouseOver) && enabled;
    const bool focused = opt->state & State_HasFocus;
    const bool dropped = opt->state & State_On;
    const bool trueXP = trueStyle(w);
    QColor frame = ControlColour(w), face = clBtnFace, arrow = enabled ? clBlack : clWhite;
    if (hot) {
        frame = c.selectBorder;
        face = c.selectFill;
    } else if (focused) {
        frame = NewColor(c.selectBorder, 60);
        face = c.checkLight;
    }
    if (dropped) {
        frame = c.selectBorder;
        face = c.checkLighter;
        arrow = clWhite;
    }
    if (trueXP && enabled)
        frame = m.BtnOutLineBorderColor;
    const QRect r = opt->rect;
    p->save();
    p->fillRect(r, ParentColour(w));
    p->fillRect(r.adjusted(1, 1, -1, -1), opt->palette.color(QPalette::Base));
    Frame(p, r, frame);
    // The drop button is 17 pixels wide at the trailing edge.
    const int thumb = 16 + 1;
    const bool rtl = opt->direction == Qt::RightToLeft;
    const QRect button = rtl ? QRect(r.left() + 1, r.top() + 1, thumb, r.height() - 2)
                             : QRect(r.right() - thumb, r.top() + 1, thumb, r.height() - 2);
    if (trueXP) {
        p->fillRect(button, m.BtnSurfaceNormalColor);
        QColor inside = m.BtnInnerBorderFocusColor;
        // Pressed, hot and dropped are checked in that order, so the later state wins.
        if (opt->activeSubControls & SC_ComboBoxArrow && (opt->state & State_Sunken))
            inside = m.BtnSurfaceDownColor;
        if (hot)
            inside = m.ComboboxSurfaceMoveColor;
        if (dropped)
            inside = m.CheckHoverBorderColor;
        p->fillRect(button.adjusted(1, 1, -1, -1), inside);
        QPen pen(m.ComboBoxChkColor, 2);
        p->setPen(pen);
        // A 2-pixel chevron, 8 wide and 4 tall, centred in the button.
        const int x = button.center().x() - 4, y = button.center().y() - 2;
        p->drawLine(x, y, x + 4, y + 4);
        p->drawLine(x + 4, y + 4, x + 8, y);
    } else {
        p->fillRect(button, face);
        // A 5-pixel strip in the control colour separates the button from the text, with a
        // frame-coloured line on its side away from the button.
        const int sepX = rtl ? button.right() + 1 : button.left() - 5;
        p->fillRect(QRect(sepX, r.top() + 1, 5, r.height() - 2), ControlColour(w));
        p->setPen(frame);
        p->drawLine(rtl ? sepX + 4 : sepX, r.top() + 1, rtl ? sepX + 4 : sepX, r.bottom() - 1);
        p->setPen(arrow);
        // A small triangle of 5, 3 and 1 pixels, placed at most 10 pixels below the top.
        const int x = rtl ? r.left() + 5 : r.right() - 10 - 4;
        const int y = r.top() + std::min(10, r.height() / 2 - 1);
        p->drawLine(x, y, x + 4, y);
        p->drawLine(x + 1, y + 1, x + 3, y + 1);
        p->drawPoint(x + 2, y + 2);
    }
    p->restore();
}

void TXPStyle::drawGroupBox(const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const
{
    const auto* gb = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
    if (!gb)
        return QProxyStyle::drawComplexControl(CC_GroupBox, opt, p, w);
    const QColor colour = ControlColour(w);
    const QFontMetrics fm(w ? w->font() : QFont());
    const int textWidth = gb->text.isEmpty() ? 0 : fm.horizontalAdvance(gb->text) + 4;
    // The frame's top edge runs through the middle of the title line.
    const int top = opt->rect.top() + fm.height() / 2;
    const QRect frame(opt->rect.left(), top, opt->rect.width(), opt->rect.bottom() - top + 1);
    const bool rtl = opt->direction == Qt::RightToLeft;
    p->save();
    const QColor light = NewColor(colour, 60), dark = GetShadeColor(colour, 60);
    // A light frame offset one pixel down and right, with a dark frame over it, gives an etched
    // line.
    Frame(p, frame.adjusted(1, 1, 0, 0), light);
    Frame(p, frame.adjusted(0, 0, -1, -1), dark);
    if (textWidth > 0) {
        const QRect textRect = rtl ? QRect(frame.right() - 9 - textWidth, opt->rect.top(), textWidth, fm.height())
                                   : QRect(frame.left() + 9, opt->rect.top(), textWidth, fm.height());
        // The title's background covers the frame under the text, 9 pixels in from the leading
        // edge.
        p->fillRect(textRect, colour);
        p->setPen(gb->textColor.isValid() ? gb->textColor : opt->palette.color(QPalette::WindowText));
        p->drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, gb->text);
    }
    p->restore();
    if (gb->subControls & SC_GroupBoxCheckBox) {
        QStyleOptionButton box;
        // The common option fields (state, palette, direction) carry over to the check box, and
        // its rect is then replaced by the sub-control area.
        box.QStyleOption::operator=(*gb);
        box.rect = subControlRect(CC_GroupBox, opt, SC_GroupBoxCheckBox, w);
        drawPrimitive(PE_IndicatorCheckBox, &box, p, w);
    }
}

void TXPStyle::drawPanelFrame(const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const auto* fo = qstyleoption_cast<const QStyleOptionFrame*>(opt);
    // Frames without a shape or a line width are left to the base style.
    if (!fo || fo->frameShape == QFrame::NoFrame || fo->lineWidth <= 0)
        return QProxyStyle::drawControl(CE_ShapedFrame, opt, p, w);
    const QColor colour = ControlColour(w);
    const bool lowered = fo->state & State_Sunken;
    const QColor top = lowered ? GetShadeColor(colour, 60) : NewColor(colour, 60);
    const QColor bottom = lowered ? NewColor(colour, 60) : GetShadeColor(colour, 60);
    QRect r = opt->rect;
    // One ring is drawn per unit of lineWidth, each inset by one. Sunken frames swap the dark and
    // light sides so they look pressed in.
    for (int i = 0; i < fo->lineWidth; ++i) {
        p->setPen(top);
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(bottom);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}

// ---- The hooks ----------------------------------------------------------------------------------

TControlSubClass::TControlSubClass(TVXXPMenu* owner, QWidget* control, TXPStyle* style)
    : QObject(owner)
    , m_owner(owner)
    , m_control(control)
{
    // Whether the widget had its own style is recorded so that Release can restore exactly that.
    m_hadOwnStyle = control->testAttribute(Qt::WA_SetStyle);
    if (m_hadOwnStyle)
        m_oldStyle = control->style();
    m_hadHover = control->testAttribute(Qt::WA_Hover);
    // Hover must be on for State_MouseOver to reach the hot-state painting; its former value is
    // restored on release.
    control->setAttribute(Qt::WA_Hover, true);
    control->setStyle(style);
    control->update();
}

TControlSubClass::~TControlSubClass() { Release(); }

void TControlSubClass::Release()
{
    // Release does its work once, whether it is called directly or from the destructor.
    if (m_released)
        return;
    m_released = true;
    // A control that is already gone has nothing to restore.
    if (!m_control)
        return;
    m_control->setStyle(m_hadOwnStyle ? m_oldStyle.data() : nullptr);
    m_control->setAttribute(Qt::WA_Hover, m_hadHover);
    m_control->update();
}

// ---- The component ------------------------------------------------------------------------------

namespace {
// The kind of control `w` is, as a TXPControl bit (0 for none). A kind without a Qt twin
// matches nothing.
unsigned ControlKind(const QWidget* w)
{
    // Button kinds compare the exact class name, so their subclasses match nothing except
    // TVXBitBtn and TVXPanel. Editor kinds use qobject_cast and match subclasses.
    const QByteArray cls = w->metaObject()->className();
    if (qobject_cast<const QComboBox*>(w))
        return xcCombo;
    if (qobject_cast<const QLineEdit*>(w))
        return xcEdit;
    if (qobject_cast<const QPlainTextEdit*>(w))
        return xcMemo;
    if (qobject_cast<const QTextEdit*>(w))
        return xcRichEdit;
    if (qobject_cast<const QCheckBox*>(w))
        return xcCheckBox;
    if (qobject_cast<const QRadioButton*>(w))
        return xcRadioButton;
    if (cls == "QPushButton")
        return xcButton;
    if (cls == "TVXBitBtn")
        return xcBitBtn;
    if (cls == "QToolButton")
        return xcSpeedButton;
    if (qobject_cast<const QGroupBox*>(w))
        return xcGroupBox;
    if (cls == "QFrame" || cls == "TVXPanel")
        return xcPanel;
    return 0;
}

// The kind of container `parent` is, as a TXPContainer bit (0 for none).
unsigned ContainerKind(const QWidget* parent, const QWidget* form)
{
    if (!parent)
        return 0;
    // A plain widget holding a form's controls (a layout's client) belongs to the form.
    if (parent == form || qstrcmp(parent->metaObject()->className(), "QWidget") == 0)
        return xccForm;
    if (qobject_cast<const QToolBar*>(parent))
        return xccToolbar;
    if (qobject_cast<const QGroupBox*>(parent))
        return xccGroupBox;
    const QWidget* grand = parent->parentWidget();
    // A tab page is the widget inside the QStackedWidget that a QTabWidget holds.
    if (qobject_cast<const QStackedWidget*>(grand) && qobject_cast<const QTabWidget*>(grand->parentWidget()))
        return xccTabSheet;
    // A scroll box's content widget sits in the viewport, two levels below the QScrollArea, and
    // must be that area's widget().
    if (grand && qobject_cast<const QScrollArea*>(grand->parentWidget())
        && static_cast<const QScrollArea*>(grand->parentWidget())->widget() == parent)
        return xccScrollBox;
    if (qobject_cast<const QFrame*>(parent) && !qobject_cast<const QAbstractScrollArea*>(parent))
        return xccPanel;
    return 0;
}

// Subclasses of QToolButton do not count.
bool IsExactToolButton(const QObject* o) { return qstrcmp(o->metaObject()->className(), "QToolButton") == 0; }
} // namespace

TVXXPMenu::TVXXPMenu(QWidget* form)
    : QObject(form)
    , m_form(form)
    , m_style(new TXPStyle(this))
{
    setObjectName(u"XPMenu"_s);
    // The style is parented to this object so it is deleted with it.
    m_style->setParent(this);
    Color = clBtnFace;
    IconBackColor = clBtnFace;
    m_menuBarColour = clBtnFace;
    SelectColor = clHighlight;
    SelectBorderColor = clHighlight;
    m_fontColour = clMenuText;
    SelectFontColor = clMenuText;
    DisabledColor = clInactiveCaption;
    SeparatorColor = clBtnFace;
    CheckedColor = clHighlight;
    // The font starts as the application's menu font; SetFont replaces it.
    m_font = QApplication::font("QMenu");
    resetButtonColours();
}

TVXXPMenu::~TVXXPMenu()
{
    // Every taken widget gets its style back before the owner goes.
    unhookAll();
}

TVXXPMenu* FindXPMenu(const QWidget* form)
{
    // Only direct children of the form are searched.
    return form ? form->findChild<TVXXPMenu*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TVXXPMenu::resetButtonColours()
{
    BtnOutLineBorderColor = QColor(0, 60, 115);
    BtnInnerBorderMoveColor = QColor(255, 178, 49);
    BtnInnerBorderFocusColor = QColor(140, 174, 231);
    BtnSurfaceNormalColor = QColor(255, 251, 247);
    BtnSurfaceDownColor = QColor(231, 231, 222);
    BtnSurfaceBottomLineColor = QColor(231, 231, 222);
    BtnSurfaceDownBottomLineColor = QColor(239, 235, 231);
    RdoChkControlChkColor = QColor(0, 162, 0);
    ComboBoxChkColor = QColor(74, 105, 140);
    ComboboxSurfaceMoveColor = QColor(214, 231, 255);
    ControlDisabledBorderColor = QColor(198, 199, 181);
    CheckHoverBorderColor = QColor(140, 162, 247);
}

void TVXXPMenu::SetFont(const QFont& font, const QColor& colour)
{
    m_font = font;
    m_fontColour = colour;
    redrawMenuBar();
}

void TVXXPMenu::SetMenuBarColor(const QColor& colour)
{
    m_menuBarColour = colour;
    redrawMenuBar();
}

void TVXXPMenu::SetUseSystemColors(bool on)
{
    m_useSystemColors = on;
    redrawMenuBar();
}

void TVXXPMenu::SetXPContainers(unsigned set)
{
    changeSet(m_containers, set);
}

void TVXXPMenu::SetXPControls(unsigned set)
{
    changeSet(m_controls, set);
}

void TVXXPMenu::changeSet(unsigned& which, unsigned set)
{
    // An unchanged set does nothing.
    if (set == which)
        return;
    // What the old set took over is given back before the new set takes over.
    if (m_active)
        InitComponent(m_form, false, true);
    // While the owner is active, the widgets taken under the old set are released before the new
    // set is stored and walked again.
    which = set;
    if (m_active)
        InitComponent(m_form, true, true);
}

void TVXXPMenu::SetControlUseTrueXPStyle(bool on)
{
    // Turning the true style on resets the button colours to their defaults; turning it off keeps
    // whatever colours were set.
    m_controlTrueStyle = on;
    if (on)
        resetButtonColours();
}

void TVXXPMenu::SetActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    // Turning on walks the form and hooks matching widgets. Turning off removes the form's filter
    // and releases every hook. The menu bar is redrawn in both cases.
    InitComponent(m_form, on, true);
    redrawMenuBar();
}

void TVXXPMenu::redrawMenuBar()
{
    // Only a QMainWindow form has a menu widget to redraw.
    if (auto* window = qobject_cast<QMainWindow*>(m_form.data()))
        if (QWidget* bar = window->menuWidget())
            bar->update();
}

TXPDrawColors TVXXPMenu::SetGlobalColor(const QPaintDevice* device) const
{
    TXPDrawColors c;
    // A 16-bit device draws plain: no dimming, no gradient, the plain colours.
    c.trueColour = !device || device->depth() > 16;
    // A null device counts as true colour.
    const bool tc = c.trueColour;
    c.menuBack = Color;
    c.iconBack = IconBackColor;
    // The selection fill is the selection colour lightened by 68. For example, (0,120,215) becomes
    // (173,212,242).
    c.selectFill = tc ? NewColor(SelectColor, 68) : SelectColor;
    c.checkLight = tc ? NewColor(SelectColor, 80) : clWhite;
    c.checkLighter = tc ? NewColor(SelectColor, 50) : clSilver;
    c.flatShadow1 = tc ? GetShadeColor(clBtnFace, 90) : clBtnShadow;
    c.flatShadow2 = tc ? GetShadeColor(clBtnFace, 76) : clBtnShadow;
    c.selectBorder = SelectBorderColor;
    c.selectFont = SelectFontColor;
    c.menuBar = m_menuBarColour;
    c.disabled = DisabledColor;
    c.checkedFrame = CheckedColor;
    c.separator = SeparatorColor;
    c.font = m_font;
    c.fontColour = m_fontColour;
    // System colours replace the stored fields, using one set for true-colour devices and one for
    // 16-bit devices.
    if (m_useSystemColors) {
        c.font = QApplication::font("QMenu");
        c.fontColour = clMenuText;
        c.selectFont = clMenuText;
        if (tc) {
            c.menuBack = NewColor(clBtnFace, 86);
            c.iconBack = NewColor(clBtnFace, 16);
            c.selectFill = NewColor(clHighlight, 68);
            c.selectBorder = clHighlight;
            c.menuBar = clBtnFace;
            c.disabled = NewColor(clBtnShadow, 10);
            c.separator = NewColor(clBtnShadow, 25);
            c.checkedFrame = clHighlight;
            c.checkLight = NewColor(clHighlight, 80);
            c.checkLighter = NewColor(clHighlight, 50);
        } else {
            c.menuBack = clWhite;
            c.iconBack = clBtnFace;
            c.selectFill = clWhite;
            c.selectBorder = clHighlight;
            c.menuBar = clBtnFace;
            c.disabled = clBtnShadow;
            c.checkedFrame = clHighlight;
            c.separator = clBtnShadow;
            c.checkLight = clWhite;
            c.checkLighter = clWhite;
        }
    }
    return c;
}

QList<QWidget*> TVXXPMenu::TakenOver() const
{
    QList<QWidget*> list;
    // Entries whose hook or control is gone are skipped.
    for (const auto& h : m_hooks)
        if (h && h->Control())
            list << h->Control();
    return list;
}

bool TVXXPMenu::IsTakenOver(const QWidget* widget) const
{
    for (const auto& h : m_hooks)
        if (h && h->Control() == widget)
            return true;
    return false;
}

void TVXXPMenu::hook(QWidget* w)
{
    if (!w || IsTakenOver(w))
        return;
    // The hook installs the style at once. Menus and menu bars are also watched so that sub-menus
    // added later are caught.
    m_hooks << new TControlSubClass(this, w, m_style);
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w))
        w->installEventFilter(this);
}

void TVXXPMenu::unhookAll()
{
    // The list is copied and emptied first. Each hook restores its control's style as it is
    // deleted.
    const auto hooks = m_hooks;
    m_hooks.clear();
    for (const auto& h : hooks)
        if (h) {
            if (h->Control())
                h->Control()->removeEventFilter(this);
            delete h.data();
        }
}

bool TVXXPMenu::wantsControl(QWidget* w) const
{
    // The control kind must be in the control set, and its parent's kind must be in the container
    // set.
    const unsigned kind = ControlKind(w);
    if (!kind || !(m_controls & kind))
        return false;
    const QWidget* parent = w->parentWidget();
    const unsigned container = ContainerKind(parent, m_form);
    if (!container || !(m_containers & container))
        return false;
    // A keep-look tag on either the control or its parent excludes it.
    return Tag(w) != kTagKeepLook && Tag(parent) != kTagKeepLook;
}

void TVXXPMenu::walk(QWidget* container, bool enable)
{
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || Tag(w) == kTagKeepLook)
            continue;
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            bool underBar = false;
            // A menu counts as a main-menu drop-down when any of its ancestors is a menu bar.
            for (QWidget* p = menu->parentWidget(); p; p = p->parentWidget())
                if (qobject_cast<QMenuBar*>(p))
                    underBar = true;
            if (enable && (m_controls & (underBar ? xcMainMenu : xcPopupMenu)))
                hook(menu);
            // Sub-menus parented to this menu are walked even when the menu itself is not hooked.
            walk(menu, enable);
            continue;
        }
        // The windows the form hosts (dialogs, MDI children) keep their own look.
        if (w->isWindow() || qobject_cast<QMdiArea*>(w) || qobject_cast<QMdiSubWindow*>(w))
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            if (enable && (m_controls & xcMainMenu))
                hook(bar);
            walk(bar, enable);
            continue;
        }
        if (auto* toolBar = qobject_cast<QToolBar*>(w)) {
            // Only plain tool buttons are drawn in the menus' style; a bar of other buttons
            // keeps its look.
            QList<QToolButton*> buttons;
            // Qt's extension button on an overflowing tool bar is skipped by its object name.
            for (QObject* o : toolBar->children())
                if (IsExactToolButton(o) && Tag(o) != kTagKeepLook && o->objectName() != "qt_toolbar_ext_button"_L1)
                    buttons << static_cast<QToolButton*>(o);
            // The bar itself is taken only when it holds at least one eligible button.
            if (enable && (m_controls & xcToolbar) && !buttons.isEmpty()) {
                hook(toolBar);
                for (QToolButton* b : buttons)
                    hook(b);
            }
            walk(toolBar, enable);
            continue;
        }
        // Any other widget is hooked when its kind and container are enabled, and its children are
        // walked in either case.
        if (enable && wantsControl(w))
            hook(w);
        walk(w, enable);
    }
}

void TVXXPMenu::InitComponent(QWidget* container, bool enable, bool update)
{
    if (!container)
        return;
    if (!enable) {
        if (container == m_form) {
            container->removeEventFilter(this);
            unhookAll();
        } else {
            // For a part of the form, only hooks on the container itself or on widgets inside it
            // are released.
            const QList<QWidget*> inside = container->findChildren<QWidget*>();
            for (auto& h : m_hooks)
                if (h && (h->Control() == container || inside.contains(h->Control()))) {
                    h->Control()->removeEventFilter(this);
                    delete h.data();
                }
            m_hooks.removeAll(nullptr);
        }
    } else {
        if (container == m_form)
            container->installEventFilter(this);
        walk(container, true);
    }
    // Every widget still taken over is repainted so it picks up its current look.
    if (update)
        for (QWidget* w : TakenOver())
            w->update();
}

bool TVXXPMenu::eventFilter(QObject* watched, QEvent* event)
{
    // While inactive the filter ignores everything. It never consumes an event.
    if (!m_active)
        return false;
    // Menus that appear later (a sub-menu added to a taken menu, a popup menu of the form)
    // are taken over as they arrive.
    if (event->type() == QEvent::ActionAdded) {
        auto* ae = static_cast<QActionEvent*>(event);
        // ActionAdded arrives on a watched menu or bar. A sub-menu attached to the new action is
        // taken when neither is tagged and the matching menu kind is enabled.
        if (QMenu* sub = ae->action() ? ae->action()->menu<QMenu*>() : nullptr)
            if (Tag(sub) != kTagKeepLook && Tag(watched) != kTagKeepLook
                && (m_controls & (qobject_cast<QMenuBar*>(watched) ? xcMainMenu : xcPopupMenu)))
                hook(sub);
    } else if (event->type() == QEvent::ChildPolished && watched == m_form) {
        // ChildPolished on the form catches popup menus created as the form's children after it
        // became active.
        auto* ce = static_cast<QChildEvent*>(event);
        if (auto* menu = qobject_cast<QMenu*>(ce->child()))
            if (Tag(menu) != kTagKeepLook && (m_controls & xcPopupMenu))
                hook(menu);
    }
    return false;
}

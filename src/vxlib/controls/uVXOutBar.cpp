/*
 * Draws a vertical bar of panel tabs with the current panel's buttons in the free space under its
 * tab; the following tabs are pushed to the bottom. layoutBar computes the tab rectangles and the
 * button area, and layoutButtons places the visible run of buttons from m_first to m_last and the
 * scroll arrows. paintEvent and the hit tests read only those stored rectangles, so any change of
 * panels, size or index needs a layout before painting. Presses record a pressed tab, button or
 * arrow and releases act on it, while a timer repeats arrow scrolling.
 */
#include "uVXOutBar.h"

#include "uVXColors.h"
#include "uVXConventions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// A rectangle given by its edges, right and bottom exclusive.
QRect R(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
// Right and Bottom give the exclusive edge, one past QRect::right() and bottom(); for R(1, 5, 11,
// 9) they return 11 and 9.
int Right(const QRect& r) { return r.left() + r.width(); }
int Bottom(const QRect& r) { return r.top() + r.height(); }

// A one-pixel frame, `topLeft` on the top and left edges, `bottomRight` on the others.
void Frame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight, int width = 1)
{
    QRect f = r;
    // Each pass draws one ring and steps one pixel inward, so width 2 gives two nested rings of
    // the same colours.
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        // The bottom-right pen draws last and so owns the top-right and bottom-left corner pixels.
        p.setPen(bottomRight);
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomRight());
        f.adjust(1, 1, -1, -1);
    }
}
} // namespace

void TSWOutButton::Assign(const TSWOutButton& other)
{
    // The rectangles are not copied; they come only from layoutButtons.
    Text = other.Text;
    ImageIndex = other.ImageIndex;
    onClick = other.onClick;
}

void TSWOutPanel::Assign(const TSWOutPanel& other)
{
    // Only the text is copied; the buttons are not.
    Text = other.Text;
}

TVXOutBar::TVXOutBar(QWidget* parent)
    : QWidget(parent)
    , m_repeat(new QTimer(this))
{
    // Keeps the current height and makes the width 150.
    resize(150, height());
    // Tracking delivers moves without a pressed button, which mouseMoveEvent needs for the hover
    // highlight.
    setMouseTracking(true);
    m_repeat->setInterval(kRepeatInterval);
    connect(m_repeat, &QTimer::timeout, this, &TVXOutBar::repeatStep);
}

int TVXOutBar::LaidOutPanels() const
{
    // Panels past kMaxPanels stay in the list but get no tab, no layout and no hit test.
    return std::min<int>(int(m_panels.size()), kMaxPanels);
}

void TVXOutBar::PanelsChanged()
{
    layoutBar();
    update();
}

void TVXOutBar::SetPanelIndex(int index)
{
    // The hover state is cleared even when the index does not change.
    m_hotTab = -1;
    m_hotButton = -1;
    if (index == m_panelIndex)
        return;
    m_panelIndex = index;
    layoutBar();
    update();
}

void TVXOutBar::SetTabHeight(int height)
{
    if (height == m_tabHeight)
        return;
    m_tabHeight = height;
    layoutBar();
    update();
}

void TVXOutBar::Loaded()
{
    // Walking from the end keeps the indices still to be visited valid while panels are removed.
    for (qsizetype i = m_panels.size() - 1; i >= 0; --i) {
        const TSWOutPanel& panel = m_panels[i];
        if (VersionRemoved(panel.VersionIndex) || ServiceRemoved(panel.IsService)) {
            m_panels.removeAt(i);
            continue;
        }
        auto& buttons = m_panels[i].Buttons;
        buttons.removeIf([](const TSWOutButton& b) { return VersionRemoved(b.versionIndex); });
    }
    PanelsChanged();
}

const QList<QPixmap>& TVXOutBar::listOf(const TSWOutPanel& panel) const
{
    return panel.SmallImages ? SmallImages : Images;
}

void TVXOutBar::layoutBar()
{
    const int n = LaidOutPanels();
    // A stored index beyond the panels is brought inside them.
    if (n > 0)
        m_panelIndex = std::clamp(m_panelIndex, 0, n - 1);
    // The tabs and the one-pixel border take their share of the height: 300 pixels with 4 tabs of
    // 24 leave 300 - 96 - 2 = 202.
    m_freeHeight = height() - n * m_tabHeight - 2;
    int y = 1;
    m_area = QRect();
    for (int i = 0; i < n; ++i) {
        TSWOutPanel& panel = m_panels[i];
        // Each tab covers m_tabHeight - 1 rows, leaving a one-pixel gap before the next slot.
        panel.TabRect = R(1, y, width() - 2, y + m_tabHeight - 1);
        y += m_tabHeight;
        if (i == m_panelIndex) {
            // Skipping the free height after the current tab is what moves the following tabs to
            // the bottom.
            y += m_freeHeight;
            const int tabBottom = Bottom(panel.TabRect);
            // The area starts where the next tab slot would start and is m_freeHeight - 1 rows
            // tall.
            m_area = R(1, tabBottom + 1, width() - 2, tabBottom + m_freeHeight);
        }
    }
    // Every full layout starts the button list again at its first button.
    layoutButtons(true);
}

void TVXOutBar::layoutButtons(bool resetFirst)
{
    if (resetFirst)
        m_first = 0;
    m_upVisible = m_downVisible = false;
    m_last = -1;
    // Here m_last stays -1, below m_first, so painting and hit tests see no buttons and no arrows
    // show.
    if (m_area.isNull() || m_panelIndex < 0 || m_panelIndex >= LaidOutPanels())
        return;
    const int left = m_area.left(), top = m_area.top(), right = Right(m_area), bottom = Bottom(m_area);
    // Both arrows are 19-pixel squares 6 pixels in from the area's right edge, one 5 pixels below
    // its top and one 6 above its bottom.
    m_up = R(right - 25, top + 5, right - 6, top + 24);
    m_down = R(right - 25, bottom - 25, right - 6, bottom - 6);
    TSWOutPanel& panel = m_panels[m_panelIndex];
    const QList<QPixmap>& list = listOf(panel);
    if (panel.Buttons.isEmpty() || list.isEmpty())
        return;
    // The first image's size stands for every image of the list.
    const int iw = list.first().width(), ih = list.first().height();
    // Example: 16-pixel small images give rows of 25 pixels, and 32-pixel large images give rows
    // of 60.
    const int rowHeight = panel.SmallImages ? ih + 9 : ih + 28;
    const int count = int(panel.Buttons.size());
    // A scroll past either end is pulled back inside the buttons.
    m_first = std::clamp(m_first, 0, count - 1);
    // An area 119 tall with rows of 60 gives (119 + 1) / 60 = 2 rows, so from m_first 0 m_last is
    // 1; a row that does not fit is cut by the clip in paintEvent.
    m_last = std::min((m_area.height() + 1) / std::max(rowHeight, 1) + m_first - 1, count - 1);
    int y = top + 2;
    for (int i = m_first; i <= m_last; ++i) {
        TSWOutButton& b = panel.Buttons[i];
        b.ItemRect = R(left + 2, y, right - 2, y + rowHeight - 1);
        if (panel.SmallImages) {
            // A small image's frame is 4 pixels wider and taller than the image and sits at the
            // row's left; the text goes to its right.
            b.ImageRect = R(b.ItemRect.left() + 2, b.ItemRect.top() + 2, b.ItemRect.left() + iw + 6,
                            b.ItemRect.top() + ih + 6);
        } else {
            // A large image's frame is 10 pixels wider than the image and is centred across the
            // area, with the text below it.
            const int x = b.ItemRect.left() + (m_area.width() - iw - 10) / 2;
            b.ImageRect = R(x, b.ItemRect.top() + 4, x + iw + 10, b.ItemRect.top() + ih + 12);
        }
        y += rowHeight;
    }
    // An arrow shows only when buttons lie beyond that end.
    m_upVisible = m_first > 0;
    m_downVisible = m_last < count - 1;
}

void TVXOutBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBar();
    // The handler runs after the layout, so it sees the new rectangles.
    if (OnResize)
        OnResize();
}

void TVXOutBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), clGray);
    Frame3D(p, rect(), clBlack, clBtnHighlight);
    const int n = LaidOutPanels();
    for (int i = 0; i < n; ++i) {
        const TSWOutPanel& panel = m_panels[i];
        const QRect& t = panel.TabRect;
        p.fillRect(t, clSilver);
        p.setPen(clBlack);
        p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, panel.Text);
        // Pressed gives a two-ring sunken frame and hover a raised one; every other tab gets the
        // plain frame.
        if (i == m_pressedTab)
            Frame3D(p, t, clBtnShadow, clBtnHighlight, 2);
        else if (i == m_hotTab)
            Frame3D(p, t, clBtnHighlight, clBlack);
        else
            Frame3D(p, t, cl3DLight, clBtnShadow);
    }
    if (m_area.isNull())
        return;
    p.fillRect(m_area, clGray);
    // m_last below m_first means there are no buttons to draw.
    if (m_panelIndex < 0 || m_panelIndex >= n || m_last < m_first)
        return;
    const TSWOutPanel& panel = m_panels[m_panelIndex];
    const QList<QPixmap>& list = listOf(panel);
    p.save();
    // The clip keeps a partly fitting last row inside the area.
    p.setClipRect(m_area);
    for (int i = m_first; i <= m_last; ++i) {
        const TSWOutButton& b = panel.Buttons[i];
        if (i == m_pressedButton)
            Frame3D(p, b.ImageRect, clBlack, clSilver);
        else if (i == m_hotButton)
            Frame3D(p, b.ImageRect, clSilver, clBlack);
        else
            Frame3D(p, b.ImageRect, clGray, clGray);
        // An ImageIndex outside the list gives a null pixmap, so no image is drawn, though the
        // text still is.
        const QPixmap image = list.value(b.ImageIndex);
        const QSize size = image.isNull() ? (panel.SmallImages ? QSize(16, 16) : QSize(24, 24)) : image.size();
        const QPoint at(b.ImageRect.left() + (b.ImageRect.width() - size.width()) / 2,
                        b.ImageRect.top() + (b.ImageRect.height() - size.height()) / 2);
        if (!image.isNull())
            p.drawPixmap(at, image);
        p.setPen(clWhite);
        if (panel.SmallImages) {
            // The text runs from 4 pixels right of the image frame to the row's right edge.
            const QRect text(Right(b.ImageRect) + 4, b.ItemRect.top(), Right(b.ItemRect) - Right(b.ImageRect) - 4,
                             b.ItemRect.height());
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, b.Text);
        } else {
            // The text fills the rows from 2 pixels below the image frame to the row's bottom.
            const QRect text(b.ItemRect.left(), Bottom(b.ImageRect) + 2, b.ItemRect.width(),
                             Bottom(b.ItemRect) - Bottom(b.ImageRect) - 2);
            p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, b.Text);
        }
    }
    p.restore();
    auto arrow = [&](const QRect& r, bool pressed, bool up) {
        p.fillRect(r, clSilver);
        if (pressed) {
            Frame3D(p, r, clBlack, clWhite);
            Frame3D(p, r.adjusted(1, 1, -1, -1), clGray, cl3DLight);
        } else {
            Frame3D(p, r, cl3DLight, clBlack);
            Frame3D(p, r.adjusted(1, 1, -1, -1), clWhite, clGray);
        }
        // A triangle of five lines, 8, 6, 4, 2 and 0 pixels wide.
        const int cx = r.left() + r.width() / 2, cy = r.top() + r.height() / 2;
        p.setPen(clBlack);
        for (int i = 0; i < 5; ++i) {
            const int half = 4 - i;
            // Up draws the widest line lowest, so the point is at the top; down reverses that.
            const int y = up ? cy + 2 - i : cy - 2 + i;
            p.drawLine(cx - half, y, cx + half, y);
        }
    };
    if (m_upVisible)
        arrow(m_up, m_upPressed, true);
    if (m_downVisible)
        arrow(m_down, m_downPressed, false);
}

int TVXOutBar::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < LaidOutPanels(); ++i)
        if (m_panels[i].TabRect.contains(pos))
            return i;
    return -1;
}

int TVXOutBar::buttonAt(const QPoint& pos, bool imageOnly) const
{
    if (m_panelIndex < 0 || m_panelIndex >= LaidOutPanels())
        return -1;
    const TSWOutPanel& panel = m_panels[m_panelIndex];
    for (int i = m_first; i <= m_last && i < panel.Buttons.size(); ++i)
        if ((imageOnly ? panel.Buttons[i].ImageRect : panel.Buttons[i].ItemRect).contains(pos))
            return i;
    return -1;
}

void TVXOutBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The arrows lie over the button area, so they are tested before the buttons.
    if (m_upVisible && m_up.contains(pos)) {
        m_upPressed = true;
        // The press itself does not scroll; steps come from the timer and from the release.
        m_repeat->start();
    } else if (m_downVisible && m_down.contains(pos)) {
        m_downPressed = true;
        m_repeat->start();
    } else if (const int tab = tabAt(pos); tab >= 0) {
        m_pressedTab = tab;
        m_hotButton = -1;
    } else if (const int button = buttonAt(pos, true); button >= 0) {
        m_pressedButton = button;
    }
    update();
}

void TVXOutBar::repeatStep()
{
    // The visibility checks stop scrolling at either end; when neither applies the timer stops.
    if (m_upPressed && m_upVisible) {
        --m_first;
        layoutButtons(false);
    } else if (m_downPressed && m_downVisible) {
        ++m_first;
        layoutButtons(false);
    } else {
        m_repeat->stop();
    }
    update();
}

void TVXOutBar::mouseReleaseEvent(QMouseEvent*)
{
    if (m_upPressed || m_downPressed) {
        m_repeat->stop();
        // The release scrolls one more step, so a click shorter than kRepeatInterval moves the
        // list by exactly one button.
        if (m_upPressed && m_upVisible)
            --m_first;
        else if (m_downPressed && m_downVisible)
            ++m_first;
        m_upPressed = m_downPressed = false;
        layoutButtons(false);
    } else if (m_pressedTab >= 0) {
        const int tab = std::exchange(m_pressedTab, -1);
        // The release position is not checked: pressing a tab and releasing anywhere selects its
        // panel, and then its onClick runs.
        SetPanelIndex(tab);
        if (tab < m_panels.size() && m_panels[tab].onClick)
            m_panels[tab].onClick();
    } else if (m_pressedButton >= 0) {
        // Pressed states are cleared before the handlers run, so the repaint after them shows
        // nothing pressed.
        const int button = std::exchange(m_pressedButton, -1);
        if (m_panelIndex >= 0 && m_panelIndex < m_panels.size()) {
            const auto& buttons = m_panels[m_panelIndex].Buttons;
            if (button < buttons.size() && buttons[button].onClick)
                buttons[button].onClick();
        }
    }
    update();
}

void TVXOutBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int tab = tabAt(pos);
    setCursor(tab >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The hover highlight of the tabs changes only while the left button is up.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (tab != m_hotTab) {
            m_hotTab = tab;
            update();
        }
        // An index past the panels, such as one left after removing panels, is moved to the last
        // panel.
        if (m_panelIndex >= m_panels.size() && !m_panels.isEmpty())
            SetPanelIndex(int(m_panels.size()) - 1);
    }
    // The hot button follows the mouse even while a button is held.
    const int button = buttonAt(pos, false);
    if (button != m_hotButton) {
        m_hotButton = button;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

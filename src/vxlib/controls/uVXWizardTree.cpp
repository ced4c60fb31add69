/*
 * Paints the steps of a wizard as coloured boxes with captions, and turns a left-button release on
 * a step into a change of the selected step. paintEvent rebuilds m_rects on every paint and calls
 * DrawStep for each step, which records that step's box-and-caption area. StepRect and the click
 * handling therefore reflect only the last paint. On a click, OnChanging may veto the new step
 * before SetItemIndex stores it and OnChange is called.
 */
#include "uVXWizardTree.h"

#include <QMouseEvent>
#include <QPainter>

TVXWizardTree::TVXWizardTree(QWidget* parent)
    : QWidget(parent)
    , m_items({QStringLiteral("Start"), QStringLiteral("First Page"), QStringLiteral("Second Page"),
               QStringLiteral("Finish")})
    , m_color(0, 128, 128)
    , m_boxColor(255, 255, 0)
    , m_selectedBoxColor(0, 255, 0)
    , m_lineColor(255, 0, 0)
{
    // Captions are white on the teal default background; DrawStep takes its caption pen from
    // WindowText of this palette.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    resize(133, 140);
}

void TVXWizardTree::SetItems(const QStringList& items)
{
    m_items = items;
    update();
}

void TVXWizardTree::SetItemIndex(int index)
{
    // Out-of-range and unchanged indices return without a repaint; -1 leaves no step selected.
    if (index < -1 || index >= m_items.size() || index == m_itemIndex)
        return;
    m_itemIndex = index;
    update();
}

QRect TVXWizardTree::StepRect(int index) const
{
    // An index not covered by the last paint gives an empty QRect, and so does any index before
    // the first paint.
    return index >= 0 && size_t(index) < m_rects.size() ? m_rects[size_t(index)] : QRect();
}

int TVXWizardTree::StepX(int index) const
{
    const int last = int(m_items.size()) - 1;
    // The first and last steps sit in the left column; the others are indented by a box width plus
    // one more space. With the defaults, the end steps are at 4 + 4 = 8 and the middle steps at 4
    // + 16 + 8 = 28.
    return index == 0 || index == last ? m_leftMargin + m_hSpace : m_leftMargin + m_boxWidth + 2 * m_hSpace;
}

void TVXWizardTree::DrawStep(QPainter& p, int index, bool selected, int y)
{
    if (index < 0 || index >= m_items.size())
        return;
    const int last = int(m_items.size()) - 1;
    const int x = StepX(index);
    p.fillRect(QRect(x, y, m_boxWidth, m_boxHeight), selected ? m_selectedBoxColor : m_boxColor);
    int textX = x + m_boxWidth + m_hSpace;
    // End steps leave half a box plus a space between box and caption, where the connector turns.
    // With the defaults: box 8..23, caption at 28 + 8 + 4 = 40.
    if (index == 0 || index == last)
        textX += m_boxWidth / 2 + m_hSpace;
    QFont f = font();
    f.setBold(selected);
    p.setFont(f);
    const int width = QFontMetrics(f).horizontalAdvance(m_items.at(index));
    const QRect caption(textX, y, width, m_boxHeight);
    p.fillRect(caption, m_color);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_items.at(index));
    // The recorded hit area covers the box, the gap and the caption as one rectangle;
    // mouseReleaseEvent tests clicks against it.
    m_rects[size_t(index)] = QRect(QPoint(x, y), QPoint(x + m_boxWidth + m_hSpace + width - 1, y + m_boxHeight - 1));
}

void TVXWizardTree::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    const int n = int(m_items.size());
    // The areas are reset to the current count on every paint, so DrawStep can write by index and
    // areas of removed steps are dropped.
    m_rects.assign(size_t(n), QRect());
    const int bw = m_boxWidth, bh = m_boxHeight, hs = m_hSpace, vs = m_vSpace;
    int y = m_topMargin + vs;
    for (int i = 0; i < n; ++i) {
        const int x = StepX(i);
        DrawStep(p, i, i == m_itemIndex, y);
        // y now points at the next step's top. Each step takes its box height plus a vertical
        // space above and below it.
        y += 2 * vs + bh;
        p.setPen(m_lineColor);
        if (i == n - 1)
            break;
        if (i == 0) {
            // The line runs from the first box's right edge to a point half a box past the caption
            // gap, then goes down. With the defaults it runs from 24 to 36.
            const int turn = x + hs + bw + bw / 2;
            p.drawLine(x + bw, y - vs - bh, turn, y - vs - bh);
            p.drawLine(turn, y - vs - bh, turn, y + vs);
        } else if (i == n - 2) {
            // Before the last step, the line drops from the middle of the indented box and then
            // turns left toward the end column at the level of the last step.
            p.drawLine(x + bw / 2, y - 2 * vs, x + bw / 2, y + vs);
            p.drawLine(x + bw / 2, y + vs, x - bw - 1, y + vs);
        } else {
            p.drawLine(x + bw / 2, y - 2 * vs, x + bw / 2, y);
        }
    }
    if (n >= 2) {
        // The trunk runs down the middle of the left column, from just below the first box.
        const int trunkX = m_leftMargin + hs + bw / 2;
        const int top = m_topMargin + vs + bh;
        p.setPen(m_lineColor);
        p.drawLine(trunkX, top, trunkX, top + (n - 2) * bh + 4 * vs + 2 * vs * (n - 3));
    }
}

void TVXWizardTree::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the widget, for example after a drag that left it, selects nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < m_rects.size(); ++i) {
        if (!m_rects[i].contains(at))
            continue;
        const int step = int(i);
        // A click on the step that is already selected fires neither callback.
        if (step == m_itemIndex)
            return;
        // OnChanging receives the candidate step and may set allow to false to keep the current
        // selection.
        bool allow = true;
        if (OnChanging)
            OnChanging(this, step, allow);
        if (!allow)
            return;
        SetItemIndex(step);
        if (OnChange)
            OnChange(this);
        return;
    }
}

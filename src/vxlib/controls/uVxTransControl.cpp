/*
 * Paints the control's background as a plain fill of its colour or, when transparent, as a cached
 * pixmap of the parent's own background under the control. SetTransparent, moves and resizes mark
 * that pixmap stale, and the next FillBackground takes it again through TakeSnapshot. Painting
 * code therefore goes through FillBackground, FillClient or FrameInset rather than reading the
 * pixmap. DrawButtonFrame only draws lines and uses none of this state.
 */
#include "uVxTransControl.h"

#include "uVXColors.h"

#include <QPainter>

TVxTransControl::TVxTransControl(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_color(clBtnFace)
{
    setFont(QFont(QStringLiteral("Times New Roman"), 9));
}

void TVxTransControl::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    m_stale = true;
    update();
}

void TVxTransControl::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TVxTransControl::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_stale = true;
    update();
}

void TVxTransControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stale = true;
    update();
}

void TVxTransControl::TakeSnapshot()
{
    // Nothing is taken for a top-level window or a control without a parent, and an opaque control
    // keeps whatever pixmap it had without using it.
    if (!m_transparent || !m_stale || !parentWidget() || isWindow())
        return;
    m_snapshot = QPixmap(size());
    // Cleared to transparent first, so parts of the parent that paint nothing show no leftover
    // pixel data.
    m_snapshot.fill(Qt::transparent);
    // Only the parent's own background: its children (this control among them) stay out.
    parentWidget()->render(&m_snapshot, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    m_stale = false;
}

void TVxTransControl::FillBackground(QPainter& painter, const QRect& rect)
{
    if (m_transparent) {
        TakeSnapshot();
        if (!m_snapshot.isNull()) {
            // Source and target share rect because the pixmap has the control's size and holds
            // what lies under each of its pixels.
            painter.drawPixmap(rect, m_snapshot, rect);
            return;
        }
    }
    // Also reached when transparent but no snapshot exists, for example on a control with no
    // parent.
    painter.fillRect(rect, m_color);
}

void TVxTransControl::FrameInset(QPainter& painter, const QRect& rect, int n)
{
    if (!m_transparent) {
        painter.save();
        painter.setPen(m_color);
        painter.setBrush(Qt::NoBrush);
        // Ring i is drawn i pixels inside rect. The -1 allows for a one-pixel pen outline reaching
        // one pixel past a QRect's right and bottom. On a 20x20 rect with n = 2, the outlines
        // cover 0..19, 1..18 and 2..17.
        for (int i = 0; i <= n; ++i)
            painter.drawRect(rect.adjusted(i, i, -i - 1, -i - 1));
        painter.restore();
        return;
    }
    const QRect inner = rect.adjusted(n, n, -n, -n);
    painter.save();
    // The ring is rect minus rect shrunk by n on every side, so only the border is given the
    // snapshot back and the inside stays as painted.
    QRegion ring(rect);
    ring -= QRegion(inner);
    painter.setClipRegion(ring);
    FillBackground(painter, rect);
    painter.restore();
}

void TVxTransControl::DrawButtonFrame(QPainter& painter, const QRect& r, bool down)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(clBtnShadow);
    // The highlight then overdraws two sides: left and top when up, bottom and right when down.
    // Each line stops one pixel short, so the bottom-left and top-right corners keep the shadow
    // colour.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(clBtnHighlight);
    if (!down) {
        painter.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    } else {
        painter.drawLine(r.left() + 1, r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.bottom(), r.right(), r.top() + 1);
    }
    painter.restore();
}

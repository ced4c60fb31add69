/*
 * Paints each frame into a pixmap filled with the colour, or with transparency, then puts that
 * pixmap on the widget with one drawPixmap.
 */
#include "uVXGifVclBase.h"

#include "uVXColors.h"

#include <QPainter>
#include <QPixmap>

TEffectGControl::TEffectGControl(QWidget* parent)
    : QWidget(parent)
    , m_color(clBtnFace)
{
    // paintEvent covers every pixel, so Qt need not clear beneath first; SetTransparent turns this
    // off.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TEffectGControl::SetTransparent(bool value)
{
    m_transparent = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TEffectGControl::SetColor(const QColor& value)
{
    m_color = value;
    update();
}

void TEffectGControl::Redraw()
{
    // repaint draws at once, so each fade step shows before the next tick; a hidden control draws
    // nothing.
    if (isVisible())
        repaint();
}

void TEffectGControl::PaintBuffer(QPainter&)
{
}

void TEffectGControl::paintEvent(QPaintEvent*)
{
    QPixmap buffer(width() + 1, height() + 1);
    buffer.fill(m_transparent ? QColor(Qt::transparent) : m_color);
    {
        QPainter bp(&buffer);
        bp.setFont(font());
        PaintBuffer(bp);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, buffer);
}

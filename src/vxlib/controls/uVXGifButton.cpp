#include "uVXGifButton.h"

#include "uVXGifUtils.h"
#include "uVXGifffBmp.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

tVXGifButton::tVXGifButton(QWidget* parent)
    : TEffectGControl(parent)
{
    resize(100, 100);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { TimerExpired(); });
}

void tVXGifButton::SetUpGlyph(const QImage& value)
{
    m_upGlyph = value;
    update();
}

void tVXGifButton::SetDownGlyph(const QImage& value)
{
    m_downGlyph = value;
    update();
}

void tVXGifButton::SetActiveGlyph(const QImage& value)
{
    m_activeGlyph = value;
    update();
}

void tVXGifButton::SetGlyphsTransparent(bool value)
{
    m_glyphsTransparent = value;
    update();
}

void tVXGifButton::PaintBuffer(QPainter& painter)
{
    if (m_upGlyph.isNull() || m_activeGlyph.isNull())
        return;
    if (m_pressed && m_inside && !m_downGlyph.isNull()) {
        if (m_glyphsTransparent)
            DrawTransparentBitmap(painter, 0, 0, clDefault, m_downGlyph);
        else
            painter.drawImage(0, 0, m_downGlyph);
        return;
    }
    // Both pictures at the up picture's size, blended by the fade factor.
    QImage up(m_upGlyph.size(), QImage::Format_RGB32);
    up.fill(Qt::white);
    QImage active = up;
    {
        QPainter p(&up);
        p.drawImage(0, 0, m_upGlyph);
    }
    {
        QPainter p(&active);
        p.drawImage(0, 0, m_activeGlyph);
    }
    TEffectBmp blend = TEffectBmp::CreateFromBitmap(up);
    blend.Blend(TEffectBmp::CreateFromBitmap(active), m_factor);
    if (m_glyphsTransparent)
        DrawTransparentBitmap(painter, 0, 0, clDefault, blend.Image());
    else
        blend.Draw(painter, 0, 0);
}

void tVXGifButton::playIfSet(TepWavePlayer* player)
{
    if (player && !player->Wave().IsEmpty())
        player->Play();
}

void tVXGifButton::TimerExpired()
{
    if (m_fadingIn) {
        if (m_factor >= 1.0) {
            m_timer.stop();
            m_factor = 1.0;
        } else {
            m_factor += 0.1;
            Redraw();
        }
    } else {
        if (m_factor > 0.0) {
            m_factor -= 0.1;
            Redraw();
        } else {
            m_timer.stop();
            m_factor = 0.0;
        }
    }
}

void tVXGifButton::pointerEnters()
{
    if (m_inside)
        return;
    m_inside = true;
    if (!m_pressed || m_downGlyph.isNull()) {
        m_fadingIn = true;
        m_timer.start();
    } else {
        m_factor = 1.0;
        Redraw();
    }
    playIfSet(m_activeSound);
}

void tVXGifButton::pointerLeaves()
{
    if (!m_inside)
        return;
    m_inside = false;
    if (m_pressed && !m_downGlyph.isNull()) {
        m_factor = 1.0;
        Redraw();
    }
    m_fadingIn = false;
    m_timer.start();
}

void tVXGifButton::enterEvent(QEnterEvent* event)
{
    TEffectGControl::enterEvent(event);
    pointerEnters();
}

void tVXGifButton::leaveEvent(QEvent* event)
{
    TEffectGControl::leaveEvent(event);
    // While pressed the pointer's place is followed by the moves.
    if (!m_pressed)
        pointerLeaves();
}

void tVXGifButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_pressed) {
        m_pressed = true;
        m_inside = true;
        if (!m_downGlyph.isNull()) {
            m_timer.stop();
            Redraw();
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), pos.x(), pos.y());
}

void tVXGifButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressed) {
        if (rect().contains(pos))
            pointerEnters();
        else
            pointerLeaves();
    }
    if (OnMouseMove)
        OnMouseMove(this, Qt::NoButton, event->modifiers(), pos.x(), pos.y());
}

void tVXGifButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        const bool inside = rect().contains(pos);
        if (!inside)
            pointerLeaves();
        if (!m_downGlyph.isNull() && !m_timer.isActive()) {
            m_factor = m_inside ? 1.0 : 0.0;
            Redraw();
        }
        if (OnMouseUp)
            OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
        if (m_inside) {
            playIfSet(m_clickSound);
            if (OnClick)
                OnClick(this);
            emit clicked();
        }
        return;
    }
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
}

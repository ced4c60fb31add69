/*
 * Draws the picture button and drives its fade from pointer and mouse events: entering starts the
 * timer, whose ticks move m_factor toward 1, and leaving moves it back toward 0. PaintBuffer
 * blends the up and active pictures by that factor, or shows the down picture while the button is
 * pressed with the pointer inside. While the left button is held, moves decide inside or outside,
 * and a release inside counts as the click. Disabling stops the fade and the press, and puts the
 * cursor aside until the button is enabled again.
 */
#include "uVXGifButton.h"

#include "uVXGifUtils.h"
#include "uVXGifffBmp.h"
#include "uVXXPMenu.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The gray level of a disabled button's picture, the menus' own.
constexpr int kDisabledGrayLevel = 10;
} // namespace

tVXGifButton::tVXGifButton(QWidget* parent)
    : TEffectGControl(parent)
{
    // Ten steps of 0.1 at this 100 ms interval make a fade of about a second.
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

// Both blend inputs get the up picture's size: larger glyphs are cut, and smaller ones leave white
// around them.
QImage tVXGifButton::onWhite(const QImage& glyph) const
{
    QImage image(m_upGlyph.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawImage(0, 0, glyph);
    return image;
}

void tVXGifButton::drawGlyph(QPainter& painter, const QImage& glyph) const
{
    if (m_glyphsTransparent)
        DrawTransparentBitmap(painter, 0, 0, clDefault, glyph);
    else
        painter.drawImage(0, 0, glyph);
}

void tVXGifButton::PaintBuffer(QPainter& painter)
{
    // Without both pictures nothing is drawn, and the base fill shows.
    if (m_upGlyph.isNull() || m_activeGlyph.isNull())
        return;
    if (!isEnabled()) {
        // Grayed before it goes over white: what the picture leaves clear stays white.
        QImage disabled = m_upGlyph;
        DisableBitmap(disabled, kDisabledGrayLevel);
        drawGlyph(painter, onWhite(disabled));
        return;
    }
    // Pressed with the pointer outside falls through to the blend.
    if (m_pressed && m_inside && !m_downGlyph.isNull()) {
        drawGlyph(painter, m_downGlyph);
        return;
    }
    // Both pictures at the up picture's size, blended by the fade factor.
    TEffectBmp blend = TEffectBmp::CreateFromBitmap(onWhite(m_upGlyph));
    blend.Blend(TEffectBmp::CreateFromBitmap(onWhite(m_activeGlyph)), m_factor);
    if (m_glyphsTransparent)
        DrawTransparentBitmap(painter, 0, 0, clDefault, blend.Image());
    else
        blend.Draw(painter, 0, 0);
}

void tVXGifButton::changeEvent(QEvent* event)
{
    TEffectGControl::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    if (isEnabled()) {
        if (m_cursorPutAside)
            setCursor(m_enabledCursor);
        m_cursorPutAside = false;
    } else {
        // Whatever it was doing stops: no fade, no press, back on the (grayed) up picture.
        m_timer.stop();
        m_factor = 0.0;
        m_pressed = false;
        m_inside = false;
        m_fadingIn = false;
        // Only a cursor set on the button itself is put aside.
        if (testAttribute(Qt::WA_SetCursor)) {
            m_enabledCursor = cursor();
            m_cursorPutAside = true;
            unsetCursor();
        }
    }
    update();
}

void tVXGifButton::playIfSet(TepWavePlayer* player)
{
    if (player && !player->Wave().IsEmpty())
        player->Play();
}

void tVXGifButton::TimerExpired()
{
    if (m_fadingIn) {
        // The tick after the factor reaches 1 (or 0 when fading out) stops the timer and sets the
        // factor exactly to that end.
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
    if (m_inside || !isEnabled())
        return;
    m_inside = true;
    // Re-entering while pressed with a down picture shows that picture at once; otherwise the
    // active picture fades in.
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
    // Leaving while pressed with a down picture fades out from the full active picture.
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
    // m_inside is set directly, so a press plays no enter sound; stopping the timer holds the
    // factor while the down picture shows.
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
        // Press then release on the button with a down picture: the timer was stopped at the
        // press, so the factor becomes 1 and the active picture shows in full.
        if (!m_downGlyph.isNull() && !m_timer.isActive()) {
            m_factor = m_inside ? 1.0 : 0.0;
            Redraw();
        }
        if (OnMouseUp)
            OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
        // Only a release inside counts as a click; OnMouseUp is called first either way.
        if (m_inside) {
            playIfSet(m_clickSound);
            if (OnClick)
                OnClick(this);
            emit clicked();
        }
        return;
    }
    // Other buttons, or a left release without a recorded press, only report the release.
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
}

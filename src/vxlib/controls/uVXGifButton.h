#pragma once

// The picture button: it cross-fades from its up picture to its active picture while the
// pointer rests on it and back when the pointer leaves, shows its down picture while pressed,
// and can play a sound on entering and on clicking. Disabled, it shows its up picture grayed
// and dimmed as a disabled menu entry's icon, does not light up under the pointer, plays no
// sound and offers no hand cursor.

#include "uVXGifVclBase.h"
#include "uVXGifWavctrl.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>

class tVXGifButton : public TEffectGControl {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

    explicit tVXGifButton(QWidget* parent = nullptr);

    const QImage& UpGlyph() const { return m_upGlyph; }
    void SetUpGlyph(const QImage& value);
    const QImage& DownGlyph() const { return m_downGlyph; }
    void SetDownGlyph(const QImage& value);
    const QImage& ActiveGlyph() const { return m_activeGlyph; }
    void SetActiveGlyph(const QImage& value);
    // The pictures leave out their bottom-left pixel's colour.
    bool GlyphsTransparent() const { return m_glyphsTransparent; }
    void SetGlyphsTransparent(bool value);
    // Milliseconds between two fade steps.
    int Interval() const { return m_timer.interval(); }
    void SetInterval(int value) { m_timer.setInterval(value); }
    TepWavePlayer* ClickSound() const { return m_clickSound; }
    void SetClickSound(TepWavePlayer* value) { m_clickSound = value; }
    TepWavePlayer* ActiveSound() const { return m_activeSound; }
    void SetActiveSound(TepWavePlayer* value) { m_activeSound = value; }
    // Kept with the button, not drawn.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    int VersionID() const { return m_versionId; }
    void SetVersionID(int value) { m_versionId = value; }

    // 0: the up picture, 1: the active picture.
    double Factor() const { return m_factor; }
    bool Pressed() const { return m_pressed; }
    bool PointerInside() const { return m_inside; }
    bool FadeTimerActive() const { return m_timer.isActive(); }
    // One step of the fade (the timer's tick).
    void TimerExpired();

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

signals:
    void clicked();

protected:
    void PaintBuffer(QPainter& painter) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pointerEnters();
    void pointerLeaves();
    static void playIfSet(TepWavePlayer* player);
    // `glyph` over white at the up picture's size, the ground the fade is drawn on.
    QImage onWhite(const QImage& glyph) const;
    void drawGlyph(QPainter& painter, const QImage& glyph) const;

    QImage m_upGlyph;
    QImage m_downGlyph;
    QImage m_activeGlyph;
    bool m_glyphsTransparent = false;
    QPointer<TepWavePlayer> m_clickSound;
    QPointer<TepWavePlayer> m_activeSound;
    QString m_caption;
    int m_versionId = 0;
    double m_factor = 0.0;
    bool m_pressed = false;
    bool m_inside = false;
    bool m_fadingIn = false;
    QTimer m_timer;
    // The cursor set on the button, put aside while it is disabled.
    QCursor m_enabledCursor;
    bool m_cursorPutAside = false;
};

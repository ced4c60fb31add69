#pragma once

// A control painted through an off-screen picture: descendants draw into the picture
// (PaintBuffer), which then goes on the screen in one piece. A transparent control leaves
// what lies beneath it visible where the picture is not painted.

#include <QColor>
#include <QWidget>

class TEffectGControl : public QWidget {
    Q_OBJECT
public:
    explicit TEffectGControl(QWidget* parent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& value);
    // Repaints at once.
    void Redraw();

protected:
    // Draws the control's picture; the painter's device is (width + 1) x (height + 1).
    virtual void PaintBuffer(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_transparent = false;
    QColor m_color;
};

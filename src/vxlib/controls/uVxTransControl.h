#pragma once

// A control whose background can be transparent: it shows a snapshot of its parent's own
// background (the parent rendered without its children) taken again after every move or
// resize, and offers the frame routines the calendar draws with.

#include <QPixmap>
#include <QWidget>

class QPainter;

class TVxTransControl : public QWidget {
    Q_OBJECT
public:
    explicit TVxTransControl(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    // The background under rect: the snapshot when transparent, else Color.
    void FillBackground(QPainter& painter, const QRect& rect);
    void FillClient(QPainter& painter) { FillBackground(painter, rect()); }
    // Gives the ring of width n inside rect its background back.
    void FrameInset(QPainter& painter, const QRect& rect, int n);
    // A shadow frame with a highlight on the top-left (up) or bottom-right (down) sides.
    static void DrawButtonFrame(QPainter& painter, const QRect& rect, bool down);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Takes the snapshot when it is stale.
    void TakeSnapshot();

private:
    bool m_transparent = false;
    bool m_stale = true;
    QColor m_color;
    QPixmap m_snapshot;
};

/*
 * Paints the background a control needs in order to look see-through, and draws bitmaps with a
 * transparent colour, passing the drawing itself to PaintGraphicTransparent.
 */
#include "uVXGifUtils.h"

#include <QWidget>

void CopyParentImage(QWidget* control, QPainter& painter)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    // Worked case: a control at (10,10) and a sibling at (5,5) of size 20x20 give the overlap
    // QRect(10,10,15,15), drawn at the painter's (0,0) from the sibling's own (5,5,15,15).
    const QRect area = control->geometry() & parent->rect();
    if (area.isEmpty())
        return;
    const QPoint origin = control->pos();
    parent->render(&painter, area.topLeft() - origin, QRegion(area), QWidget::DrawWindowBackground);
    // Children listed before control lie beneath it, so the loop ends at control.
    for (QObject* o : parent->children()) {
        if (o == control)
            break;
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || !sibling->isVisible() || sibling->isWindow())
            continue;
        const QRect overlap = sibling->geometry() & area;
        if (overlap.isEmpty())
            continue;
        sibling->render(&painter, overlap.topLeft() - origin, QRegion(overlap.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

QColor GetCornerColor(const QImage& bitmap)
{
    // A null bitmap gives an invalid colour.
    if (bitmap.isNull())
        return {};
    return QColor::fromRgb(bitmap.pixel(0, bitmap.height() - 1));
}

void DrawTransparentBitmap(QPainter& painter, int x, int y, const TTransparentColor& transparent, const QImage& bitmap)
{
    DrawBitmapRectTransparent(painter, x, y, transparent, bitmap, QRect(), 0, 0);
}

void DrawBitmapRectTransparent(QPainter& painter, int x, int y, const TTransparentColor& transparent,
                               const QImage& bitmap, const QRect& source, int height, int width)
{
    if (bitmap.isNull())
        return;
    const QRect s = source.isEmpty() ? bitmap.rect() : source;
    // Height and width come in that order; if either is zero or less, the bitmap is drawn at the
    // source's own size.
    const QRect d = (width > 0 && height > 0) ? QRect(x, y, width, height) : QRect(QPoint(x, y), s.size());
    PaintGraphicTransparent(painter, bitmap, transparent, s, d);
}

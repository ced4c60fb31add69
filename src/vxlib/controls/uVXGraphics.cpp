/*
 * Paints button cells and three-dimensional edges in fixed theme colours, and draws pictures that
 * leave out the pixels of one colour. PaintGraphicTransparent fills in defaulted rectangles and
 * asks TTransparentColor::resolve for the key colour. With no key it draws plainly; otherwise
 * MaskBlitTransparent makes the matching pixels of a copy fully transparent before drawing it.
 */
#include "uVXGraphics.h"

#include "uVXColors.h"

QColor TTransparentColor::resolve(const QImage& picture) const
{
    switch (m_kind) {
    // An invalid colour is how PaintGraphicTransparent learns to draw the whole picture.
    case None: return {};
    case Fixed: return m_colour;
    case Corner:
        if (picture.isNull())
            return {};
        if (picture.depth() == 1)
            return clWhite;
        // pixel(0, height - 1) is the bottom-left pixel; a picture 10 pixels high is read at row
        // 9.
        return QColor::fromRgb(picture.pixel(0, picture.height() - 1));
    }
    return {};
}

void DrawButtonCell(QPainter& painter, const QRect& rect, bool down)
{
    painter.fillRect(rect, clBtnFace);
    // Below 2 pixels in either direction there is no room for an edge, so only the face is filled.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    const QColor topLeft = down ? cl3DDkShadow : clBtnHighlight;
    const QColor bottomRight = down ? cl3DLight : clBtnShadow;
    // The top and left strips stop one pixel short, so the bottom-right colour owns the two shared
    // corners; a 10x10 cell gets a 9-pixel top line and a 10-pixel bottom line.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

void MaskBlitTransparent(QPainter& painter, const QRect& dest, const QImage& graphic, const QRect& source,
                         const QColor& transparent)
{
    // Only the source part is copied; converting it to ARGB32 gives each pixel an alpha byte that
    // the loop can zero.
    QImage work = graphic.copy(source).convertToFormat(QImage::Format_ARGB32);
    // RGB_MASK drops the alpha byte, so a pixel of the key colour matches whatever its alpha and
    // becomes fully transparent.
    const QRgb key = transparent.rgb() & RGB_MASK;
    for (int y = 0; y < work.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x)
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
    }
    // drawImage scales the keyed copy into dest, so the stretch happens after the keying.
    painter.drawImage(dest, work);
}

void PaintGraphicTransparent(QPainter& painter, const QImage& graphic, const TTransparentColor& transparent,
                             const QRect& source, const QRect& dest)
{
    if (graphic.isNull())
        return;
    QRect d = dest;
    if (d.width() < 1 || d.height() < 1)
        d = QRect(dest.topLeft(), graphic.size());
    QRect s = source;
    if (s.width() < 1 || s.height() < 1)
        s = graphic.rect();
    const QColor key = transparent.resolve(graphic);
    // An invalid key means clNone, or clDefault on a null picture.
    if (!key.isValid()) {
        painter.drawImage(d, graphic, s);
        return;
    }
    MaskBlitTransparent(painter, d, graphic, s, key);
}

void PaintGraphicRectTransparent(QPainter& painter, int x, int y, const TTransparentColor& transparent,
                                 const QImage& bitmap, const QRect& source, int height, int width)
{
    // Height comes before width here; both only become dest's size, so a zero in either draws at
    // the graphic's own size.
    PaintGraphicTransparent(painter, bitmap, transparent, source, QRect(x, y, width, height));
}

void DrawTextRect(QPainter& painter, const QString& text, int count, int flags, const QRect& rect)
{
    // A count beyond the text's length draws all of it, since left() then returns the whole
    // string.
    painter.drawText(rect, flags, count < 0 ? text : text.left(count));
}

namespace {
// One ring of an edge: topLeft colours the left and top sides, bottomRight the others.
void DrawRing(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight, int sides)
{
    // An empty ring, such as the inner ring of a rectangle one pixel wide, draws nothing.
    if (r.width() < 1 || r.height() < 1)
        return;
    if (sides & sideTop)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    if (sides & sideLeft)
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // The bottom and right strips are drawn last, so they cover the corner pixels they share with
    // the top and left strips.
    if (sides & sideBottom)
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    if (sides & sideRight)
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}
} // namespace

void DrawEdge(QPainter& painter, const QRect& rect, TEdgeKind kind, int sides)
{
    // The inner ring shrinks only on the chosen sides, so on an unchosen side it stays flush with
    // rect.
    const QRect inner = rect.adjusted(sides & sideLeft ? 1 : 0, sides & sideTop ? 1 : 0,
                                      sides & sideRight ? -1 : 0, sides & sideBottom ? -1 : 0);
    switch (kind) {
    case edgeRaised:
        DrawRing(painter, rect, cl3DLight, cl3DDkShadow, sides);
        DrawRing(painter, inner, clBtnHighlight, clBtnShadow, sides);
        break;
    case edgeSunken:
        DrawRing(painter, rect, clBtnShadow, clBtnHighlight, sides);
        DrawRing(painter, inner, cl3DDkShadow, cl3DLight, sides);
        break;
    // Etched pairs the sunken outer ring with a raised-style inner ring, which gives the groove.
    case edgeEtched:
        DrawRing(painter, rect, clBtnShadow, clBtnHighlight, sides);
        DrawRing(painter, inner, clBtnHighlight, clBtnShadow, sides);
        break;
    }
}

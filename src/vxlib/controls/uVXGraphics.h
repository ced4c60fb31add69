#pragma once

// Drawing routines of the library used by the edits' buttons, the grids, the calendar and the
// calculator pad: button cells, pictures drawn with a transparent colour, and text in a
// rectangle.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

// The colour of a picture that is left unpainted: none (the whole picture is drawn), the
// picture's bottom-left pixel, or a given colour.
class TTransparentColor {
public:
    enum Kind { None, Corner, Fixed };
    TTransparentColor(const QColor& colour) : m_kind(Fixed), m_colour(colour) {}
    static TTransparentColor NoColor() { return TTransparentColor(None); }
    static TTransparentColor CornerColor() { return TTransparentColor(Corner); }

    Kind kind() const { return m_kind; }
    // The colour to leave out of a picture (invalid for None).
    QColor resolve(const QImage& picture) const;

private:
    explicit TTransparentColor(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    QColor m_colour;
};

// No transparent colour, and the picture's own bottom-left pixel.
inline const TTransparentColor clNone = TTransparentColor::NoColor();
inline const TTransparentColor clDefault = TTransparentColor::CornerColor();

// Fills rect with the button face and draws a one-pixel inner edge round it: sunken when down,
// raised otherwise.
void DrawButtonCell(QPainter& painter, const QRect& rect, bool down);

// Draws source (all of the graphic when its width or height is below 1) into dest (the
// graphic's size at dest's corner when its width or height is below 1), stretched, leaving the
// pixels of the transparent colour unpainted. With clDefault the colour is the bottom-left
// pixel (white for a monochrome picture).
void PaintGraphicTransparent(QPainter& painter, const QImage& graphic, const TTransparentColor& transparent,
                             const QRect& source, const QRect& dest);
// A stretched draw of source into dest that leaves out the pixels equal to transparent.
void MaskBlitTransparent(QPainter& painter, const QRect& dest, const QImage& graphic, const QRect& source,
                         const QColor& transparent);
void PaintGraphicRectTransparent(QPainter& painter, int x, int y, const TTransparentColor& transparent,
                                 const QImage& bitmap, const QRect& source, int height, int width);
// The three-dimensional edges of the pads and the calendar: raised (a button), sunken (a
// pressed key) and etched (a groove). Sides picks which sides of rect get their edge.
enum TEdgeKind { edgeRaised, edgeSunken, edgeEtched };
enum TEdgeSide { sideLeft = 1, sideTop = 2, sideRight = 4, sideBottom = 8, sideAll = 15 };
void DrawEdge(QPainter& painter, const QRect& rect, TEdgeKind kind, int sides = sideAll);

// Draws the first count characters of text (all of it for a negative count) in rect with the
// given Qt alignment and text flags.
void DrawTextRect(QPainter& painter, const QString& text, int count, int flags, const QRect& rect);

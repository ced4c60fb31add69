#pragma once

// Background copy and transparent drawing for the image buttons.

#include "uVXGraphics.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

class QWidget;

// Paints into painter what lies beneath control: the parent's own painting, then every visible
// sibling before control in the parent's child list that overlaps it. The painter's origin is
// control's top-left corner.
void CopyParentImage(QWidget* control, QPainter& painter);
// The colour of the bitmap's bottom-left pixel.
QColor GetCornerColor(const QImage& bitmap);
void DrawTransparentBitmap(QPainter& painter, int x, int y, const TTransparentColor& transparent,
                           const QImage& bitmap);
// Draws source (the whole bitmap when empty) at (x, y), stretched to width x height when both
// are given, leaving the pixels of the transparent colour unpainted (none with clNone).
void DrawBitmapRectTransparent(QPainter& painter, int x, int y, const TTransparentColor& transparent,
                               const QImage& bitmap, const QRect& source, int height, int width);

#pragma once

// A document whose pages are made one at a time. A preview asks for pages as it needs them, so
// it shows the first page while the rest are still to come and can stop early; printing and PDF
// take them all through the document's Render.

#include "uPrintSeam.h"

#include <QSizeF>

class QPainter;

class TPageSource {
public:
    virtual ~TPageSource() = default;
    // Makes the next page; false when every page is made.
    virtual bool ProduceNext() = 0;
    virtual bool Finished() const = 0;
    virtual int PagesReady() const = 0;
    // The size of a made page in millimetres, and the page painted with its top-left corner at
    // the painter's origin, `scale` device units per millimetre.
    virtual QSizeF PageSizeMm(int page) const = 0;
    virtual void PaintPage(int page, QPainter& painter, double scale) const = 0;
};

// The page source of a document, when it makes its pages one at a time; null otherwise.
inline TPageSource* PageSourceOf(const TPrintDocument& doc)
{
    return dynamic_cast<TPageSource*>(const_cast<TPrintDocument*>(&doc));
}

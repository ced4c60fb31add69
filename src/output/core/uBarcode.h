#pragma once

// Bar codes drawn with zint as vectors: the bars of a symbol scaled into a box on the page.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

struct TBarcodeDrawing {
    QList<QRectF> bars;      // filled rectangles, in the box's units
    QString error;           // zint's message (or ours) when the data cannot be encoded
};

// The symbologies a template may name ("Code128", "Code39", "EAN13", ...).
QStringList BarcodeSymbologies();
// zint's number of a symbology name (any case); 0 when unknown.
int BarcodeSymbologyId(const QString& name);

// Encodes `data` and scales the bars into `box` (bar height = the box's height).
// Data longer than 30 characters, an unknown symbology and zint's errors give no bars and
// the reason in `error`.
TBarcodeDrawing DrawBarcode(const QString& symbology, const QString& data, const QRectF& box);

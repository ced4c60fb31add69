#pragma once

// A prepared report page: a display list of framed texts, lines, rectangles, images and bars,
// every length in millimetres from the page's top-left corner. Reports lay their pages out once,
// with unhinted font metrics, so the screen, the printer, a PDF file and a saved .QRP file show
// the same lines on the same pages; painting only scales the list onto a device.

#include "uReportTemplate.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QFont;
class QPainter;

// The font to measure and paint a report's text with: unhinted, so widths scale with the size
// alone.
QFont ReportQFont(const TRptFont& font);

struct TRptItem {
    enum Kind : int { Text, Line, Rect, Ellipse, Image, Bars };
    Kind kind = Text;
    QRectF box;                          // Line: from the top-left to the bottom-right corner
    QColor color = Qt::black;            // text, line and bar colour
    QColor background;                   // invalid: transparent
    int frame = rfNone;                  // TRptFrameSide bits
    double frameWidth = 0.2;             // frame and line width
    // Text: the lines as laid out, drawn from textTop down, lineHeight apart, within the box
    // less the paddings; the box clips them.
    QStringList lines;
    TRptFont font;
    int alignment = Qt::AlignLeft;       // horizontal alignment of each line
    double textTop = 0;
    double lineHeight = 0;
    double padLeft = 0;
    double padRight = 0;
    // Bars: filled rectangles (absolute page positions).
    QList<QRectF> bars;
    QImage image;                        // Image, stretched into the box

    bool operator==(const TRptItem& o) const;
};

struct TReportPage {
    QSizeF size{210, 297};
    QList<TRptItem> items;

    // Every text of the page in painting order, each line on its own.
    QStringList texts() const;
};

// Paints the page with its top-left corner at the painter's origin, `scale` device units per
// millimetre (the preview's zoom included).
void PaintReportPage(QPainter& painter, const TReportPage& page, double scale);

// The .QRP file: a magic, a version, the page count and the pages, each prefixed with its length.
QByteArray SaveQrp(const QList<TReportPage>& pages);
// False, with the reason in *error, when the bytes are no .QRP file or are damaged.
bool LoadQrp(const QByteArray& bytes, QList<TReportPage>* pages, QString* error);
// Written whole or not at all, readable by its owner only; false with the file's name and the
// cause in *error.
bool SaveQrpFile(const QList<TReportPage>& pages, const QString& fileName, QString* error);
bool LoadQrpFile(const QString& fileName, QList<TReportPage>* pages, QString* error);

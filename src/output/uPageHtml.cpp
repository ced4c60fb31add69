/*
 * Turns laid-out printed pages into one standalone HTML document, encoded as GB18030. A private
 * paint device records each painter call as an absolutely positioned element: boxes for lines and
 * rectangle fills, spans for text, and inline PNG images. Each page's elements become one string.
 * HtmlOfPages paints every page onto that device, wraps each string in a paper-sized page box
 * around a printable-area box, and encodes the result. WriteHtmlPages saves those bytes.
 */
#include "uPageHtml.h"

#include "uSaveFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringEncoder>
#include <QTextItem>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The pages are written in CSS pixels, 96 to the inch.
constexpr int kCssDpi = 96;

// Two decimals with trailing zeros and the dot trimmed: 12.5 gives "12.5px" and 3.0 gives "3px". A
// tiny negative such as -0.001 rounds to "-0.00", trims to "-0", and is written "0px".
QString px(qreal v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return (s == u"-0"_s ? u"0"_s : s) + u"px"_s;
}

// Opaque colours are written as #rrggbb; others use rgba with alpha to three places, so alpha 128
// gives 0.502.
QString cssColor(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return u"rgba(%1,%2,%3,%4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// A paint device that turns what is painted on it into positioned HTML, page by page.
class THtmlDevice : public QPaintDevice {
public:
    // The size and dpi answer the painter's metric queries, so painting happens on a
    // printable-area-sized device at the given dpi; the device owns its one engine.
    THtmlDevice(QSize size, int dpi) : m_size(size), m_dpi(dpi), m_engine(std::make_unique<Engine>(this)) {}
    ~THtmlDevice() override = default;

    QPaintEngine* paintEngine() const override { return m_engine.get(); }
    void newPage() { m_pages.append(QString()); }
    const QStringList& pages() const { return m_pages; }

protected:
    // Width, height and resolution come from PageDeviceMetric, given the stored size and dpi.
    int metric(PaintDeviceMetric m) const override { return PageDeviceMetric(m, m_size, m_dpi); }

private:
    class Engine : public QPaintEngine {
    public:
        // The engine claims every feature, so QPainter hands it transforms, pens, brushes and
        // primitives instead of emulating them.
        explicit Engine(THtmlDevice* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}
        // Only the first begin opens a page; later painters keep writing on the last page, but
        // each one starts from an identity transform and default pen and brush.
        bool begin(QPaintDevice*) override
        {
            if (m_device->m_pages.isEmpty())
                m_device->newPage();
            m_transform = QTransform();
            m_pen = QPen();
            m_brush = QBrush();
            return true;
        }
        bool end() override { return true; }
        // Only transform, pen and brush are kept; text takes its font from each text item.
        void updateState(const QPaintEngineState& state) override
        {
            const auto dirty = state.state();
            if (dirty & DirtyTransform)
                m_transform = state.transform();
            if (dirty & DirtyPen)
                m_pen = state.pen();
            if (dirty & DirtyBrush)
                m_brush = state.brush();
        }
        // Each rectangle becomes a closed polygon after the transform, so a rotated rectangle
        // still yields its four edges.
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                shape(m_transform.map(QPolygonF(rects[i])), true);
        }
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i) {
                const QRectF r(rects[i]);
                drawRects(&r, 1);
            }
        }
        // An invisible pen draws nothing here, even though a line has no fill.
        void drawLines(const QLineF* lines, int count) override
        {
            if (m_pen.style() == Qt::NoPen)
                return;
            for (int i = 0; i < count; ++i)
                addLine(m_transform.map(lines[i]));
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i) {
                const QLineF l(lines[i]);
                drawLines(&l, 1);
            }
        }
        // mapRect takes the bounding box of the transformed rectangle. The pen's ring is a
        // box-shadow of the pen width outside that box.
        void drawEllipse(const QRectF& r) override
        {
            QString style = box(m_transform.mapRect(r)) + u"border-radius:50%;"_s;
            if (m_brush.style() != Qt::NoBrush)
                style += u"background:"_s + cssColor(m_brush.color()) + u';';
            if (m_pen.style() != Qt::NoPen)
                style += u"box-shadow:0 0 0 "_s + px(penWidth()) + u' ' + cssColor(m_pen.color()) + u';';
            add(u"<div style=\""_s + style + u"\"></div>"_s);
        }
        // The baseline point is mapped and the span's top is set one ascent above it. The line
        // height is ascent plus descent, so the baseline lands back on p. Scale is the square root
        // of the determinant: a 2x scale in both directions gives 4, which gives 2. A 9 pt font
        // without a pixel size becomes 9 × 96 / 72 = 12 px before that scale. Colour comes from
        // the pen.
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QString text = item.text();
            if (text.isEmpty())
                return;
            const qreal scale = std::sqrt(std::abs(m_transform.determinant()));
            const QPointF at = m_transform.map(p);
            const QFont font = item.font();
            const qreal size = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_device->m_dpi / 72.0) * scale;
            const qreal ascent = item.ascent() * scale;
            const qreal height = (item.ascent() + item.descent()) * scale;
            QString style = u"left:%1;top:%2;font-family:'%3',sans-serif;font-size:%4;line-height:%5;color:%6;"_s.arg(
                px(at.x()), px(at.y() - ascent), font.family().toHtmlEscaped(), px(size), px(height), cssColor(m_pen.color()));
            if (font.bold())
                style += u"font-weight:bold;"_s;
            if (font.italic())
                style += u"font-style:italic;"_s;
            if (font.underline())
                style += u"text-decoration:underline;"_s;
            add(u"<span style=\""_s + style + u"\">"_s + text.toHtmlEscaped() + u"</span>"_s);
        }
        // Only the source rectangle, rounded out to whole pixels, is encoded. It is embedded as a
        // base64 PNG data URI in the mapped destination box.
        void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
        {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.copy(sr.toAlignedRect()).save(&buffer, "PNG");
            add(u"<img style=\""_s + box(m_transform.mapRect(r)) + u"\" src=\"data:image/png;base64,"_s
                + QString::fromLatin1(png.toBase64()) + u"\">"_s);
        }
        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
        {
            drawImage(r, pm.toImage(), sr, Qt::AutoColor);
        }
        // The whole pixmap is drawn as one image over r.
        void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF&) override
        {
            drawImage(r, pm.toImage(), QRectF(pm.rect()), Qt::AutoColor);
        }
        // Paths and polygons: their outlines as lines, their fills where they are rectangles
        // (the bars of bar codes); curves are drawn by the segments that stand for them.
        void drawPath(const QPainterPath& path) override
        {
            // Each subpath becomes a closed polygon after the path is transformed.
            for (const QPolygonF& polygon : m_transform.map(path).toSubpathPolygons())
                shape(polygon, true);
        }
        // PolylineMode leaves the shape open, with no closing segment and no fill.
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            shape(m_transform.map(QPolygonF(QList<QPointF>(points, points + count))), mode != PolylineMode);
        }
        void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
        {
            QPolygonF polygon;
            for (int i = 0; i < count; ++i)
                polygon << QPointF(points[i]);
            drawPolygon(polygon.constData(), count, mode);
        }
        void drawPoints(const QPointF*, int) override {}
        Type type() const override { return QPaintEngine::User; }

    private:
        // A line of the pen, already on the page: a thin box, turned about its start when the
        // line is neither level nor upright.
        void addLine(const QLineF& l)
        {
            // A line within 0.01 px of level or upright becomes a box of pen width centred on it.
            // (10,20)–(50,20) at width 1 gives left 10, top 19.5, width 40, height 1. Other lines
            // become a box of their length, pivoted at its left middle: (0,0)–(30,40) gives width
            // 50, rotated 53.13deg.
            const qreal w = penWidth();
            const QString colour = cssColor(m_pen.color());
            if (std::abs(l.dy()) < 0.01 || std::abs(l.dx()) < 0.01) {
                const bool level = std::abs(l.dy()) < 0.01;
                const QRectF r = level ? QRectF(std::min(l.x1(), l.x2()), l.y1() - w / 2, std::abs(l.dx()), w)
                                       : QRectF(l.x1() - w / 2, std::min(l.y1(), l.y2()), w, std::abs(l.dy()));
                add(u"<div style=\""_s + box(r) + u"background:"_s + colour + u";\"></div>"_s);
                return;
            }
            const qreal angle = std::atan2(l.dy(), l.dx()) * 180 / M_PI;
            QString style = u"left:%1;top:%2;width:%3;height:%4;background:%5;"_s.arg(
                px(l.x1()), px(l.y1() - w / 2), px(l.length()), px(w), colour);
            style += u"transform-origin:0 50%;transform:rotate(%1deg);"_s.arg(angle, 0, 'f', 2);
            add(u"<div style=\""_s + style + u"\"></div>"_s);
        }
        // A polygon already on the page: filled when it is a rectangle and the brush fills,
        // outlined with the pen.
        void shape(QPolygonF polygon, bool closed)
        {
            // Fewer than two points draw nothing.
            if (polygon.size() < 2)
                return;
            if (closed && polygon.first() != polygon.last())
                polygon << polygon.first();
            // A closed rectangle has five points, the last repeating the first, each on an edge of
            // its bounding box. Only then is the brush drawn as a filled box; other filled shapes
            // get just their outline.
            if (closed && m_brush.style() != Qt::NoBrush) {
                const QRectF r = polygon.boundingRect();
                bool rectangle = polygon.size() == 5;
                for (const QPointF& p : polygon)
                    rectangle = rectangle && (qFuzzyCompare(p.x(), r.left()) || qFuzzyCompare(p.x(), r.right()))
                                && (qFuzzyCompare(p.y(), r.top()) || qFuzzyCompare(p.y(), r.bottom()));
                if (rectangle)
                    add(u"<div style=\""_s + box(r) + u"background:"_s + cssColor(m_brush.color()) + u";\"></div>"_s);
            }
            if (m_pen.style() != Qt::NoPen)
                for (int i = 0; i + 1 < polygon.size(); ++i)
                    addLine(QLineF(polygon[i], polygon[i + 1]));
        }
        // The width is never below 1 px. A cosmetic pen ignores the transform; others grow with
        // its scale.
        qreal penWidth() const
        {
            const qreal scale = std::sqrt(std::abs(m_transform.determinant()));
            return std::max<qreal>(1, m_pen.widthF() * (m_pen.isCosmetic() ? 1 : scale));
        }
        static QString box(const QRectF& r)
        {
            return u"left:%1;top:%2;width:%3;height:%4;"_s.arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
        }
        // Appends to the last page string, which begin has created before any drawing.
        void add(const QString& element) { m_device->m_pages.last() += element + u"\r\n"_s; }

        THtmlDevice* m_device;
        QTransform m_transform;
        QPen m_pen;
        QBrush m_brush;
    };

    QSize m_size;
    int m_dpi;
    std::unique_ptr<Engine> m_engine;
    // One HTML fragment per page, in painting order.
    QStringList m_pages;
};
} // namespace

// Every page from 1 to the last is painted. Because the device is as big as the printable area,
// elements are placed from its top left. Each page box therefore gets an inner area box offset by
// the printable rectangle's position within the paper.
QByteArray HtmlOfPages(const TPrintDocument& doc, const TPrintedPages& pages)
{
    const QRect paper = PaperRect(doc, kCssDpi);
    const QRect printable = PrintableRect(doc, kCssDpi);
    THtmlDevice device(printable.size(), kCssDpi);
    QList<int> all;
    for (int n = 1; n <= pages.pages.size(); ++n)
        all << n;
    PaintPages(pages, all, &device, [&device] { device.newPage(); });

    // The charset declared here has to match the encoder used at the end.
    QString html = u"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"GB18030\">\r\n<title>"_s
                   + doc.DocumentName().toHtmlEscaped() + u"</title>\r\n<style>\r\n"_s
                   + u"body { background: #808080; margin: 0; padding: 10px 0; }\r\n"
                     ".page { position: relative; background: #fff; margin: 0 auto 10px; overflow: hidden; }\r\n"
                     ".area { position: absolute; }\r\n"
                     ".area div, .area span, .area img { position: absolute; margin: 0; padding: 0; }\r\n"
                     ".area span { white-space: pre; }\r\n"
                     "@media print { body { background: none; padding: 0; } .page { margin: 0; page-break-after: always; } }\r\n"_s
                   + u"</style>\r\n</head>\r\n<body>\r\n"_s;
    for (const QString& page : device.pages()) {
        html += u"<div class=\"page\" style=\"width:%1;height:%2\">\r\n<div class=\"area\" style=\"left:%3;top:%4;width:%5;height:%6\">\r\n"_s
                    .arg(px(paper.width()), px(paper.height()), px(printable.left()), px(printable.top()),
                         px(printable.width()), px(printable.height()));
        html += page;
        html += u"</div>\r\n</div>\r\n"_s;
    }
    html += u"</body>\r\n</html>\r\n"_s;
    QStringEncoder gb("GB18030");
    return gb.encode(html);
}

// The whole document is built in memory before saving, and the file is saved for its owner only.
// On failure the cause is filled only when a place for it was given.
bool WriteHtmlPages(const TPrintDocument& doc, const TPrintedPages& pages, const QString& fileName, QString* cause)
{
    TSaveError error;
    if (SaveFileData(fileName, HtmlOfPages(doc, pages), &error, TFileAccess::OwnerOnly))
        return true;
    if (cause)
        *cause = error.cause;
    return false;
}

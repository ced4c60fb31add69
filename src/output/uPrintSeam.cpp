/*
 * Records a document's pages as pictures and paints them again on a screen, printer or PDF writer
 * at that device's own resolution. It also writes PDF files through the save routine and picks the
 * print seam in use. RenderPictures gives the document a private picture device whose engine
 * repeats each drawing call on a QPicture for the current page, closes a page at each newPage, and
 * stops recording when onPage answers false. PaintPicture replays a picture through a second
 * device of the same kind that forwards to the target painter, so fonts converted to pixel sizes
 * keep their layout. PaintPages and PageSequence choose and place recorded pages, and
 * PdfFileComplete decides whether a written PDF may replace its target.
 */
#include "uPrintSeam.h"

#include "uVXQrprogress.h"
#include "uVXRptPrev.h"
#include "uVXRrtPrDlg.h"

#include "uMsgSeam.h"
#include "uSaveFile.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {
// Set by SetPrintSeam and not owned; while it is null, PrintSeam answers with the widget seam.
TPrintSeam* g_seam = nullptr;

} // namespace

// Millimetre sizes are derived from pixels and truncated: 794 px at 96 dpi gives int(794 * 25.4 /
// 96) = int(210.08) = 210. The horizontal, vertical, logical and physical resolutions are all the
// same value, so device units are square.
int PageDeviceMetric(QPaintDevice::PaintDeviceMetric m, QSize size, int dpi)
{
    switch (m) {
    case QPaintDevice::PdmWidth: return size.width();
    case QPaintDevice::PdmHeight: return size.height();
    case QPaintDevice::PdmWidthMM: return int(size.width() * 25.4 / dpi);
    case QPaintDevice::PdmHeightMM: return int(size.height() * 25.4 / dpi);
    case QPaintDevice::PdmNumColors: return 0x7fffffff;
    case QPaintDevice::PdmDepth: return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY: return dpi;
    case QPaintDevice::PdmDevicePixelRatio: return 1;
    // With a ratio of 1, the scaled form of the ratio is just Qt's scale factor itself.
    case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    // Metrics not listed here, including any that later Qt versions add, answer 0.
    default: return 0;
    }
}

// Paper size and orientation are set only when the document names them; otherwise the device keeps
// its own. The margins are always the document's, in millimetres.
void SetupPrintDevice(const TPrintDocument& doc, QPagedPaintDevice& printer)
{
    QPageSize size;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    if (doc.PageSetup(&size, &orientation)) {
        printer.setPageSize(size);
        printer.setPageOrientation(orientation);
    }
    printer.setPageMargins(doc.PageMargins(), QPageLayout::Millimeter);
}

namespace {

// A paint device whose pages are pictures: every call reaching its engine is painted again on
// the picture of the current page. Fonts sized in points become pixel sizes at the device's
// resolution, so a picture painted at another scale keeps the layout it was made with.
class TPictureDevice : public QPaintDevice {
public:
    // The engine keeps a pointer back to this device. It lives in a member of the device, so it
    // never outlives it.
    TPictureDevice(QSize size, int dpi) : m_size(size), m_dpi(dpi), m_engine(std::make_unique<Engine>(this)) {}
    // Ends a page painter that is still active, so it does not stay begun on the page picture as
    // the device goes away.
    ~TPictureDevice() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    QPaintEngine* paintEngine() const override { return m_engine.get(); }

    // Ends the page being painted; the next call starts a new one. False once stopped.
    bool newPage()
    {
        // The result is false once onPage has refused a page. Documents read that state through
        // PageRecordingStopped, because RenderPictures ignores this result.
        finishPage();
        return !m_stopped;
    }
    void finishPage()
    {
        // In forwarding mode there are no pages to close. A page is opened only by its first
        // drawing call, so a page on which nothing was drawn leaves no picture.
        if (m_external || !m_open)
            return;
        m_painter.end();
        m_open = false;
        // Once recording has stopped, the picture just painted is dropped instead of being kept.
        if (m_stopped)
            return;
        // The finished page is appended before onPage runs, so the list onPage sees already holds
        // it. A false answer makes page() return null from then on, so later drawing goes nowhere.
        m_pages.append(m_current);
        m_current = QPicture();
        if (m_onPage && !m_onPage(m_pages))
            m_stopped = true;
    }
    // Forwards to another painter instead of pictures, under a transform of its own.
    void ForwardTo(QPainter* target, const QTransform& base)
    {
        // Replay mode: applyState at once gives the target the last recorded state under the new
        // base transform.
        m_external = target;
        m_base = base;
        applyState();
    }
    // Returns the painter that drawing calls should use, or null to drop them. A page picture is
    // begun lazily on the first drawing call, and the stored state is applied again because a
    // freshly begun QPainter starts from defaults.
    QPainter* page()
    {
        if (m_external)
            return m_external;
        if (m_stopped)
            return nullptr;
        if (!m_open) {
            m_open = m_painter.begin(&m_current);
            if (m_open)
                applyState();
        }
        return m_open ? &m_painter : nullptr;
    }

    // Public so that RenderPictures can set it and read the pages, and so that
    // PageRecordingStopped can read m_stopped.
    std::function<bool(const QList<QPicture>&)> m_onPage;
    QList<QPicture> m_pages;
    bool m_stopped = false;

protected:
    int metric(PaintDeviceMetric m) const override { return PageDeviceMetric(m, m_size, m_dpi); }

private:
    friend class Engine;
    // Converts a point size to a pixel size at this device's resolution, at least 1 px. For
    // example, 10 pt at 300 dpi gives lround(41.67) = 42 px. A font that already has a pixel size
    // passes through unchanged.
    QFont pixelFont(QFont f) const
    {
        if (f.pixelSize() <= 0 && f.pointSizeF() > 0)
            f.setPixelSize(std::max(1, int(std::lround(f.pointSizeF() * m_dpi / 72.0))));
        return f;
    }
    // The state a fresh page picture starts with: what the outer painter had set last.
    void applyState()
    {
        QPainter& out = m_external ? *m_external : m_painter;
        // The outer painter's transform is applied first and the base after it. The base carries
        // the replay scale and the target's own transform.
        out.setTransform(m_transform * m_base);
        out.setPen(m_pen);
        out.setBrush(m_brush);
        out.setBrushOrigin(m_brushOrigin);
        out.setBackground(m_background);
        out.setBackgroundMode(m_backgroundMode);
        out.setRenderHints(m_hints);
        out.setOpacity(m_opacity);
        out.setFont(m_font);
        if (m_clipEnabled && !m_clip.isEmpty())
            out.setClipPath(m_clip);
        else
            out.setClipping(false);
    }

    // Claiming every feature keeps QPainter from breaking calls into simpler primitives before
    // they reach this engine, so each call is repeated in the form the document made it.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TPictureDevice* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}
        // Nothing is set up here: the page picture is begun by the first drawing call.
        bool begin(QPaintDevice*) override { return true; }
        // When the document's painter ends, the page in progress is closed. A later finishPage
        // call then finds no open page and does nothing.
        bool end() override
        {
            m_device->finishPage();
            return true;
        }
        void updateState(const QPaintEngineState& state) override
        {
            TPictureDevice& d = *m_device;
            const DirtyFlags f = state.state();
            // This is the painter in use right now. When it is null, no page is open, so changes
            // are only stored and are applied when the next page begins.
            QPainter* out = d.m_open || d.m_external ? (d.m_external ? d.m_external : &d.m_painter) : nullptr;
            // Only what changed is passed on: a page painter in use takes it at once, a page
            // still to begin takes the whole state when it begins.
            if (f & DirtyTransform) {
                d.m_transform = state.transform();
                if (out)
                    out->setTransform(d.m_transform * d.m_base);
            }
            if (f & DirtyPen) {
                d.m_pen = state.pen();
                if (out)
                    out->setPen(d.m_pen);
            }
            if (f & DirtyBrush) {
                d.m_brush = state.brush();
                if (out)
                    out->setBrush(d.m_brush);
            }
            if (f & DirtyBrushOrigin) {
                d.m_brushOrigin = state.brushOrigin();
                if (out)
                    out->setBrushOrigin(d.m_brushOrigin);
            }
            if (f & DirtyBackground) {
                d.m_background = state.backgroundBrush();
                if (out)
                    out->setBackground(d.m_background);
            }
            if (f & DirtyBackgroundMode) {
                d.m_backgroundMode = state.backgroundMode();
                if (out)
                    out->setBackgroundMode(d.m_backgroundMode);
            }
            if (f & DirtyHints) {
                d.m_hints = state.renderHints();
                if (out)
                    out->setRenderHints(d.m_hints);
            }
            if (f & DirtyOpacity) {
                d.m_opacity = state.opacity();
                if (out)
                    out->setOpacity(d.m_opacity);
            }
            // The font is only stored here. drawTextItem sets the converted font on each text item
            // as it is drawn.
            if (f & DirtyFont)
                d.m_font = d.pixelFont(state.font());
            bool clipChanged = false;
            if (f & DirtyClipEnabled) {
                d.m_clipEnabled = state.isClipEnabled();
                clipChanged = true;
            }
            if (f & DirtyClipPath) {
                d.m_clip = state.clipPath();
                // An operation of Qt::NoClip switches clipping off even when a path comes with it.
                d.m_clipEnabled = state.clipOperation() != Qt::NoClip;
                clipChanged = true;
            }
            if (f & DirtyClipRegion) {
                // A clip region is turned into a path, so applyState and the code below have only
                // one clip form to apply.
                QPainterPath path;
                path.addRegion(state.clipRegion());
                d.m_clip = path;
                d.m_clipEnabled = state.clipOperation() != Qt::NoClip;
                clipChanged = true;
            }
            if (out && clipChanged) {
                if (d.m_clipEnabled && !d.m_clip.isEmpty())
                    out->setClipPath(d.m_clip);
                else
                    out->setClipping(false);
            }
        }
        // The text is drawn again as a string, not as glyph outlines, so it stays text in the
        // picture. The conversion of the last font is kept to avoid converting it again for each
        // item.
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            if (QPainter* out = m_device->page()) {
                // The item's font is the painter's, resolved; it is passed on when it changed.
                const QFont font = item.font();
                if (!m_lastFont || font != *m_lastFont) {
                    m_lastFont = font;
                    m_lastPixelFont = m_device->pixelFont(font);
                }
                // The font is set only when it differs, so runs of text in one font do not record
                // a font change each time.
                if (out->font() != m_lastPixelFont)
                    out->setFont(m_lastPixelFont);
                out->drawText(p, item.text());
            }
        }
        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
        {
            if (QPainter* out = m_device->page())
                out->drawPixmap(r, pm, sr);
        }
        void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override
        {
            if (QPainter* out = m_device->page())
                out->drawImage(r, image, sr, flags);
        }
        void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override
        {
            if (QPainter* out = m_device->page())
                out->drawTiledPixmap(r, pm, s);
        }
        void drawRects(const QRectF* rects, int count) override
        {
            if (QPainter* out = m_device->page())
                out->drawRects(rects, count);
        }
        void drawLines(const QLineF* lines, int count) override
        {
            if (QPainter* out = m_device->page())
                out->drawLines(lines, count);
        }
        void drawPath(const QPainterPath& path) override
        {
            if (QPainter* out = m_device->page())
                out->drawPath(path);
        }
        // PolylineMode becomes an open polyline. Winding mode becomes a winding fill, and every
        // other mode, ConvexMode included, becomes an odd-even fill.
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            QPainter* out = m_device->page();
            if (!out)
                return;
            if (mode == PolylineMode)
                out->drawPolyline(points, count);
            else
                out->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
        void drawEllipse(const QRectF& r) override
        {
            if (QPainter* out = m_device->page())
                out->drawEllipse(r);
        }
        void drawPoints(const QPointF* points, int count) override
        {
            if (QPainter* out = m_device->page())
                out->drawPoints(points, count);
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TPictureDevice* m_device;
        std::optional<QFont> m_lastFont;
        QFont m_lastPixelFont;
    };

    QSize m_size;
    int m_dpi;
    std::unique_ptr<Engine> m_engine;
    // The picture of the page in progress. It is replaced by a fresh one each time a page is
    // appended.
    QPicture m_current;
    QPainter m_painter;
    // The target painter while replaying; it is not owned, and a null value means recording mode.
    QPainter* m_external = nullptr;
    QTransform m_base;
    bool m_open = false;
    // The last state the outer painter set, kept so that each new page picture, or a forwarding
    // target, starts from it.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QBrush m_background;
    Qt::BGMode m_backgroundMode = Qt::TransparentMode;
    QPainter::RenderHints m_hints;
    qreal m_opacity = 1;
    QFont m_font;
    bool m_clipEnabled = false;
    QPainterPath m_clip;
};
} // namespace

// The document paints with newPage closing each page. The closing finishPage keeps a last page
// that the document left open. The number of recorded pages is the size of the list returned.
TPrintedPages RenderPictures(const TPrintDocument& doc, QSize pageSize, int dpi,
                             const std::function<bool(const QList<QPicture>&)>& onPage)
{
    TPictureDevice device(pageSize, dpi);
    device.m_onPage = onPage;
    doc.Render(&device, [&device] { device.newPage(); });
    device.finishPage();
    TPrintedPages out;
    out.pages = device.m_pages;
    out.pageSize = pageSize;
    out.dpi = dpi;
    out.cancelled = device.m_stopped;
    return out;
}

// False for every device that is not a page recorder, so documents painting on printers never stop
// early.
bool PageRecordingStopped(const QPaintDevice* device)
{
    const auto* recorder = dynamic_cast<const TPictureDevice*>(device);
    return recorder && recorder->m_stopped;
}

void PaintPicture(QPainter& target, const QPicture& page, int dpi, qreal sx, qreal sy)
{
    // Replayed through a device of the pages' own resolution, so texts keep their size and place
    // whatever the target's resolution.
    TPictureDevice device(QSize(100000, 100000), dpi);
    // save and restore around the replay leave the target's transform, pen, clip and other state
    // as the caller had them.
    target.save();
    // The scale is applied after the picture's own transforms and before the target's transform,
    // so pages recorded at dpi land in target units.
    device.ForwardTo(&target, QTransform::fromScale(sx, sy) * target.transform());
    {
        // The inner scope ends the replay painter before restore. Ending it calls the engine's
        // end, which does nothing in forwarding mode.
        QPainter p(&device);
        // QPicture::play takes a non-const picture, hence the cast; the replay does not change the
        // picture.
        const_cast<QPicture&>(page).play(&p);
    }
    target.restore();
}

namespace {
// The layout that measurements use. When the document leaves the paper to the device, it is
// measured as A4 portrait.
QPageLayout pageLayoutOf(const TPrintDocument& doc)
{
    QPageSize size(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    doc.PageSetup(&size, &orientation);
    return QPageLayout(size, orientation, doc.PageMargins(), QPageLayout::Millimeter);
}
} // namespace

// For example, A4 portrait with 10 mm margins at 96 dpi is about 718 by 1047 pixels, which is 190
// by 277 mm.
QSize PrintableSize(const TPrintDocument& doc, int dpi)
{
    return pageLayoutOf(doc).paintRectPixels(dpi).size();
}

QRect PaperRect(const TPrintDocument& doc, int dpi)
{
    return pageLayoutOf(doc).fullRectPixels(dpi);
}

QRect PrintableRect(const TPrintDocument& doc, int dpi)
{
    return pageLayoutOf(doc).paintRectPixels(dpi);
}

// Pages recorded at pages.dpi are scaled to the device's logical resolution: 96-dpi pages on a
// 300-dpi writer get sx = 300 / 96 = 3.125. Numbers outside 1 to the page count are skipped
// without a blank sheet, and newPage runs only between pages actually painted. When the painter
// cannot begin, nothing is painted and the result is 0.
int PaintPages(const TPrintedPages& pages, const QList<int>& sequence, QPaintDevice* device,
               const std::function<void()>& newPage, const std::function<bool(int)>& onPage)
{
    QPainter p;
    if (!p.begin(device))
        return 0;
    const qreal sx = device->logicalDpiX() / qreal(pages.dpi);
    const qreal sy = device->logicalDpiY() / qreal(pages.dpi);
    int painted = 0;
    for (const int n : sequence) {
        if (n < 1 || n > pages.pages.size())
            continue;
        if (painted > 0)
            newPage();
        PaintPicture(p, pages.pages[n - 1], pages.dpi, sx, sy);
        ++painted;
        if (onPage && !onPage(painted))
            break;
    }
    p.end();
    return painted;
}

// Example with pageCount 5, from 2, to 9 and copies 2: the range is cut to 2 through 5. Collated,
// that gives 2,3,4,5,2,3,4,5; uncollated, 2,2,3,3,4,4,5,5. A from of 0 with a nonzero to is raised
// to 1. Copies below 1, or no pages at all, give an empty list.
QList<int> PageSequence(int pageCount, int from, int to, int copies, bool collate)
{
    if (from == 0 && to == 0) {
        from = 1;
        to = pageCount;
    }
    from = std::max(from, 1);
    to = std::min(to, pageCount);
    QList<int> out;
    if (from > to || copies < 1)
        return out;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int n = from; n <= to; ++n)
                out << n;
    } else {
        for (int n = from; n <= to; ++n)
            for (int c = 0; c < copies; ++c)
                out << n;
    }
    return out;
}

// This paints the document afresh, not recorded pictures, and returns the document's own page
// count.
int RenderOnPages(const TPrintDocument& doc, QPagedPaintDevice* device)
{
    SetupPrintDevice(doc, *device);
    return doc.Render(device, [device] { device->newPage(); });
}

namespace {
// A PDF written by QPdfWriter, which does not report a failed write, through the save routine
// and checked whole before it replaces the target.
bool savePdf(const QString& fileName, QString* cause, const std::function<int(QPdfWriter&)>& paint)
{
    // The writer draws on whatever path the save routine hands it. A document that paints no pages
    // counts as a failed write.
    TPathSave how;
    how.write = [&](const QString& path) {
        QPdfWriter writer(path);
        return paint(writer) > 0;
    };
    how.check = &PdfFileComplete;
    // A printout holds the library's rows (readers, loans): its owner's only, from the first byte.
    how.access = TFileAccess::OwnerOnly;
    TSaveError error;
    if (SaveFileThrough(fileName, how, &error))
        return true;
    if (cause)
        *cause = error.cause;
    return false;
}
} // namespace

// The last 1 KiB at most is read, and the trimmed tail must end with %%EOF. For example, a tail
// ending "startxref\n12345\n%%EOF" gives the text between the keyword and %%EOF, which trims to
// 12345. That offset must lie inside the file and point at the word "xref". Files under 32 bytes
// are never counted as whole.
bool PdfFileComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32)
        return false;
    const qint64 size = f.size();
    const qint64 tailSize = std::min<qint64>(size, 1024);
    if (!f.seek(size - tailSize))
        return false;
    const QByteArray tail = f.read(tailSize).trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    const qint64 xref = tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= size || !f.seek(xref))
        return false;
    return f.read(4) == "xref";
}

bool WritePdfPages(const TPrintDocument& doc, const TPrintedPages& pages, const QString& fileName, QString* cause)
{
    return savePdf(fileName, cause, [&](QPdfWriter& writer) {
        writer.setTitle(doc.DocumentName());
        // The resolution is set before the device setup, and the recorded pages are scaled to it
        // by PaintPages.
        writer.setResolution(300);
        SetupPrintDevice(doc, writer);
        QList<int> all;
        // Every recorded page, once each and in order, with no copies or collation.
        for (int n = 1; n <= pages.pages.size(); ++n)
            all << n;
        return PaintPages(pages, all, &writer, [&writer] { writer.newPage(); });
    });
}

// Unlike WritePdfPages, this paints the document anew at 300 dpi instead of replaying recorded
// pages.
bool WritePdf(const TPrintDocument& doc, const QString& fileName, QString* cause)
{
    return savePdf(fileName, cause, [&](QPdfWriter& writer) {
        writer.setTitle(doc.DocumentName());
        writer.setResolution(300);
        return RenderOnPages(doc, &writer);
    });
}

TPrintSeam& PrintSeam()
{
    // The widget seam is created on the first call and serves whenever no test seam is installed.
    static TWidgetPrintSeam widgets;
    return g_seam ? *g_seam : widgets;
}

void SetPrintSeam(TPrintSeam* seam)
{
    g_seam = seam;
}

// With no printer installed, the operator is told and nothing is recorded. Otherwise the pages are
// recorded first, at preview resolution and the document's printable size, so the dialog knows the
// page count. The dialog's printer gets the document's paper and name before it is shown.
bool TWidgetPrintSeam::print(const TPrintDocument& doc, QWidget* parent)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowNoPrinter();
        return false;
    }
    const TPrintedPages pages = RenderPictures(doc, PrintableSize(doc, kPreviewDpi), kPreviewDpi);
    const int count = int(pages.pages.size());
    TRptPrintForm dialog(count, 1, parent);
    SetupPrintDevice(doc, *dialog.Printer());
    dialog.Printer()->setDocName(doc.DocumentName());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The pages to print come from the dialog's range and copies, applied to the recorded pages.
    return PrintReportWithProgress(pages, dialog.Sequence(count, 1), dialog.Printer(), parent);
}

// The preview is modal and maximised; this returns when the operator closes it.
void TWidgetPrintSeam::preview(const TPrintDocument& doc, QWidget* parent)
{
    TfrmNetScapePreview window(doc, parent);
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

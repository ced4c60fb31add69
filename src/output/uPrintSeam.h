#pragma once

// Printing and previewing. A document paints its pages on any paint device; the print seam is
// the one way the program reaches the print dialog and the preview window, so tests install a
// seam of their own and never wait on a modal dialog.

#include <QList>
#include <QMarginsF>
#include <QPaintDevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;
class QWidget;

class TPrintDocument {
public:
    virtual ~TPrintDocument() = default;

    // The name print queues and PDF files show.
    virtual QString DocumentName() const = 0;
    // Page margins in millimetres.
    virtual QMarginsF PageMargins() const = 0;
    // Paints every page on `device`, whose whole area is the printable area of one page, and
    // calls newPage before each page after the first. Returns the number of pages; 0 when the
    // device cannot be painted on.
    virtual int Render(QPaintDevice* device, const std::function<void()>& newPage) const = 0;
    // The paper and orientation the document is laid out for; false: the device's own.
    virtual bool PageSetup(QPageSize* size, QPageLayout::Orientation* orientation) const
    {
        (void)size;
        (void)orientation;
        return false;
    }
    // A plain-text copy of the document; false when the document has none or the file could not
    // be written whole (the old file then stays), with the cause in *cause when one is known.
    virtual bool HasTextExport() const { return false; }
    virtual bool ExportToText(const QString& fileName, QString* cause = nullptr) const
    {
        (void)fileName;
        (void)cause;
        return false;
    }
};

// The pages of a document recorded once, one picture each, to be painted again on the screen,
// a printer or a PDF writer at any scale and in any order.
struct TPrintedPages {
    QList<QPicture> pages;
    QSize pageSize;   // the printable area, in pixels at dpi
    int dpi = 96;
    bool cancelled = false;
};

// Records the document page by page. onPage runs after each finished page with the pages so far; when it answers false the rest is painted on nothing and the result is marked
// cancelled.
TPrintedPages RenderPictures(const TPrintDocument& doc, QSize pageSize, int dpi,
                             const std::function<bool(const QList<QPicture>&)>& onPage = {});
// Paints one recorded page (made at dpi) on a painter, scaled by sx and sy.
void PaintPicture(QPainter& target, const QPicture& page, int dpi, qreal sx, qreal sy);
// Whether the device records pages for RenderPictures and wants no more: a document may end its
// painting there.
bool PageRecordingStopped(const QPaintDevice* device);
// What a device standing for one page of `size` pixels at `dpi` answers for metric m: the
// devices that record pages instead of painting them share it.
int PageDeviceMetric(QPaintDevice::PaintDeviceMetric m, QSize size, int dpi);
// The printable area of the document's page at dpi, as a printer set up for it would give it.
QSize PrintableSize(const TPrintDocument& doc, int dpi);
// The whole sheet at dpi, and where on it the printable area lies.
QRect PaperRect(const TPrintDocument& doc, int dpi);
QRect PrintableRect(const TPrintDocument& doc, int dpi);
// Paints the pages numbered (from 1) in sequence on a printer or PDF writer, scaled to its
// resolution. onPage runs after each page with the number painted so far and may stop the run
// by answering false. Returns the pages painted.
int PaintPages(const TPrintedPages& pages, const QList<int>& sequence, QPaintDevice* device,
               const std::function<void()>& newPage, const std::function<bool(int)>& onPage = {});
// The pages to print for a range of a document (from and to counted from 1; 0 and 0: every
// page), copies and collation: collated copies repeat the range, uncollated ones repeat each
// page. A range past the end is cut at the last page; an empty range gives nothing.
QList<int> PageSequence(int pageCount, int from, int to, int copies, bool collate);

// Gives a printer or PDF writer the document's paper, orientation and margins.
void SetupPrintDevice(const TPrintDocument& doc, QPagedPaintDevice& device);
// Writes recorded pages of the document as a PDF file, readable by its owner only from the
// first byte, whole or not at all (an old file stays until the new one is complete); false, with the cause in *cause when given, when the file
// cannot be written.
bool WritePdfPages(const TPrintDocument& doc, const TPrintedPages& pages, const QString& fileName,
                   QString* cause = nullptr);
// Paints the document on a printer or PDF writer, with the document's margins.
int RenderOnPages(const TPrintDocument& doc, QPagedPaintDevice* device);
// Writes the document as a PDF file, as WritePdfPages does.
bool WritePdf(const TPrintDocument& doc, const QString& fileName, QString* cause = nullptr);
// Whether the PDF file at path is whole: it ends with its trailer, whose cross-reference table
// lies where the trailer says.
bool PdfFileComplete(const QString& path);

class TPrintSeam {
public:
    virtual ~TPrintSeam() = default;
    // The print dialog, then the document on the printer chosen; false when the operator
    // cancelled or nothing could be printed.
    virtual bool print(const TPrintDocument& doc, QWidget* parent) = 0;
    // The preview window of the document, modal; the operator may print from there.
    virtual void preview(const TPrintDocument& doc, QWidget* parent) = 0;
};

// The seam in use: the widget seam unless a test installed its own.
TPrintSeam& PrintSeam();
// Installs a seam (not owned); nullptr restores the widget seam.
void SetPrintSeam(TPrintSeam* seam);

// The seam over the program's own print dialog, progress window and preview window.
class TWidgetPrintSeam : public TPrintSeam {
public:
    bool print(const TPrintDocument& doc, QWidget* parent) override;
    void preview(const TPrintDocument& doc, QWidget* parent) override;
};

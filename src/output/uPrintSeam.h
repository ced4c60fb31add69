#pragma once

// Printing and previewing. A document paints its pages on any paint device; the print seam is
// the one way the program reaches the print dialog and the preview window, so tests install a
// seam of their own and never wait on a modal dialog.

#include <QMarginsF>
#include <QString>

#include <functional>

class QPaintDevice;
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
};

// Paints the document on a printer or PDF writer, with the document's margins.
int RenderOnPages(const TPrintDocument& doc, QPagedPaintDevice* device);
// Writes the document as a PDF file; false when the file cannot be written.
bool WritePdf(const TPrintDocument& doc, const QString& fileName);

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

// The seam over Qt's print dialog and print preview dialog.
class TWidgetPrintSeam : public TPrintSeam {
public:
    bool print(const TPrintDocument& doc, QWidget* parent) override;
    void preview(const TPrintDocument& doc, QWidget* parent) override;
};

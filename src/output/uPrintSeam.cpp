#include "uPrintSeam.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
TPrintSeam* g_seam = nullptr;

void setupPrinter(const TPrintDocument& doc, QPrinter& printer)
{
    printer.setDocName(doc.DocumentName());
    printer.setPageMargins(doc.PageMargins(), QPageLayout::Millimeter);
}
} // namespace

int RenderOnPages(const TPrintDocument& doc, QPagedPaintDevice* device)
{
    device->setPageMargins(doc.PageMargins(), QPageLayout::Millimeter);
    return doc.Render(device, [device] { device->newPage(); });
}

bool WritePdf(const TPrintDocument& doc, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(doc.DocumentName());
    writer.setResolution(300);
    return RenderOnPages(doc, &writer) > 0;
}

TPrintSeam& PrintSeam()
{
    static TWidgetPrintSeam widgets;
    return g_seam ? *g_seam : widgets;
}

void SetPrintSeam(TPrintSeam* seam)
{
    g_seam = seam;
}

bool TWidgetPrintSeam::print(const TPrintDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(doc, printer);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return RenderOnPages(doc, &printer) > 0;
}

void TWidgetPrintSeam::preview(const TPrintDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(doc, printer);
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter* target) { RenderOnPages(doc, target); });
    dialog.exec();
}

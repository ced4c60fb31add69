#pragma once

// A print seam for tests: records what was printed or previewed by painting the document on a
// recording device (and, when asked, into a PDF file) instead of showing a dialog. Installed
// for the lifetime of the object.

#include "RecordingDevice.h"
#include "uPrintSeam.h"

#include <QStringList>

#include <memory>

class TScriptedPrintSeam : public TPrintSeam {
public:
    TScriptedPrintSeam() { SetPrintSeam(this); }
    ~TScriptedPrintSeam() override { SetPrintSeam(nullptr); }

    bool printAnswer = true;            // what the print dialog answers
    QSize pageSize = QSize(794, 1123);  // the recording page, in pixels at 96 dpi; empty: the
                                        // printable area of the document's own paper
    QString pdfFile;                    // when set, each document is also written there

    QStringList calls;                  // "print" and "preview", in order
    std::unique_ptr<TRecordingDevice> page;   // the last document painted
    int pages = 0;                      // its number of pages
    bool pdfWritten = false;

    bool print(const TPrintDocument& doc, QWidget*) override
    {
        calls << QStringLiteral("print");
        if (!printAnswer)
            return false;
        capture(doc);
        return pages > 0;
    }
    void preview(const TPrintDocument& doc, QWidget*) override
    {
        calls << QStringLiteral("preview");
        capture(doc);
    }

private:
    void capture(const TPrintDocument& doc)
    {
        page = std::make_unique<TRecordingDevice>(pageSize.isEmpty() ? PrintableSize(doc, 96) : pageSize);
        TRecordingDevice* device = page.get();
        pages = doc.Render(device, [device] { device->newPage(); });
        pdfWritten = !pdfFile.isEmpty() && WritePdf(doc, pdfFile);
    }
};

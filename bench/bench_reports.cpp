// Reports and labels: 10,000 bar-code labels made from the shipped template, painted page by
// page on a QPicture each and written as a PDF; a run of 100,000 codes into the work table; and the first page of a 40,000-row list report
// as a preview gets it, with and without the counting run that PAGECOUNT needs. Medians of
// five runs, in milliseconds.

#include "uBench.h"
#include "uPrintBarRules.h"
#include "uReport.h"
#include "uReportTemplate.h"
#include "uVxMemTable.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Each timed step is repeated this many times, and its median is reported.
constexpr int runs = 5;

// A template that fails to load ends the program with the loader's message on stderr, so no step
// runs on an empty definition.
TReportDef loadTemplate(const char* name)
{
    TReportDef def;
    QString error;
    if (!LoadReportTemplate(QStringLiteral(ZERDO_REPORT_DIR "/") + QLatin1String(name), &def, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    return def;
}

// One line per step: a 48-character label, then the median of the step's times with two decimals.
void report(const char* what, const std::vector<double>& times, const char* unit = "ms")
{
    std::printf("%-48s %10.2f %s\n", what, median(times), unit);
}
} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any QPainter draws text on the pictures below.
    QApplication app(argc, argv);

    // 10,000 labels.
    TVxMemTable labels;
    // The label table has one 30-character Barcode field, the one the template prints.
    labels.FieldDefs().Add(QStringLiteral("Barcode"), ftString, 30);
    labels.Open();
    for (int i = 0; i < 10000; ++i) {
        labels.Append();
        // Codes are "A" and the row number padded to six digits: row 42 gives A000042.
        labels.Fields(0)->SetAsString(QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')));
        labels.Post();
    }
    const TReportDef bar = loadTemplate("PrintBar.rmf");
    const QHash<QString, QVariant> vars{{QStringLiteral("CorpName"), QStringLiteral("第一图书馆")}};
    std::vector<double> make, paint, perPage, pdf, firstLabelPage;
    int pages = 0;
    QTemporaryDir dir;
    for (int r = 0; r < runs; ++r) {
        TRptDataSet data(&labels);
        TTimer t;
        t.start();
        TPreparedReport rep(bar, &data, vars);
        // The first page is timed on its own. The all-pages time that follows is read from the
        // same start, so it includes the first page.
        rep.ProduceNext();
        firstLabelPage.push_back(t.ms());
        rep.ProduceAll();
        make.push_back(t.ms());
        pages = rep.PagesReady();
        t.start();
        for (const TReportPage& page : rep.Pages()) {
            QPicture picture;
            QPainter p(&picture);
            // 96 / 25.4 is about 3.78, the pixels in a millimetre at 96 dots per inch.
            PaintReportPage(p, page, 96 / 25.4);
        }
        paint.push_back(t.ms());
        // The paint time divided by the page count gives the time of one page.
        perPage.push_back(paint.back() / pages);
        // The PDF is written only on the first run, so its median is the time of that single run.
        if (r == 0) {
            t.start();
            WritePdf(rep, dir.filePath(QStringLiteral("labels.pdf")));
            pdf.push_back(t.ms());
        }
    }
    std::printf("10,000 labels on %d pages\n", pages);
    report("labels: first page made", firstLabelPage);
    report("labels: all pages made", make);
    report("labels: all pages painted on QPictures", paint);
    report("labels: painting per page", perPage);
    report("labels: PDF written (one run)", pdf);

    std::vector<double> run;
    for (int r = 0; r < runs; ++r) {
        TTimer t;
        t.start();
        // The same run of codes goes into the labels table on every round.
        FillBarcodes(labels, BarcodeRun(QStringLiteral("A"), QStringLiteral("000001"), QStringLiteral("100000"), 1));
        run.push_back(t.ms());
    }
    report("labels: a run of 100,000 codes into the work table", run);

    // The first page of a 40,000-row list report.
    TVxMemTable books;
    // Five 100-character text fields come first, so BookPrice is field 5 below.
    for (const char* f : {"Code", "Name", "Writer", "Publisher", "SortCode"})
        books.FieldDefs().Add(QLatin1String(f), ftString, 100);
    books.FieldDefs().Add(QStringLiteral("BookPrice"), ftFloat);
    books.Open();
    for (int i = 0; i < 40000; ++i) {
        books.Append();
        // Codes are "B" and the row number padded to seven digits. Titles cycle through nine
        // editions, writers through 500 names, shelf codes through ten.
        books.Fields(0)->SetAsString(QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0')));
        books.Fields(1)->SetAsString(QStringLiteral("图书馆学概论第%1版").arg(i % 9 + 1));
        books.Fields(2)->SetAsString(QStringLiteral("作者%1").arg(i % 500));
        books.Fields(3)->SetAsString(QStringLiteral("人民出版社"));
        books.Fields(4)->SetAsString(QStringLiteral("G25%1").arg(i % 10));
        // Prices cycle from 12.5 to 51.5 in steps of one.
        books.Fields(5)->SetValue(12.5 + i % 40);
        books.Post();
    }
    TReportDef list = loadTemplate("BookData.rmf");
    // In this copy, PAGECOUNT is replaced by PAGENUM in every item of every band. The first page
    // can then be produced without the counting run that the header says PAGECOUNT needs.
    TReportDef listNoCount = list;
    for (TRptBand& b : listNoCount.bands)
        for (TRptPrintable& p : b.items)
            p.text.replace(QStringLiteral("PAGECOUNT"), QStringLiteral("PAGENUM"));
    std::vector<double> first, firstCounted, all;
    int listPages = 0;
    for (int r = 0; r < runs; ++r) {
        TRptDataSet data(&books);
        TTimer t;
        t.start();
        {
            TPreparedReport rep(listNoCount, &data, vars);
            rep.ProduceNext();
            first.push_back(t.ms());
        }
        t.start();
        TPreparedReport rep(list, &data, vars);
        rep.ProduceNext();
        firstCounted.push_back(t.ms());
        rep.ProduceAll();
        // The all-pages time is read from the same start as the counted first page, so it covers
        // both runs.
        all.push_back(t.ms());
        listPages = rep.PagesReady();
    }
    std::printf("40,000 rows on %d pages\n", listPages);
    report("list: first preview page", first);
    report("list: first preview page after the counting run", firstCounted);
    report("list: both runs, every page", all);
    return 0;
}

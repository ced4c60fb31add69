// Grid printer benchmark: 40,000 Bookinfo rows of the generated library (8 columns, a total
// sum, page numbers and the page total) laid out as a 1,000-page printout whose pages are
// recorded on a picture each. Baseline of the same run: a plain QPainter loop painting the same
// texts and frames on a picture per page. Also timed: the PDF of the recorded pages and the
// text copy. Medians of several runs; the ratio aims at 2x or less.
//
// Also: the wait for the first preview page.
//
//   bench_gridprint [library] [runs]     defaults: /tmp/lead_lib.dat 3
//
// The library is copied first and only the copy is opened.

#include "uBench.h"
#include "uPrintSeam.h"
#include "uVXPrintGrid.h"
#include "uVxMemTable.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRows = 40000;
constexpr int kRowsPerPage = 40;

const QStringList kFields{u"Code"_s, u"Name"_s, u"Writer"_s, u"Publisher"_s, u"BookIsbn"_s, u"SortCode"_s, u"RegDate"_s, u"BookPrice"_s};
const QStringList kLabels{u"条码"_s, u"书名"_s, u"作者"_s, u"出版社"_s, u"ISBN"_s, u"分类号"_s, u"登记日期"_s, u"价格"_s};
const int kWidths[] = {10, 24, 10, 16, 14, 10, 10, 8};

bool loadBooks(const QString& file, TVxMemTable& t)
{
    for (int i = 0; i < kFields.size(); ++i)
        t.FieldDefs().Add(kFields[i], ftString, kWidths[i]);
    t.Open();
    for (int i = 0; i < kFields.size(); ++i)
        t.FieldByName(kFields[i])->SetDisplayLabel(kLabels[i]);
    t.FieldByName(u"BookPrice"_s)->SetAlignment(Qt::AlignRight);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        q.prepare(u"select Code, Name, Writer, Publisher, BookIsbn, SortCode, RegDate, BookPrice from Bookinfo order by Id limit ?"_s);
        q.addBindValue(kRows);
        if (!q.exec())
            return false;
        t.DisableControls();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < 7; ++i)
                row << q.value(i).toString().left(kWidths[i]);
            row << QString::number(q.value(7).toDouble(), 'f', 2);
            t.AppendRecord(row);
        }
        t.EnableControls();
    }
    QSqlDatabase::removeDatabase(u"bench"_s);
    t.First();
    return t.RecordCount() == kRows;
}

void setUp(TVXPrintGrid& grid, TVxMemTable& t)
{
    grid.SetDataSet(&t);
    // Six pixels a character: the columns fit one page and are stretched to its width.
    for (int i = 0; i < kFields.size(); ++i)
        grid.ColumnsLayout << u"%1,%2"_s.arg(kFields[i]).arg(kWidths[i] * 6);
    grid.PageTitle1 = u"馆藏图书清单"_s;
    grid.RowsPerPage = kRowsPerPage;
    grid.AutoPageVertToHorz = false;
    grid.ZoomToPageWidth = true;
    grid.SumTotalColumn = QStringList{u"Code,'合计'"_s, u"BookPrice,SUM(BookPrice)"_s};
    grid.GridFootExpr = QStringList{u"||'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"_s};
}

// The same texts and frames, painted by hand: title, column titles, 40 framed rows, footer.
QList<QPicture> paintByHand(TVxMemTable& t, const TVXPrintGrid& grid, long long& check)
{
    QList<QPicture> pages;
    const int W = 680;
    QList<int> x{0};
    int total = 0;
    for (const int w : kWidths)
        total += w;
    for (const int w : kWidths)
        x << x.last() + w * W / total;
    QFont title(u"宋体"_s);
    title.setPixelSize(16);
    QFont body(u"宋体"_s);
    body.setPixelSize(12);
    const int rowH = 18;
    t.First();
    const std::vector<TField*>& fields = t.FieldList();
    const int pageCount = kRows / kRowsPerPage;
    for (int page = 0; page < pageCount; ++page) {
        QPicture pic;
        QPainter p(&pic);
        p.setFont(title);
        p.drawText(QRectF(0, 0, W, 20), Qt::AlignCenter, grid.PageTitle1);
        p.setFont(body);
        int y = 25;
        for (int c = 0; c < 8; ++c) {
            const QRectF cell(x[c], y, x[c + 1] - x[c], rowH);
            p.drawRect(cell);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, kLabels[c]);
        }
        y += rowH;
        for (int r = 0; r < kRowsPerPage && !t.Eof(); ++r, t.Next()) {
            for (int c = 0; c < 8; ++c) {
                const QRectF cell(x[c], y, x[c + 1] - x[c], rowH);
                p.drawRect(cell);
                const QString text = fields[c]->DisplayText();
                check += text.size();
                p.drawText(cell.adjusted(3, 0, -3, 0), (c == 7 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
            }
            y += rowH;
        }
        p.drawText(QRectF(0, 950, W, 20), Qt::AlignCenter, u"第 %1 页 共 %2 页"_s.arg(page + 1).arg(pageCount));
        p.end();
        pages.append(pic);
    }
    return pages;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSilentSeam seam;
    SetMsgSeam(&seam);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/lead_lib.dat"_s;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString copy = dir.filePath(u"lib.dat"_s);
    TTimer timer;
    timer.start();
    if (!QFile::copy(source, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    std::printf("library copied in %.0f ms\n", timer.ms());
    TVxMemTable books;
    timer.start();
    if (!loadBooks(copy, books)) {
        std::fprintf(stderr, "cannot read %d Bookinfo rows from the copy\n", kRows);
        return 1;
    }
    std::printf("%d rows read in %.0f ms\n", kRows, timer.ms());

    std::vector<double> build, record, perPage, basePage, pdf, text, firstPage;
    long long check = 0;
    int pages = 0;
    TPrintedPages recorded;
    for (int run = 0; run < runs; ++run) {
        TVXPrintGrid grid;
        setUp(grid, books);
        // What the preview waits for before it shows page 1: the source read, the layout and
        // the first page recorded.
        timer.start();
        RenderPictures(grid, PrintableSize(grid, 96), 96, [](const QList<QPicture>&) { return false; });
        firstPage.push_back(timer.ms());
        timer.start();
        grid.SetPrepared(true);
        build.push_back(timer.ms());
        pages = grid.PageCount();
        timer.start();
        recorded = RenderPictures(grid, PrintableSize(grid, 96), 96);
        record.push_back(timer.ms());
        perPage.push_back((build.back() + record.back()) / std::max(1, pages));
        grid.SetPrepared(false);

        timer.start();
        const QList<QPicture> hand = paintByHand(books, grid, check);
        basePage.push_back(timer.ms() / std::max<qsizetype>(1, hand.size()));

        timer.start();
        WritePdfPages(grid, recorded, dir.filePath(u"grid.pdf"_s));
        pdf.push_back(timer.ms());
        timer.start();
        grid.ExportToText(dir.filePath(u"grid.txt"_s));
        text.push_back(timer.ms());
    }
    const double ratio = median(perPage) / std::max(1e-9, median(basePage));
    std::printf("pages: %d (%d rows, %d a page, 8 columns, total sum, page number and total)\n", pages, kRows, kRowsPerPage);
    std::printf("layout of every page (two passes: counted, then numbered): %.0f ms\n", median(build));
    std::printf("pages recorded on pictures: %.0f ms\n", median(record));
    std::printf("first preview page (source read, layout, page 1 recorded): %.0f ms\n", median(firstPage));
    std::printf("per page, grid printer:  %.3f ms\n", median(perPage));
    std::printf("per page, painted by hand: %.3f ms\n", median(basePage));
    std::printf("ratio: %.2fx (aim <= 2x)\n", ratio);
    std::printf("PDF of %d pages: %.0f ms; text copy: %.0f ms\n", pages, median(pdf), median(text));
    std::printf("resident memory: %.0f MB (check %lld)\n", residentMb(), check);
    SetMsgSeam(nullptr);
    return 0;
}

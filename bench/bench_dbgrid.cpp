// Data-aware grid benchmark: a memory table of Id, Name, Price, Date and Flag shown in a
// 1280×800 grid offscreen. Timed: opening to the first paint, page down with a paint after each
// step, Ctrl+End, the scroll thumb released in the middle, "全部选定" (every record marked) and
// one step of the find box. Baselines of the same run: the visible cells read and drawn with
// QPainter into an image, every bookmark collected into a vector, and a plain prefix loop over
// the names. The paging and painting figures are compared with a run over 10,000 records, since
// only the visible records should be touched. Both tables are filled before anything is timed,
// and the grids over them are opened in turn, so that filling a table (and the memory it leaves
// behind) weighs on neither size's figures. Medians of several runs.
//
//   bench_dbgrid [records] [runs] [pages]     defaults: 1000000 5 1000

#include "uBench.h"
#include "uVXDBGrid.h"
#include "uVxMemTable.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Figures {
    double open = 0;
    double page = 0;          // one PgDn with its paint
    double paintBase = 0;     // the visible cells drawn by hand
    double ctrlEnd = 0;
    double thumb = 0;
    double selectAll = 0;
    double bookmarksBase = 0;
    double find = 0;
    double findBase = 0;
    long long check = 0;
};

void fillTable(TVxMemTable& t, int records)
{
    t.FieldDefs().Add(u"Id"_s, ftInteger);
    t.FieldDefs().Add(u"Name"_s, ftString, 20);
    t.FieldDefs().Add(u"Price"_s, ftCurrency);
    t.FieldDefs().Add(u"Date"_s, ftDate);
    t.FieldDefs().Add(u"Flag"_s, ftBoolean);
    t.Open();
    t.DisableControls();
    const QDate d0(2020, 1, 1);
    for (int i = 1; i <= records; ++i)
        t.AppendRecord({i, u"书名%1"_s.arg(i, 7, 10, QChar(u'0')), double(i % 1000) / 4, d0.addDays(i % 3000), i % 3 == 0});
    t.EnableControls();
    t.First();
}

// The visible cells of the grid's current page read from the table and drawn.
void paintByHand(TVxMemTable& t, int firstRow, int rows, QImage& img, long long& check)
{
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::white);
    const int n = std::min(rows, t.RowCount() - firstRow);
    for (int r = 0; r < n; ++r) {
        TDisplayRowScope scope(&t, firstRow + r);
        for (int c = 0; c < t.FieldCount(); ++c) {
            const QString text = t.Fields(c)->DisplayText();
            check += text.size();
            const QRect cell(20 + c * 120, 24 + r * 31, 119, 30);
            p.drawRect(cell);
            p.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    }
}

// A grid over the table opened to its first paint; its time.
double openOnce(TVxMemTable& table, QImage& img)
{
    table.First();
    TDataSource source(&table);
    TTimer t;
    t.start();
    auto grid = std::make_unique<TVXDBGrid>();
    grid->resize(1280, 800);
    grid->SetDataSource(&source);
    grid->show();
    grid->render(&img);
    const double ms = t.ms();
    grid.reset();
    return ms;
}

Figures runOnce(TVxMemTable& table, int pages)
{
    Figures f;
    const int records = table.RowCount();
    table.First();
    TDataSource source(&table);
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);

    auto grid = std::make_unique<TVXDBGrid>();
    grid->resize(1280, 800);
    grid->SetDataSource(&source);
    grid->show();
    grid->render(&img);
    TTimer t;

    auto paintGrid = [&] { grid->viewport()->render(&img); };

    std::vector<double> steps;
    std::vector<double> base;
    const int rows = grid->DataLink()->BufferCount();
    for (int i = 0; i < pages; ++i) {
        t.start();
        int key = Qt::Key_PageDown;
        grid->KeyDown(key, Qt::NoModifier);
        paintGrid();
        steps.push_back(t.ms());
        t.start();
        paintByHand(table, grid->DataLink()->FirstRow(), rows, img, f.check);
        base.push_back(t.ms());
        if (table.Eof())
            table.First();
    }
    f.page = median(steps);
    f.paintBase = median(base);

    t.start();
    int key = Qt::Key_End;
    grid->KeyDown(key, Qt::ControlModifier);
    paintGrid();
    f.ctrlEnd = t.ms();

    t.start();
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setSliderPosition(records / 2);
    emit bar->sliderReleased();
    paintGrid();
    f.thumb = t.ms();
    f.check += table.RecNo();

    t.start();
    grid->TitleMenuAction(tmSelectAll);
    f.selectAll = t.ms();
    f.check += grid->Bookmarks().Count();
    grid->Bookmarks().Clear();

    t.start();
    std::vector<TBookmark> all;
    all.reserve(size_t(table.RowCount()));
    for (int r = 0; r < table.RowCount(); ++r)
        all.push_back(table.RowBookmark(r));
    f.bookmarksBase = t.ms();
    f.check += qint64(all.size());

    // One find step: the name of a record three quarters down, typed as a prefix.
    const QString target = u"书名%1"_s.arg(records * 3 / 4, 7, 10, QChar(u'0'));
    table.First();
    grid->SetSelectedIndex(1);
    t.start();
    const bool found = grid->LocateText(target);
    f.find = t.ms();
    f.check += found ? table.RecNo() : 0;

    t.start();
    TField* name = table.FieldByName(u"Name"_s);
    int hit = -1;
    for (int r = 0; r < table.RowCount() && hit < 0; ++r)
        if (table.RowValue(r, name).toString().startsWith(target, Qt::CaseInsensitive))
            hit = r;
    f.findBase = t.ms();
    f.check += hit;
    return f;
}

Figures medianOf(TVxMemTable& table, int runs, int pages, double open)
{
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(runOnce(table, pages));
    auto pick = [&](double Figures::*m) {
        std::vector<double> v;
        for (const Figures& f : all)
            v.push_back(f.*m);
        return median(v);
    };
    Figures f;
    f.open = open;
    f.page = pick(&Figures::page);
    f.paintBase = pick(&Figures::paintBase);
    f.ctrlEnd = pick(&Figures::ctrlEnd);
    f.thumb = pick(&Figures::thumb);
    f.selectAll = pick(&Figures::selectAll);
    f.bookmarksBase = pick(&Figures::bookmarksBase);
    f.find = pick(&Figures::find);
    f.findBase = pick(&Figures::findBase);
    for (const Figures& x : all)
        f.check += x.check;
    return f;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSilentSeam seam;
    SetMsgSeam(&seam);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 1000;

    TVxMemTable bigTable, smallTable, warm;
    fillTable(bigTable, records);
    fillTable(smallTable, 10000);
    fillTable(warm, 1000);
    // Fonts, styles and the first window cost once; a small run takes them first.
    (void)runOnce(warm, 10);
    // The opening, the two sizes in turn.
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> openBig, openSmall;
    for (int i = 0; i < std::max(runs, 1) * 4; ++i) {
        openBig.push_back(openOnce(bigTable, img));
        openSmall.push_back(openOnce(smallTable, img));
    }
    const Figures big = medianOf(bigTable, runs, pages, median(openBig));
    const Figures small = medianOf(smallTable, runs, pages, median(openSmall));

    std::printf("data-aware grid, %d records, 1280x800, medians of %d runs (ms)\n", records, runs);
    std::printf("  open to first paint        %9.3f   (10,000 records: %9.3f, x%.2f)\n", big.open, small.open,
                ratio(big.open, small.open));
    std::printf("  PgDn + paint, per step     %9.3f   baseline cells drawn %9.3f  x%.2f\n", big.page, big.paintBase,
                ratio(big.page, big.paintBase));
    std::printf("                             10,000 records: %9.3f  x%.2f of it\n", small.page,
                ratio(big.page, small.page));
    std::printf("  Ctrl+End + paint           %9.3f   (10,000 records: %9.3f)\n", big.ctrlEnd, small.ctrlEnd);
    std::printf("  thumb to the middle        %9.3f   (10,000 records: %9.3f, x%.2f)\n", big.thumb, small.thumb,
                ratio(big.thumb, small.thumb));
    std::printf("  select all                 %9.3f   baseline bookmarks %9.3f  x%.2f\n", big.selectAll,
                big.bookmarksBase, ratio(big.selectAll, big.bookmarksBase));
    std::printf("  find-box step              %9.3f   baseline prefix loop %9.3f  x%.2f\n", big.find, big.findBase,
                ratio(big.find, big.findBase));
    std::printf("(check %lld)\n", big.check + small.check);
    SetMsgSeam(nullptr);
    return 0;
}

// The grid exports on a large library: the first N book copies × 10 columns (text, integer,
// price, date) of Bookinfo, open in an SQL dataset.
//
// First the Excel export (ExportGridToExcel, framed, without title) against the same cells
// written straight through libxlsxwriter, both reading the same dataset with every record
// already read, so that the time is the writing alone. The export writes its workbook as it
// reads (libxlsxwriter's constant_memory mode: one row held, texts kept in their cells); the
// writer beside it uses the same workbook options and writes the same cells in the same formats
// (the two sheets are byte for byte alike), and once more in libxlsxwriter's default mode (every
// cell held until the workbook is closed, texts in the shared table).
//
// Then every export as the windows read their records, a page at a time: the list windows'
// dataset (pages of 200 in a window of 4,000 rows) and the query windows' (pages of 100, every
// row read kept but for an export's walk, which keeps a window). Each export, and the writer
// beside it walking the same dataset: the peak does not grow with N. The Word export runs as the
// title menu's 数据输出 runs it, from a grid over the dataset showing the ten columns: once from
// a new grid, and twice from one grid, the second export continuing the document the grid
// keeps, with the memory the grid still holds after it.
//
// Each run once untimed first; then medians of the rounds (the runs of a section alternate) in
// wall and processor time, the ratios, and the highest growth of the peak resident memory.
//
//   bench_export (--sqlite FILE | --host H ...) [--rows N] [--rounds N] [--out FOLDER]
// Only reads the database.

#include "uBench.h"
#include "uBenchWindows.h"
#include "uDMData.h"
#include "uGridTools.h"
#include "uVXDBGrid.h"
#include "uVXExcelExport.h"
#include "uSheet.h"
#include "uSqlDataSet.h"
#include "uVxdbTrans.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// The save dialog answers with the bench's file; nothing else is shown.
class TBenchSeam : public TSilentSeam {
public:
    QString file;
    QString saveFileName(const TFileRequest&) override { return file; }
};

// Peak resident memory since the last reset, in megabytes.
double peakMb()
{
    return processStatusMb(QByteArrayLiteral("VmHWM:"));
}

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct TResult {
    double ms = 0;     // wall time
    double cpu = 0;    // processor time of the process
    double peak = 0;   // growth of the peak resident memory
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// One timed run: its wall and processor time and the growth of the peak resident memory over
// the memory before.
TResult once(const std::function<void()>& run)
{
    resetPeak();
    const double before = residentMb();
    const double cpu = cpuMs();
    TTimer t;
    t.start();
    run();
    const double ms = t.ms();
    return {ms, cpuMs() - cpu, peakMb() - before};
}

// Rounds of several runs, alternating so that none gains from another's warm caches, after one
// untimed run of each, so that none pays alone for the first use of the code and of the
// dataset's buffers: the median times and the highest peak of each.
std::vector<TResult> alternate(int rounds, const std::vector<std::function<void()>>& runs)
{
    for (const auto& run : runs)
        run();
    std::vector<std::vector<double>> times(runs.size()), cpus(runs.size());
    std::vector<TResult> out(runs.size());
    for (int i = 0; i < rounds; ++i)
        for (size_t k = 0; k < runs.size(); ++k) {
            const TResult r = once(runs[k]);
            times[k].push_back(r.ms);
            cpus[k].push_back(r.cpu);
            out[k].peak = std::max(out[k].peak, r.peak);
        }
    for (size_t k = 0; k < runs.size(); ++k) {
        out[k].ms = median(times[k]);
        out[k].cpu = median(cpus[k]);
    }
    return out;
}

// The same cells as ExportGridToExcel writes them without title, straight through
// libxlsxwriter: the captions bold and centred on silver, the first in 12 points, then one typed
// value per cell in its column's number format, every cell framed (a null one a framed blank).
bool writeDirect(TDataSet& ds, const TExcelColumnSource& source, const QString& fileName, bool constantMemory)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    auto captionFormat = [&](bool first) {
        lxw_format* f = workbook_add_format(book);
        if (first)
            format_set_font_size(f, 12);
        format_set_bold(f);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, 0xC0C0C0);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_border(f, LXW_BORDER_THIN);
        return f;
    };
    // One format object per look: libxlsxwriter looks up the style of a format equal to one
    // made before anew for every cell.
    std::map<QByteArray, lxw_format*> cellFormats;
    auto cellFormat = [&](const char* numberFormat) {
        lxw_format*& f = cellFormats[QByteArray(numberFormat)];
        if (!f) {
            f = workbook_add_format(book);
            format_set_border(f, LXW_BORDER_THIN);
            if (numberFormat)
                format_set_num_format(f, numberFormat);
        }
        return f;
    };
    lxw_format* captionFirst = captionFormat(true);
    lxw_format* caption = captionFormat(false);

    struct Column {
        TField* field;
        lxw_format* format;
    };
    std::vector<Column> columns;
    lxw_col_t col = 0;
    for (const TListColumn& c : source.columns) {
        worksheet_set_column(sheet, col, col, c.width / 6, nullptr);
        worksheet_write_string(sheet, 0, col, c.caption.toUtf8().constData(), col == 0 ? captionFirst : caption);
        ++col;
        TField* f = ds.FindField(c.field);
        const TFieldType t = f->DataType();
        const char* numberFormat = t == ftFloat ? "#,##0.00_ "
                                   : IsStringType(t) ? "@"
                                   : t == ftDate ? "yyyy-mm-dd"
                                                 : nullptr;
        columns.push_back({f, cellFormat(numberFormat)});
    }
    lxw_row_t row = 1;
    TDataSetWalk walk(&ds);
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        col = 0;
        for (const Column& c : columns) {
            const QVariant v = c.field->Value();
            if (!v.isValid()) {
                worksheet_write_blank(sheet, row, col++, c.format);
                continue;
            }
            // Each value taken out as the type its field holds (no conversion between types).
            switch (c.field->DataType()) {
            case ftInteger:
            case ftSmallint: worksheet_write_number(sheet, row, col, v.toInt(), c.format); break;
            case ftAutoInc:
            case ftLargeint: worksheet_write_number(sheet, row, col, double(v.toLongLong()), c.format); break;
            case ftFloat: worksheet_write_number(sheet, row, col, v.toDouble(), c.format); break;
            case ftCurrency:
            case ftBCD:
            case ftFMTBcd: worksheet_write_number(sheet, row, col, v.value<TMoney>().toDouble(), c.format); break;
            case ftDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &dt, c.format);
                break;
            }
            default:
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), c.format);
                break;
            }
            ++col;
        }
    }
    ds.First();
    return workbook_close(book) == LXW_NO_ERROR;
}

TListColumn column(const char* field, const char* caption, int width)
{
    TListColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    return c;
}

void print(const char* what, const TResult& r, const QString& file = QString())
{
    std::printf("  %-32s %9.1f ms (cpu %9.1f ms)  peak +%7.1f MB", what, r.ms, r.cpu, r.peak);
    if (!file.isEmpty())
        std::printf("  (%lld bytes)", QFileInfo(file).size());
    std::printf("\n");
}

// A grid as a list shows the dataset: the columns under their captions.
std::unique_ptr<TVXDBGrid> gridOver(TDataSource& source, const QList<TListColumn>& columns)
{
    auto grid = std::make_unique<TVXDBGrid>();
    grid->SetDataSource(&source);
    for (int i = 0; i < int(columns.size()); ++i) {
        grid->AddColumn(columns[i].field);
        grid->SetColumnTitle(i, columns[i].caption, Qt::AlignLeft);
    }
    return grid;
}

void wordExport(TVXDBGrid& grid)
{
    if (!grid.ExportToWord(QString(), QString(), &grid))
        std::fprintf(stderr, "bench_export: ExportToWord failed\n");
}

void ratio(const char* what, const TResult& a, const TResult& b, const char* aim = nullptr)
{
    std::printf("  %-32s %9.2fx    (cpu %6.2fx)%s%s\n", what, b.ms > 0 ? a.ms / b.ms : 0.0,
                b.cpu > 0 ? a.cpu / b.cpu : 0.0, aim ? "  aim " : "", aim ? aim : "");
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each export."), QStringLiteral("5"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows exported."), QStringLiteral("n"),
                                        QStringLiteral("100000"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the files written."),
                                       QStringLiteral("folder"));
    cli.addOptions({rowsOption, outOption});
    cli.process(app);

    TBenchSeam seam;
    InstallGridTools();
    TBenchLibrary library;
    if (!library.open("bench_export", args, &seam))
        return 1;
    TDbConnection& db = library.db();
    const int rows = std::max(1, cli.value(rowsOption).toInt());
    const int rounds = args.rounds();
    QTemporaryDir temp;
    const QString out = cli.isSet(outOption) ? cli.value(outOption) : temp.path();
    QDir().mkpath(out);
    auto file = [&](const char* name) { return QDir(out).filePath(QString::fromLatin1(name)); };

    // The first `rows` copies by Id.
    const QVariant lastId = db.scalar(
        QStringLiteral("SELECT max(Id) FROM (SELECT Id FROM Bookinfo ORDER BY Id LIMIT ?) AS f"), {rows});
    auto openCopies = [&](TSqlDataSet& ds, int pageSize, int windowRows) {
        ds.SetSQL(QStringLiteral("SELECT Id, Code, Name, Publisher, Writer, BookIsbn, SortCode, BookPrice, Times, "
                                 "RegDate FROM Bookinfo WHERE Id <= ?"),
                  {lastId});
        ds.SetPaging(QStringLiteral("Id"), pageSize);
        ds.SetWindowRows(windowRows);
        ds.Open();
    };
    const QList<TListColumn> columns{column("Id", "序号", 60),         column("Code", "条码", 100),
                                     column("Name", "书名", 200),      column("Publisher", "出版社", 150),
                                     column("Writer", "作者", 100),    column("BookIsbn", "ISBN", 120),
                                     column("SortCode", "分类号", 80), column("BookPrice", "定价", 60),
                                     column("Times", "借阅次数", 60),  column("RegDate", "登记日期", 90)};

    {
        TSqlDataSet ds(&db);
        TTimer open;
        open.start();
        openCopies(ds, TSqlDataSet::DefaultPageSize, 0);
        const double openMs = open.ms();
        // Every record read first, so that both writers find them held.
        int count = 0;
        TTimer read;
        read.start();
        for (ds.First(); !ds.Eof(); ds.Next())
            ++count;
        const double readMs = read.ms();
        ds.First();
        std::printf("bench_export: %d rows x %d columns (engine %s); open %.1f ms, first full read %.1f ms\n", count,
                    int(columns.size()), qPrintable(DbEngineName(db.engine())), openMs, readMs);

        const TExcelColumnSource source{&ds, columns};
        seam.file = file("export.xlsx");
        const std::vector<TResult> r = alternate(
            rounds, {[&] {
                         if (!ExportGridToExcel(QString(), QString(), source))
                             std::fprintf(stderr, "bench_export: ExportGridToExcel failed\n");
                     },
                     [&] {
                         if (!writeDirect(ds, source, file("direct.xlsx"), true))
                             std::fprintf(stderr, "bench_export: libxlsxwriter failed\n");
                     },
                     [&] {
                         if (!writeDirect(ds, source, file("direct-default.xlsx"), false))
                             std::fprintf(stderr, "bench_export: libxlsxwriter failed\n");
                     }});
        std::printf("Excel, every record read before (%d rounds):\n", rounds);
        print("ExportGridToExcel", r[0], file("export.xlsx"));
        print("libxlsxwriter, constant_memory", r[1], file("direct.xlsx"));
        print("libxlsxwriter, default mode", r[2], file("direct-default.xlsx"));
        // Of the export: reading the cells from the dataset alone.
        const TResult reading = alternate(rounds, {[&] {
                                              std::vector<TField*> fields;
                                              for (const TListColumn& c : columns)
                                                  fields.push_back(ds.FindField(c.field));
                                              qint64 n = 0;
                                              for (ds.First(); !ds.Eof(); ds.Next())
                                                  for (TField* f : fields)
                                                      n += f->Value().isValid();
                                              ds.First();
                                              if (n < 0)
                                                  std::printf("?\n");
                                          }})[0];
        print("  of it reading the cells", reading);
        ratio("ratio to constant_memory", r[0], r[1], "<= 1.1x");
        ratio("ratio to default mode", r[0], r[2]);
    }

    // As the windows read.
    const struct {
        const char* what;
        int pageSize;
        int windowRows;
    } kinds[] = {{"a list window's dataset (pages of 200, window of 4000)", 200, 4000},
                 {"a query window's dataset (pages of 100, no window)", TSqlDataSet::DefaultPageSize, 0}};
    for (const auto& kind : kinds) {
        TSqlDataSet ds(&db);
        openCopies(ds, kind.pageSize, kind.windowRows);
        // The count the Excel export checks first, known before as a window's footer has it.
        ds.TotalCount();
        const TExcelColumnSource source{&ds, columns};
        TDataSource dataSource(&ds);
        const std::vector<TResult> r = alternate(
            rounds,
            {[&] {
                 seam.file = file("paged.xlsx");
                 if (!ExportGridToExcel(QString(), QString(), source))
                     std::fprintf(stderr, "bench_export: ExportGridToExcel failed\n");
             },
             [&] {
                 if (!writeDirect(ds, source, file("paged-direct.xlsx"), true))
                     std::fprintf(stderr, "bench_export: libxlsxwriter failed\n");
             },
             [&] { TVXDatasetToText().SaveToFile(source, file("export.txt")); },
             [&] { TVXDataSetToHTML().SaveToFile(source, file("export.htm")); },
             [&] {
                 TVXDataSetToDBF dbf;
                 dbf.DataSet = &ds;
                 dbf.SaveToFile(file("export.dbf"));
             },
             [&] {
                 seam.file = file("export.rtf");
                 wordExport(*gridOver(dataSource, columns));
             }});
        std::printf("Every export over %s, %d rounds; rows held afterwards %d:\n", kind.what, rounds, ds.FetchedCount());
        print("ExportGridToExcel", r[0], file("paged.xlsx"));
        print("libxlsxwriter, constant_memory", r[1], file("paged-direct.xlsx"));
        ratio("ratio", r[0], r[1]);
        print("text", r[2], file("export.txt"));
        print("HTML", r[3], file("export.htm"));
        print("dBase (all 10 fields)", r[4], file("export.dbf"));
        print("Word", r[5], file("export.rtf"));

        // Two exports from one grid: the second continues the document of the first. The peak
        // of both and what the grid holds afterwards, over the memory before the grid was made.
        resetPeak();
        const double before = residentMb();
        {
            const std::unique_ptr<TVXDBGrid> grid = gridOver(dataSource, columns);
            seam.file = file("appended.rtf");
            const double cpu = cpuMs();
            TTimer t;
            t.start();
            wordExport(*grid);
            wordExport(*grid);
            const double ms = t.ms();
            const double peak = peakMb() - before;
            malloc_trim(0);
            const double held = residentMb() - before;
            print("Word, two exports from one grid", {ms, cpuMs() - cpu, peak}, file("appended.rtf"));
            std::printf("  %-32s %9.1f MB\n", "  held by the grid after them", held);
        }
    }
    return 0;
}

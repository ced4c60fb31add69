// The grid exports on a large library: 100,000 book copies × 10 columns (text, integer, price,
// date) of Bookinfo, open in one SQL dataset, written by ExportGridToExcel against the same cells
// written straight through libxlsxwriter (one format per column kind, the same workbook options),
// both reading the same open dataset. Medians of the rounds, the ratio, the peak resident memory
// of each, and the text, HTML and dBase exports of the same rows.
//
//   bench_export (--sqlite FILE | --host H ...) [--rows N] [--rounds N] [--out FOLDER]
// Only reads the database.

#include "uBench.h"
#include "uBenchWindows.h"
#include "uDMData.h"
#include "uExcelExport.h"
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

#include <cstdio>
#include <functional>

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
    double ms = 0;
    double peak = 0;
};

TResult measure(int rounds, const std::function<void()>& run)
{
    std::vector<double> times;
    double peak = 0;
    for (int i = 0; i < rounds; ++i) {
        resetPeak();
        const double before = residentMb();
        TTimer t;
        t.start();
        run();
        times.push_back(t.ms());
        peak = std::max(peak, peakMb() - before);
    }
    return {median(times), peak};
}

// The same cells as the export writes them, straight through libxlsxwriter: captions, then one
// typed value per cell with the column kind's format.
bool writeDirect(TDataSet& ds, const TExcelColumnSource& source, const QString& fileName)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* caption = workbook_add_format(book);
    format_set_bold(caption);
    format_set_align(caption, LXW_ALIGN_CENTER);
    format_set_pattern(caption, LXW_PATTERN_SOLID);
    format_set_bg_color(caption, 0xC0C0C0);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* number = workbook_add_format(book);
    format_set_num_format(number, "#,##0.00_ ");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");

    std::vector<TField*> fields;
    lxw_col_t col = 0;
    for (const TListColumn& c : source.columns) {
        worksheet_set_column(sheet, col, col, c.width / 6, nullptr);
        worksheet_write_string(sheet, 0, col++, c.caption.toUtf8().constData(), caption);
        fields.push_back(ds.FindField(c.field));
    }
    lxw_row_t row = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        col = 0;
        for (TField* f : fields) {
            const QVariant v = f->Value();
            if (!v.isValid()) {
                ++col;
                continue;
            }
            switch (f->DataType()) {
            case ftInteger:
            case ftSmallint:
            case ftAutoInc:
            case ftLargeint: worksheet_write_number(sheet, row, col, v.toDouble(), nullptr); break;
            case ftFloat: worksheet_write_number(sheet, row, col, v.toDouble(), number); break;
            case ftCurrency:
            case ftBCD:
            case ftFMTBcd: worksheet_write_number(sheet, row, col, v.value<TMoney>().toDouble(), nullptr); break;
            case ftDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &dt, date);
                break;
            }
            default: worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), text); break;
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
    TBenchLibrary library;
    if (!library.open("bench_export", args, &seam))
        return 1;
    TDbConnection& db = library.db();
    const int rows = std::max(1, cli.value(rowsOption).toInt());
    const int rounds = args.rounds();
    QTemporaryDir temp;
    const QString out = cli.isSet(outOption) ? cli.value(outOption) : temp.path();
    QDir().mkpath(out);

    TSqlDataSet ds(&db);
    // The first `rows` copies by Id.
    const QVariant lastId = db.scalar(
        QStringLiteral("SELECT max(Id) FROM (SELECT Id FROM Bookinfo ORDER BY Id LIMIT ?) AS f"), {rows});
    ds.SetSQL(QStringLiteral("SELECT Id, Code, Name, Publisher, Writer, BookIsbn, SortCode, BookPrice, Times, RegDate "
                             "FROM Bookinfo WHERE Id <= ?"),
              {lastId});
    ds.SetPaging(QStringLiteral("Id"), TSqlDataSet::DefaultPageSize);
    TTimer open;
    open.start();
    ds.Open();
    const double openMs = open.ms();
    const TExcelColumnSource source{
        &ds,
        {column("Id", "序号", 60), column("Code", "条码", 100), column("Name", "书名", 200), column("Publisher", "出版社", 150),
         column("Writer", "作者", 100), column("BookIsbn", "ISBN", 120), column("SortCode", "分类号", 80),
         column("BookPrice", "定价", 60), column("Times", "借阅次数", 60), column("RegDate", "登记日期", 90)}};
    // One pass first, so both Excel writers find the same pages already read.
    int count = 0;
    TTimer read;
    read.start();
    for (ds.First(); !ds.Eof(); ds.Next())
        ++count;
    const double readMs = read.ms();
    ds.First();
    std::printf("bench_export: %d rows x %d columns (engine %s); open %.1f ms, first full read %.1f ms\n", count,
                int(source.columns.size()), qPrintable(DbEngineName(db.engine())), openMs, readMs);

    const QString excelFile = QDir(out).filePath(QStringLiteral("export.xlsx"));
    const QString directFile = QDir(out).filePath(QStringLiteral("direct.xlsx"));
    seam.file = excelFile;
    TResult excel, direct;
    // Alternate the two so that neither gains from the other's warm caches.
    std::vector<double> excelTimes, directTimes;
    double excelPeak = 0, directPeak = 0;
    for (int i = 0; i < rounds; ++i) {
        const TResult e = measure(1, [&] {
            if (!ExportGridToExcel(QString(), QString(), source))
                std::fprintf(stderr, "bench_export: ExportGridToExcel failed\n");
        });
        const TResult d = measure(1, [&] {
            if (!writeDirect(ds, source, directFile))
                std::fprintf(stderr, "bench_export: libxlsxwriter failed\n");
        });
        excelTimes.push_back(e.ms);
        directTimes.push_back(d.ms);
        excelPeak = std::max(excelPeak, e.peak);
        directPeak = std::max(directPeak, d.peak);
    }
    excel = {median(excelTimes), excelPeak};
    direct = {median(directTimes), directPeak};
    std::printf("%-28s %10.1f ms  peak +%7.1f MB  (%lld bytes)\n", "ExportGridToExcel", excel.ms, excel.peak,
                QFileInfo(excelFile).size());
    std::printf("%-28s %10.1f ms  peak +%7.1f MB  (%lld bytes)\n", "libxlsxwriter directly", direct.ms, direct.peak,
                QFileInfo(directFile).size());
    // Of the export: building the sheet model alone.
    const TResult fill = measure(rounds, [&] {
        TSheet sheet;
        FillGridSheet(sheet, QString(), QString(), source, TExcelFinish::Framed);
        ds.First();
    });
    std::printf("%-28s %10.1f ms  peak +%7.1f MB\n", "  of it the sheet model", fill.ms, fill.peak);
    std::printf("%-28s %10.2fx  (aim <= 1.5x)\n", "ratio", direct.ms > 0 ? excel.ms / direct.ms : 0.0);

    const struct {
        const char* what;
        std::function<void()> run;
        QString file;
    } others[] = {
        {"text", [&] { TVXDatasetToText().SaveToFile(source, QDir(out).filePath(QStringLiteral("export.txt"))); },
         QDir(out).filePath(QStringLiteral("export.txt"))},
        {"HTML", [&] { TVXDataSetToHTML().SaveToFile(source, QDir(out).filePath(QStringLiteral("export.htm"))); },
         QDir(out).filePath(QStringLiteral("export.htm"))},
        {"dBase (all 10 fields)",
         [&] {
             TVXDataSetToDBF dbf;
             dbf.DataSet = &ds;
             dbf.SaveToFile(QDir(out).filePath(QStringLiteral("export.dbf")));
         },
         QDir(out).filePath(QStringLiteral("export.dbf"))},
    };
    for (const auto& o : others) {
        const TResult r = measure(rounds, o.run);
        std::printf("%-28s %10.1f ms  peak +%7.1f MB  (%lld bytes)\n", o.what, r.ms, r.peak, QFileInfo(o.file).size());
    }
    return 0;
}

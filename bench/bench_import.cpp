// Importing a workbook and a dBase table of copies into Bookinfo without widgets: the import
// (reading the file into a memory table, checking every row, looking the keys up and writing
// them in one transaction) next to a raw loop in the same run that reads the same file with the
// same reader and inserts the same columns with one prepared QSqlQuery in one transaction. Into
// an empty library (a new SQLite file) and, when a database is named, into that library (the
// generator's large one); then a re-import of the same file with 覆盖 on. Medians of the
// rounds; the imported rows are deleted after each round.
//
//   bench_import [--sqlite FILE | --host H ...] [--rows N] [--rounds N]

#include "uBench.h"
#include "uBenchWindows.h"
#include "uImportRules.h"
#include "uSchema.h"
#include "uSheetReader.h"
#include "uDbfReader.h"
#include "uVxMemTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <shapefil.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The sheet's titles and the Bookinfo columns they map to.
const char* const Titles[12] = {"条码", "书名", "著者", "出版社", "分类号", "书次号",
                                "ISBN", "价格", "登记日期", "馆藏位置", "语种", "供应商"};
// Columns, Titles and DbfNames share one index: entry c of each names the same column, and the
// writers, the mapping and the raw loop treat index 7 (price) and index 8 (date) apart from the
// text columns.
const char* const Columns[12] = {"Code", "Name", "Writer", "Publisher", "SortCode", "SortNum",
                                 "BookIsbn", "BookPrice", "RegDate", "BookPosi", "language", "Supplier"};
const char* const DbfNames[12] = {"CODE", "NAME", "WRITER", "PUBLISHER", "SORTCODE", "SORTNUM",
                                  "ISBN", "PRICE", "REGDATE", "POSI", "LANG", "SUPPLIER"};

// Builds the text of a column for a given row from fixed substrings, so every file and round holds
// the same values. Column 0 is unique per row; row 12 gives "IMP0000012", the key both imports
// match on. Columns 7 and 8 fall to the default and come back empty, because price() and day()
// supply them.
QString cell(int row, int col)
{
    static const QString words = QStringLiteral("数据库系统概论计算机网络原理程序设计语言中国历史文学作品选集高等数学物理化学");
    switch (col) {
    case 0: return QStringLiteral("IMP%1").arg(row, 7, 10, QLatin1Char('0'));
    case 1: return words.mid(row % 20, 4 + row % 8);
    case 2: return words.mid(row % 30, 3);
    case 3: return words.mid(row % 25, 5) + QStringLiteral("出版社");
    case 4: return QStringLiteral("TP%1").arg(row % 400);
    case 5: return QString::number(row % 97);
    case 6: return QStringLiteral("978-7-%1").arg(100000 + row);
    case 9: return QStringLiteral("A%1").arg(row % 30);
    case 10: return QStringLiteral("中文");
    case 11: return QStringLiteral("新华书店");
    default: return {};
    }
}

// Cycles through 10.5 to 99.5 in steps of one; row 95 gives 10 + 5 + 0.5 = 15.5.
double price(int row)
{
    return 10 + row % 90 + 0.5;
}

// The day repeats every 2000 rows, counted from a fixed start.
QDate day(int row)
{
    return QDate(2020, 1, 1).addDays(row % 2000);
}

// Constant-memory mode streams rows to disk and needs them written in row order, which the nested
// loops keep. Row 0 holds the titles the mapping matches on, so record r lands on sheet row r + 1.
void writeXlsx(const QString& path, int rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), Titles[c], nullptr);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 12; ++c) {
            if (c == 7)
                worksheet_write_number(ws, lxw_row_t(r + 1), 7, price(r), nullptr);
            else if (c == 8) {
                const QDate d = day(r);
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), 8, &dt, date);
            } else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), cell(r, c).toUtf8().constData(), nullptr);
        }
    }
    // The workbook is written out only on close, so a failure to write shows up here.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("the workbook could not be written");
}

// Unlike the sheet, the dBase table has no title row: record r is record r. Text fields are 60
// wide, the price is numeric with 2 decimals and the date is an 8-character D field.
void writeDbf(const QString& path, int rows)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
    if (!h)
        throw std::runtime_error("the dBase table could not be written");
    for (int c = 0; c < 12; ++c) {
        if (c == 7)
            DBFAddNativeFieldType(h, DbfNames[c], 'N', 10, 2);
        else if (c == 8)
            DBFAddNativeFieldType(h, DbfNames[c], 'D', 8, 0);
        else
            DBFAddNativeFieldType(h, DbfNames[c], 'C', 60, 0);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 12; ++c) {
            if (c == 7)
                DBFWriteDoubleAttribute(h, r, c, price(r));
            else if (c == 8) {
                // A D field stores yyyyMMdd digits, so they go in as raw bytes rather than through
                // a conversion.
                QByteArray d = day(r).toString(QStringLiteral("yyyyMMdd")).toLatin1();
                DBFWriteAttributeDirectly(h, r, c, d.data());
            } else
                DBFWriteStringAttribute(h, r, c, cell(r, c).toUtf8().constData());
        }
    DBFClose(h);
}

// Turns a failed query step into an exception carrying the driver's message; main catches it,
// prints it and exits with 1.
void check(bool ok, const QSqlQuery& q)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

// name is only the label in the printout; dbf picks both the reader in readSource and the source
// names in mapping.
struct TSource {
    const char* name;
    QString path;
    bool dbf;
};

// Throws when the dBase reader refuses the file, with its reason, or when the table is not active
// after either reader.
void readSource(const TSource& s, TVxMemTable* table)
{
    if (s.dbf) {
        if (TFormatRefusal refusal; !LoadTableToMemTable(s.path, table, &refusal))
            throw std::runtime_error(refusal.text.toStdString());
    } else
        ImportExcelSheet(s.path, 1, 1, 11, 10000000, table);
    if (!table->Active())
        throw std::runtime_error("the source could not be read");
}

// One row per column: the Bookinfo column paired with its source name, the dBase field name or the
// sheet title, with the other members left empty.
QList<TImportMapRow> mapping(bool dbf)
{
    QList<TImportMapRow> map;
    for (int c = 0; c < 12; ++c)
        map.append({QString::fromLatin1(Columns[c]), {}, {}, dbf ? QString::fromLatin1(DbfNames[c]) : QString::fromUtf8(Titles[c]), {}});
    return map;
}

// The raw loop: the same reader, then one prepared insert of the twelve columns in one
// transaction, the price and the date converted as the columns take them.
void rawLoop(TDbConnection& db, const TSource& s)
{
    TVxMemTable table;
    readSource(s, &table);
    QSqlDatabase sql = db.database();
    QStringList names, marks;
    for (int c = 0; c < 12; ++c) {
        names << QString::fromLatin1(Columns[c]);
        marks << (c == 8 ? db.dialect().dateParam() : QStringLiteral("?"));
    }
    check(sql.transaction(), QSqlQuery(sql));
    QSqlQuery insert(sql);
    check(insert.prepare(QStringLiteral("INSERT INTO Bookinfo (%1) VALUES (%2)").arg(names.join(u','), marks.join(u','))), insert);
    std::vector<TField*> fields;
    for (int c = 0; c < 12; ++c)
        fields.push_back(table.Fields(c));
    for (table.First(); !table.Eof(); table.Next()) {
        for (int c = 0; c < 12; ++c) {
            // Text columns are trimmed before binding; the price is parsed as a double and the
            // date with the yyyy-MM-dd pattern.
            const QString text = fields[size_t(c)]->AsString();
            if (c == 7)
                insert.bindValue(c, text.toDouble());
            else if (c == 8)
                insert.bindValue(c, QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
            else
                insert.bindValue(c, text.trimmed());
        }
        check(insert.exec(), insert);
    }
    check(sql.commit(), QSqlQuery(sql));
}

// Median milliseconds per round of each timed step.
struct TFigures {
    double read = 0, import = 0, raw = 0, overwrite = 0;
};

// Records the highest Id before any round; clear deletes every row above it, so each import and
// the raw loop start from the same library.
TFigures run(TDbConnection& db, const TSource& s, int rows, int rounds)
{
    const qint64 before = db.scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM Bookinfo")).toLongLong();
    const auto clear = [&] { db.exec(QStringLiteral("DELETE FROM Bookinfo WHERE Id > ?"), {before}); };
    std::vector<double> readMs, importMs, rawMs, overwriteMs;
    const QList<TImportMapRow> map = mapping(s.dbf);
    for (int round = 0; round < rounds; ++round) {
        TTimer t;
        t.start();
        {
            TVxMemTable table;
            readSource(s, &table);
        }
        readMs.push_back(t.ms());

        t.start();
        TVxMemTable table;
        readSource(s, &table);
        // Timed from the read through the import, with overwrite off; a shortfall is reported but
        // the run goes on.
        const TImportResult r = TImportRules(db).Import(table, map, QStringLiteral("Bookinfo"), QStringLiteral("Code"), false);
        importMs.push_back(t.ms());
        if (r.added != rows)
            std::fprintf(stderr, "bench_import: added %d of %d (rejected %d)\n", r.added, rows, r.rejected);

        t.start();
        TVxMemTable again;
        readSource(s, &again);
        // Same file again with overwrite on: the rows just added already carry these Codes, so
        // each one is expected to count as overwritten rather than added.
        const TImportResult o = TImportRules(db).Import(again, map, QStringLiteral("Bookinfo"), QStringLiteral("Code"), true);
        overwriteMs.push_back(t.ms());
        if (o.overwritten != rows)
            std::fprintf(stderr, "bench_import: overwrote %d of %d\n", o.overwritten, rows);
        // The imported rows are removed before the raw loop, so it inserts the same rows into the
        // same state.
        clear();

        t.start();
        rawLoop(db, s);
        rawMs.push_back(t.ms());
        clear();
    }
    return {median(readMs), median(importMs), median(rawMs), median(overwriteMs)};
}

void print(const char* target, const TSource& s, const TFigures& f, int rows)
{
    // Rows per second is rows / ms * 1000; 100000 rows in 2500 ms gives 40000 rows/s. The ratio
    // divides the import's time by the raw loop's.
    std::printf("  %-14s %-5s read %8.1f ms   import %8.1f ms (%7.0f rows/s)   raw loop %8.1f ms   ratio %.2fx (aim <= 1.5x)"
                "   覆盖 re-import %8.1f ms\n",
                target, s.name, f.read, f.import, rows / f.import * 1000, f.raw, f.import / f.raw, f.overwrite);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds to time."), QStringLiteral("3"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows in each file."), QStringLiteral("n"),
                                        QStringLiteral("100000"));
    cli.addOption(rowsOption);
    cli.process(app);
    // Rows are clamped to at least 1, so a missing or non-numeric value still yields a file.
    const int rows = std::max(1, cli.value(rowsOption).toInt());
    const int rounds = args.rounds();
    TSilentSeam seam;
    SetMsgSeam(&seam);

    QTemporaryDir dir;
    const TSource sources[] = {{"xlsx", dir.filePath(QStringLiteral("books.xlsx")), false},
                               {"dbf", dir.filePath(QStringLiteral("books.dbf")), true}};
    try {
        // Both files are written once and reused by every round and by both libraries.
        writeXlsx(sources[0].path, rows);
        writeDbf(sources[1].path, rows);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    std::printf("bench_import: %d rows x 12 columns; .xlsx %.1f MB, .dbf %.1f MB; median of %d rounds\n", rows,
                double(QFile(sources[0].path).size()) / 1e6, double(QFile(sources[1].path).size()) / 1e6, rounds);

    try {
        // An empty library.
        {
            TDbConnection empty;
            QString error;
            TDbParams p;
            p.path = dir.filePath(QStringLiteral("empty.zdb"));
            if (!OpenOrCreateLibrary(empty, p, true, &error)) {
                std::fprintf(stderr, "bench_import: %s\n", qPrintable(error));
                return 1;
            }
            // The column description runs on the fresh library before any import is timed against
            // it.
            TSchema::DescribeColumns(empty);
            for (const TSource& s : sources)
                print("empty SQLite", s, run(empty, s, rows, rounds), rows);
        }
        // The library named on the command line.
        TDbParams p;
        QString error;
        // When no database is named, this section is skipped without printing an error.
        if (args.db.params(cli, &p, &error)) {
            TDbConnection db;
            if (!db.open(p, &error)) {
                std::fprintf(stderr, "bench_import: %s\n", qPrintable(error));
                return 1;
            }
            TSchema::DescribeColumns(db);
            // The copy count is printed before any round, so it shows the library as named,
            // without the benchmark's own rows.
            const int copies = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt();
            std::printf("  library: %d copies, engine %s\n", copies, db.engine() == TDbEngine::SQLite ? "SQLite" : "PostgreSQL");
            for (const TSource& s : sources)
                print(db.engine() == TDbEngine::SQLite ? "large SQLite" : "large PG", s, run(db, s, rows, rounds), rows);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    // Resident memory is read once, after all rounds and both libraries.
    std::printf("resident memory %.0f MB\n", residentMb());
    return 0;
}

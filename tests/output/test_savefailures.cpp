// Every writer of the program on a disk that fills up: a child process whose files cannot grow
// past a few kilobytes writes over files a first, unhindered run wrote. Each writer fails, says
// the disk is full, and leaves the old files byte for byte with nothing beside them.

#include "FileSizeLimit.h"
#include "QtPrinters.h"
#include "ScriptedSeam.h"
#include "uVXExcelExport.h"
#include "uGridPrinter.h"
#include "uIniFile.h"
#include "uPageHtml.h"
#include "uPrintSeam.h"
#include "uReportPage.h"
#include "uReportTemplate.h"
#include "uRtfWriter.h"
#include "uSaveFile.h"
#include "uVXPrintGrid.h"
#include "uVxMemTable.h"
#include "uVxdbTrans.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Past Qt's own write buffer of 16 KB no writer is needed to show the fault: the files written
// here are a few kilobytes, over this limit and under that buffer.
constexpr qint64 Limit = 2048;

// Codes, names and notes of `rows` books; every name differs from one run to the next.
struct Books {
    // The table every writer reads; source() and printOf keep a pointer to it, so a Books must
    // outlive any exporter built over it.
    TVxMemTable table;
    // Builds three fields (an 8-character code, a 30-character name and a memo), opens the table
    // and appends `rows` records. `mark` goes into every name and memo, so two runs with different
    // marks write different bytes.
    Books(int rows, const QString& mark)
    {
        table.FieldDefs().Add(u"Code"_s, ftString, 8);
        table.FieldDefs().Add(u"Name"_s, ftString, 30);
        table.FieldDefs().Add(u"Memo"_s, ftMemo, 0);
        table.Open();
        // The display labels become the column captions that source() copies into each
        // TListColumn.
        table.FieldByName(u"Code"_s)->SetDisplayLabel(u"编号"_s);
        table.FieldByName(u"Name"_s)->SetDisplayLabel(u"书名"_s);
        table.FieldByName(u"Memo"_s)->SetDisplayLabel(u"附注"_s);
        // Codes are zero-padded to four digits: row 7 gives B0007 and row 120 gives B0120.
        for (int r = 1; r <= rows; ++r)
            table.AppendRecord({u"B%1"_s.arg(r, 4, 10, QLatin1Char('0')), u"%1书名%2"_s.arg(mark).arg(r),
                                u"%1的附注，第 %2 条"_s.arg(mark).arg(r)});
        // Puts the cursor back on the first record once all rows are appended.
        table.First();
    }
    // Describes the three fields as export columns in the order Code, Name, Memo. Each column
    // takes its caption from the field's display label and is 120 wide, over a pointer to this
    // table.
    TExcelColumnSource source()
    {
        // The column list starts empty; the loop fills it one field at a time.
        TExcelColumnSource s{&table, {}};
        for (const QString& f : {u"Code"_s, u"Name"_s, u"Memo"_s}) {
            TListColumn c;
            c.field = f;
            c.caption = table.FieldByName(f)->DisplayLabel();
            c.width = 120;
            s.columns.append(c);
        }
        return s;
    }
};

// The grid printer over the books: text copy, Word copy and pages.
void printOf(TVXPrintGrid& grid, Books& books)
{
    // Points the grid at the table. 40 rows per page and 80 text columns per row fix the layout of
    // every copy the grid makes, and the foot expression is emptied.
    grid.SetDataSet(&books.table);
    grid.RowsPerPage = 40;
    grid.ExportTxtColsPerRow = 80;
    grid.GridFootExpr.clear();
}

// A missing or unreadable file reads as empty bytes; the dBase test asserts that the old memo file
// is not empty, so such a read fails it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `run` and returns the message of an exception of type E, or "ok" when nothing is thrown. An
// exception of any other type passes through to the test.
template <class E>
QString thrown(const std::function<void()>& run)
{
    try {
        run();
    } catch (const E& e) {
        return e.message();
    }
    return u"ok"_s;
}

// "ok", or why the save failed: what `why` answers after `save` has run.
QString orOk(const std::function<bool()>& save, const std::function<QString()>& why)
{
    // `why` is called only after `save` has returned false, so the error slot it reads has already
    // been filled by that save.
    return save() ? u"ok"_s : why();
}

// One writer under test. The first test calls write three times against one folder: 3 rows
// unhindered, 120 rows under the size limit, and 120 rows again with room.
struct TWriter {
    // Tags failures through SCOPED_TRACE, and the second test picks the exports to check by this
    // name.
    const char* name;
    QStringList files;   // the files it writes, the target first
    // Writes the files in the folder with rows of data; "ok", or what the operator is told.
    std::function<QString(const QDir& dir, int rows)> write;
    // What the operator is told when the disk is full, for the target's path.
    std::function<QString(const QString& path)> told;
};

// The expected message for the path given. The dBase test passes the memo file's path here, not
// the table's.
QString generated(const QString& path)
{
    return u"生成文件:"_s + path + u"出错！\n磁盘空间不足"_s;
}

// The message form used by the memory table and INI writers, naming the target's path.
QString named(const QString& path)
{
    return u"无法保存文件 "_s + path + u": 磁盘空间不足"_s;
}

// For writers whose message names no file: the path is ignored.
QString fullDisk(const QString&)
{
    return u"磁盘空间不足"_s;
}

// Builds a new list on each call; every writer makes its own data inside write, so nothing is
// shared between runs.
std::vector<TWriter> writers()
{
    // The mark carries the row count, so the data of a 3-row run differs from that of a 120-row
    // run in every name and memo.
    const QString mark = u"第%1次"_s;
    // Each call makes a new Books held by unique_ptr; the lambda that calls it keeps it alive
    // until its export returns.
    auto books = [mark](int rows) { return std::make_unique<Books>(rows, mark.arg(rows)); };
    return {
        {"memory table, text", {u"模板.txt"_s},
         [=](const QDir& dir, int rows) {
             // b lives for the whole lambda, so the table the inner lambda reaches by reference
             // stays valid while thrown runs it.
             auto b = books(rows);
             return thrown<EDatabaseError>([&] { b->table.SaveToFile(dir.filePath(u"模板.txt"_s), mtfSaveData); });
         },
         named},
        {"memory table, binary", {u"table.bin"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             return thrown<EDatabaseError>([&] { b->table.SaveToBinaryFile(dir.filePath(u"table.bin"_s), mtfSaveData); });
         },
         named},
        {"INI file", {u"ConnectSQL.ini"_s},
         [](const QDir& dir, int rows) {
             // `rows` sections, each with one Top key holding rows + i, so 120 rows give 120
             // sections.
             TIniFile ini;
             for (int i = 0; i < rows; ++i)
                 ini.setValue(u"选择窗口%1"_s.arg(i), u"Top"_s, QString::number(rows + i));
             // Read only through orOk, after save has returned false.
             TSaveError error;
             return orOk([&] { return ini.save(dir.filePath(u"ConnectSQL.ini"_s), &error); }, [&] { return error.text(); });
         },
         named},
        {"report template", {u"ReaderData.rmf"_s},
         [](const QDir& dir, int rows) {
             TReportDef def;
             QString error;
             // The template is read from the source tree. A failed load returns its error, which
             // fails the "ok" check of the first run.
             if (!LoadReportTemplate(QStringLiteral(ZERDO_SOURCE_DIR "/report/ReaderData.rmf"), &def, &error))
                 return error;
             // The name carries the row count, so the second save differs from the first.
             def.name = u"读者%1"_s.arg(rows);
             return orOk([&] { return SaveReportTemplate(def, dir.filePath(u"ReaderData.rmf"_s), &error); }, [&] { return error; });
         },
         [](const QString&) { return u"报表模板 ReaderData.rmf 无法保存: 磁盘空间不足"_s; }},
        {"report pages", {u"借阅.QRP"_s},
         [](const QDir& dir, int rows) {
             // Two pages of `rows` items each, so 120 rows give 240 items. Each item's box sits
             // one unit lower than the one before it.
             QList<TReportPage> pages(2);
             for (TReportPage& page : pages)
                 for (int i = 0; i < rows; ++i) {
                     TRptItem item;
                     item.box = QRectF(10, 10 + i, 80, 5);
                     item.lines = QStringList{u"第 %1 行，共 %2 行"_s.arg(i).arg(rows)};
                     page.items.append(item);
                 }
             QString error;
             return orOk([&] { return SaveQrpFile(pages, dir.filePath(u"借阅.QRP"_s), &error); }, [&] { return error; });
         },
         [](const QString&) { return u"无法写入报表文件 借阅.QRP: 磁盘空间不足"_s; }},
        {"grid printer, text copy", {u"grid.txt"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             // The grid gets the same layout from printOf in this writer and the next.
             TVXPrintGrid grid;
             printOf(grid, *b);
             QString cause;
             return orOk([&] { return grid.ExportToText(dir.filePath(u"grid.txt"_s), &cause); }, [&] { return cause; });
         },
         fullDisk},
        {"grid printer, Word copy", {u"grid.rtf"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             TVXPrintGrid grid;
             printOf(grid, *b);
             // ExportToRtf returns only a flag, so the failure text is the last text shown through
             // the seam.
             TScriptedSeam seam;
             return orOk([&] { return grid.ExportToRtf(dir.filePath(u"grid.rtf"_s)); }, [&] { return seam.lastText(); });
         },
         generated},
        {"text export with its side file", {u"books.txt"_s, u"books.mem"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             // Two files are checked, books.txt and books.mem, though only the text file's path is
             // passed.
             TVXDatasetToText text;
             return thrown<TVXDBToTextError>([&] { text.SaveToFile(b->source(), dir.filePath(u"books.txt"_s)); });
         },
         generated},
        {"HTML export", {u"books.htm"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             TVXDataSetToHTML html;
             return thrown<TVXDBToTextError>([&] { html.SaveToFile(b->source(), dir.filePath(u"books.htm"_s)); });
         },
         generated},
        {"dBase export with its memo file", {u"books.dbf"_s, u"books.dbt"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             TVXDataSetToDBF dbf;
             // The dBase exporter takes the dataset itself. Its memo file books.dbt is checked as
             // a second file, though only the .dbf path is passed.
             dbf.DataSet = &b->table;
             return thrown<TVXDBToTextError>([&] { dbf.SaveToFile(dir.filePath(u"books.dbf"_s)); });
         },
         generated},
        {"Excel export", {u"books.xlsx"_s},
         [=](const QDir& dir, int rows) {
             auto b = books(rows);
             TScriptedSeam seam;
             return orOk(
                 [&] {
                     // With a path given, no save dialog is asked; a failure text again comes from
                     // the seam.
                     return ExportColumnsToExcelFile(u"图书"_s, QString(), b->source(), TExcelFinish::Framed,
                                                     dir.filePath(u"books.xlsx"_s));
                 },
                 [&] { return seam.lastText(); });
         },
         generated},
        {"Word document", {u"list.rtf"_s},
         [mark](const QDir& dir, int rows) {
             TRtfDocument doc;
             QString cause;
             // Open takes the path before any content is added; a failed open returns its cause,
             // which fails the "ok" check.
             if (!doc.Open(dir.filePath(u"list.rtf"_s), &cause))
                 return cause;
             doc.AddParagraph(mark.arg(rows));
             for (int i = 0; i < rows; ++i)
                 doc.AddTableRow({u"B%1"_s.arg(i), u"书名%1"_s.arg(i)});
             // Commit is the step that writes the file, so it is the one the size limit meets.
             return orOk([&] { return doc.Commit(&cause); }, [&] { return cause; });
         },
         fullDisk},
        {"web page of a printout", {u"grid.htm"_s},
         [mark](const QDir& dir, int rows) {
             // Rows go into a standard item model shown by a table view. The printer renders the
             // pages into pictures at 96 dots per inch, and only then is the HTML written.
             QStandardItemModel model;
             model.setHorizontalHeaderLabels({u"编号"_s, u"书名"_s});
             for (int i = 0; i < rows; ++i)
                 model.appendRow({new QStandardItem(u"B%1"_s.arg(i)), new QStandardItem(mark.arg(rows))});
             QTableView view;
             view.setModel(&model);
             TGridPrinter printer(&view);
             // PrintableSize and RenderPictures are given the same resolution of 96.
             const TPrintedPages pages = RenderPictures(printer, PrintableSize(printer, 96), 96);
             QString cause;
             return orOk([&] { return WriteHtmlPages(printer, pages, dir.filePath(u"grid.htm"_s), &cause); },
                         [&] { return cause; });
         },
         fullDisk},
        {"PDF", {u"grid.pdf"_s},
         [mark](const QDir& dir, int rows) {
             QStandardItemModel model;
             model.setHorizontalHeaderLabels({u"编号"_s, u"书名"_s});
             for (int i = 0; i < rows; ++i)
                 model.appendRow({new QStandardItem(u"B%1"_s.arg(i)), new QStandardItem(mark.arg(rows))});
             QTableView view;
             view.setModel(&model);
             TGridPrinter printer(&view);
             // The title carries the mark, so a larger PDF differs from the first.
             printer.Title = mark.arg(rows);
             QString cause;
             return orOk([&] { return WritePdf(printer, dir.filePath(u"grid.pdf"_s), &cause); }, [&] { return cause; });
         },
         fullDisk},
    };
}

// For each writer: a 3-row write in a new folder; a record of its files and of the folder listing;
// a 120-row write inside the size-limited child; checks that every file and the listing are
// unchanged; and a last 120-row write without the limit.
TEST(SaveFailures, EveryWriterOnAFullDiskSaysSoAndKeepsTheOldFiles)
{
    for (const TWriter& w : writers()) {
        SCOPED_TRACE(w.name);
        // A new temporary folder for each writer, removed when the loop body ends.
        QTemporaryDir temp;
        const QDir dir(temp.path());
        ASSERT_EQ(w.write(dir, 3), u"ok"_s);
        std::map<QString, QByteArray> old;
        for (const QString& f : w.files) {
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
            old[f] = file.readAll();
        }
        // Hidden files are listed too, so any file left beside the target, dotted or not, fails
        // the comparison below.
        const QStringList before = dir.entryList(QDir::Files | QDir::Hidden);

        // 120 rows take each target past the 2048-byte limit. The write runs in the child, and its
        // return text comes back as run.report.
        const TLimitedRun run = RunWithFileSizeLimit(Limit, [&] { return w.write(dir, 120); });
        // A child that ended without returning a report fails here, before the report is compared.
        ASSERT_TRUE(run.finished);
        // The expected text is built from the first file listed; for the dBase writer this is
        // books.dbf.
        EXPECT_EQ(run.report, w.told(dir.filePath(w.files.first())));
        for (const QString& f : w.files) {
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
            EXPECT_TRUE(file.readAll() == old[f]) << f.toStdString() << " changed";
        }
        // Equal listings mean no part-written or temporary file was left beside the old ones.
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), before);

        // Where there is room the same writer replaces them.
        ASSERT_EQ(w.write(dir, 120), u"ok"_s);
        QFile target(dir.filePath(w.files.first()));
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        // A target larger than Limit shows that the limited run really met the size limit.
        EXPECT_GT(target.size(), Limit);
        EXPECT_FALSE(target.readAll() == old[w.files.first()]);
    }
}

// The exports hold the library's rows (readers, loans): their files are their owner's only,
// whatever the user's file mask, a replaced file too; so are the printouts saved as files.
TEST(SaveFailures, TheExportsOfTheLibrarysRowsAreReadableByTheirOwnerOnly)
{
    // Only writers named here are checked. A name that matches no writer leaves seen short and
    // fails the count at the end.
    const std::set<std::string> exports{"text export with its side file", "HTML export", "dBase export with its memo file",
                                        "Excel export", "Word document", "report pages", "grid printer, text copy",
                                        "grid printer, Word copy", "web page of a printout", "PDF"};
    // A 022 mask alone gives new files 0644 (0666 without 022), so a result of 0600 shows the
    // writer sets the mode itself. The old mask is put back after the loop.
    const mode_t oldMask = ::umask(022);
    int seen = 0;
    for (const TWriter& w : writers()) {
        if (!exports.count(w.name))
            continue;
        ++seen;
        SCOPED_TRACE(w.name);
        QTemporaryDir temp;
        const QDir dir(temp.path());
        for (const QString& f : w.files) {
            // Each file first exists with the bytes "old" and mode 0644, so the check covers a
            // replaced file that must not keep the old file's mode.
            QFile old(dir.filePath(f));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        ASSERT_EQ(w.write(dir, 3), u"ok"_s);
        for (const QString& f : w.files) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(f)).constData(), &st), 0) << f.toStdString();
            // Only the permission bits are compared; 0600 is read and write for the owner alone.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
        }
        // The folder is removed and made again at the same path, so the next write creates its
        // target anew; dir still names that path.
        QDir(temp.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temp.path()));
        ASSERT_EQ(w.write(dir, 3), u"ok"_s);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(w.files.first())).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file";
    }
    ::umask(oldMask);
    // Equal only when every listed name matched a writer.
    EXPECT_EQ(seen, int(exports.size()));
}

// A table whose memo file does not fit on the disk while the table itself would: neither
// replaces its old file, and nothing is left beside them.
TEST(SaveFailures, TheDbaseTableAndItsMemoFileAreReplacedTogether)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    // Two fields, a code and a memo; every record gets the same memo text.
    auto write = [&](int rows, const QString& memo) {
        TVxMemTable t;
        t.FieldDefs().Add(u"Code"_s, ftString, 8);
        t.FieldDefs().Add(u"Memo"_s, ftMemo, 0);
        t.Open();
        for (int r = 1; r <= rows; ++r)
            t.AppendRecord({u"B%1"_s.arg(r), memo});
        TVXDataSetToDBF dbf;
        dbf.DataSet = &t;
        return thrown<TVXDBToTextError>([&] { dbf.SaveToFile(dir.filePath(u"books.dbf"_s)); });
    };
    // Two records write the old pair of files.
    ASSERT_EQ(write(2, u"旧的附注"_s), u"ok"_s);
    const QByteArray oldTable = readAll(dir.filePath(u"books.dbf"_s));
    const QByteArray oldMemo = readAll(dir.filePath(u"books.dbt"_s));
    // An empty old memo would make the comparison below prove nothing.
    ASSERT_FALSE(oldMemo.isEmpty());

    // Ten records: a table of some 200 bytes, a memo file of 5,632.
    const TLimitedRun run = RunWithFileSizeLimit(Limit, [&] { return write(10, u"新的附注"_s); });
    ASSERT_TRUE(run.finished);
    // The message names the memo file, the one that met the limit, not the .dbf whose path was
    // passed.
    EXPECT_EQ(run.report, generated(dir.filePath(u"books.dbt"_s)));
    // The table alone would have fit, yet it keeps its old bytes too: the two files are replaced
    // together or not at all.
    EXPECT_TRUE(readAll(dir.filePath(u"books.dbf"_s)) == oldTable);
    EXPECT_TRUE(readAll(dir.filePath(u"books.dbt"_s)) == oldMemo);
    // Exactly these two names, in QDir's default name order, so no temporary file remains.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), (QStringList{u"books.dbf"_s, u"books.dbt"_s}));
}

} // namespace

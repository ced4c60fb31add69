// The grids' Excel export read back: values by field type, the row marker, the title and
// footer merges, the frame, an empty dataset, columns beyond Z, what it refuses and a write
// that fails; each through the result the export returns, with no message seam.

#include "FileSizeLimit.h"
#include "KilledRun.h"
#include "ListColumns.h"
#include "uExcelExport.h"
#include "uMoney.h"
#include "uSheet.h"
#include "uSheetReader.h"
#include "uVxMemTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
// Reads a whole file, or returns an empty array when it cannot be opened, so a missing file
// compares unequal to any non-empty contents.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder; the folder-listing checks rely on it holding only what
// the test writes there.
class ExcelExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Set by each call to exported() and by the direct WriteExcelExport calls, so a check reads
    // the result of the latest export.
    TExcelExportResult result;

    // Exports into a new file and reads it back; the export's result in `result`.
    TSheetData exported(const QString& title, const QString& footer, const TExcelColumnSource& source,
                        TExcelFinish finish, const QString& name = u"out.xlsx"_s)
    {
        // A failed write or an unreadable workbook is recorded as a test failure, but the call
        // still returns, and value(0) gives an empty sheet when the workbook has none.
        const QString path = dir.filePath(name);
        result = WriteExcelExport(title, footer, source, finish, path);
        EXPECT_TRUE(result.written()) << result.error.toStdString();
        EXPECT_EQ(result.error, QString());
        TWorkbookData book;
        QString error;
        EXPECT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
        return book.sheets.value(0);
    }
};
} // namespace

TEST_F(ExcelExportTest, ValuesAreWrittenByFieldType)
{
    // Each case is one field: its type and size, the value stored, and the cell kind, text and
    // number format read back. Strings are written as text with format @, so 000123 keeps its
    // zeros and =1+1 stays text rather than a formula. A Largeint comes back as text with all 19
    // digits, money of 123400 units reads as 12.34, a date before 1900 becomes text, and a null
    // integer or a blob gives an empty cell.
    const struct {
        TFieldType type;
        int size;
        QVariant value;
        TSheetCellKind kind;
        QString text;
        QString numberFormat;
    } cases[] = {
        {ftString, 10, u"000123"_s, TSheetCellKind::Text, u"000123"_s, u"@"_s},
        {ftString, 10, u"=1+1"_s, TSheetCellKind::Text, u"=1+1"_s, u"@"_s},
        {ftWideString, 10, u"中文\t\"<b>&"_s, TSheetCellKind::Text, u"中文\t\"<b>&"_s, u"@"_s},
        {ftInteger, 0, 42, TSheetCellKind::Number, u"42"_s, {}},
        {ftLargeint, 0, qlonglong(1234567890123456789), TSheetCellKind::Text, u"1234567890123456789"_s, {}},
        {ftFloat, 0, 1234.5, TSheetCellKind::Number, u"1234.5"_s, u"#,##0.00_ "_s},
        {ftCurrency, 0, QVariant::fromValue(TMoney::fromUnits(123400)), TSheetCellKind::Number, u"12.34"_s, {}},
        {ftDate, 0, QDate(2026, 6, 1), TSheetCellKind::Date, u"2026-06-01"_s, u"yyyy-mm-dd"_s},
        {ftDate, 0, QDate(1899, 12, 1), TSheetCellKind::Text, u"1899-12-01"_s, u"yyyy-mm-dd"_s},
        {ftDateTime, 0, QDateTime(QDate(2026, 6, 1), QTime(8, 30)), TSheetCellKind::DateTime, u"2026-06-01 08:30:00"_s,
         u"yyyy-mm-dd"_s},
        // Yes/no in words, as the list shows them and the other exports write them.
        {ftBoolean, 0, true, TSheetCellKind::Text, u"是"_s, {}},
        {ftBoolean, 0, false, TSheetCellKind::Text, u"否"_s, {}},
        {ftBoolean, 0, QVariant(), TSheetCellKind::Text, u"否"_s, {}},
        {ftBoolean, 0, true, TSheetCellKind::Text, u"限制"_s, {}},   // its own shown text (OnGetText)
        {ftMemo, 0, u"备注\n第二行"_s, TSheetCellKind::Text, u"备注\n第二行"_s, {}},
        {ftInteger, 0, QVariant(), TSheetCellKind::Empty, QString(), {}},
        {ftBlob, 0, QByteArray("\x01\x02"), TSheetCellKind::Empty, QString(), {}},
    };
    TVxMemTable t;
    QList<TListColumn> columns;
    int i = 0;
    for (const auto& c : cases) {
        // Fields F1, F2 and so on, captioned 列1, 列2 and so on, one for each case in order.
        const QString name = u"F%1"_s.arg(++i);
        t.FieldDefs().Add(name, c.type, c.size);
        columns << ListColumn(name, u"列%1"_s.arg(i));
    }
    t.Open();
    i = 0;
    for (const auto& c : cases) {
        // Only the case expecting 限制 gets an OnGetText handler, so the other Boolean fields keep
        // the 是 and 否 words.
        if (c.text == u"限制")
            t.Fields(i)->OnGetText = [](TField* f, QString& text, bool) {
                text = f->AsBoolean() ? u"限制"_s : u"不限制"_s;
            };
        ++i;
    }
    // One record holds every value, so the sheet has the caption row and row 2.
    t.Append();
    i = 0;
    for (const auto& c : cases)
        t.Fields(i++)->SetValue(c.value);
    t.Post();
    const TSheetData sheet = exported({}, {}, {&t, columns}, TExcelFinish::Plain);
    EXPECT_EQ(result.rows, 1);
    EXPECT_EQ(result.cutCells, 0);
    EXPECT_EQ(result.CutCellsWarning(), QString());
    ASSERT_EQ(sheet.rows, 2);
    i = 0;
    for (const auto& c : cases) {
        ++i;
        // Row 1 holds the captions, and sheet rows and columns start at 1, so field i sits in
        // column i.
        EXPECT_EQ(sheet.Text(1, i), u"列%1"_s.arg(i));
        const TSheetCell& cell = sheet.Cell(2, i);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << i;
        EXPECT_EQ(cell.text, c.text) << i;
        if (c.kind != TSheetCellKind::Empty) {
            EXPECT_EQ(cell.numberFormat, c.numberFormat) << i;
        }
    }
}

TEST_F(ExcelExportTest, TheMarkerFieldEmphasisesRowsFromThree)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Name"_s, ftString, 10);
    t.FieldDefs().Add(u"KorvaneID"_s, ftInteger);
    t.Open();
    // Four records marked 0, 2, 3 and 4 land on sheet rows 2 to 5, below the caption row.
    for (const int mark : {0, 2, 3, 4}) {
        t.Append();
        t.Fields(0)->SetValue(u"第%1行"_s.arg(mark));
        t.Fields(1)->SetValue(mark);
        t.Post();
    }
    TSheet sheet;
    // FillGridSheet builds the sheet in memory without writing a file, so cell formats can be read
    // from it directly.
    FillGridSheet(sheet, {}, {}, {&t, {ListColumn(u"Name"_s, u"名称"_s)}}, TExcelFinish::Plain);
    // KorvaneID is not an exported column, yet its value sets the row's look: marks 0 and 2 are
    // plain, 3 is bold blue on peach, and 4 is bold with no colours.
    const struct {
        int row;
        bool bold;
        int fill, font;
    } rows[] = {{2, false, scNone, scNone}, {3, false, scNone, scNone}, {4, true, scPeach, scBlue}, {5, true, scNone, scNone}};
    for (const auto& r : rows) {
        const TSheetFormat f = sheet.CellFormat(r.row, 1);
        EXPECT_EQ(f.bold, r.bold) << r.row;
        EXPECT_EQ(f.fillColour, r.fill) << r.row;
        EXPECT_EQ(f.fontColour, r.font) << r.row;
    }
    // The captions: bold, centred, silver.
    const TSheetFormat caption = sheet.CellFormat(1, 1);
    EXPECT_TRUE(caption.bold);
    EXPECT_EQ(caption.fillColour, scSilver);
    EXPECT_EQ(caption.horizontal, saCenter);
}

TEST_F(ExcelExportTest, TitleAndFooterAreMergedOverTheColumnsAndKeepTheirText)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"A"_s, ftString, 10);
    t.FieldDefs().Add(u"B"_s, ftInteger);
    t.FieldDefs().Add(u"C"_s, ftInteger);
    t.Open();
    for (int i = 1; i <= 2; ++i)
        t.AppendRecord({u"甲%1"_s.arg(i), i, i * 10});
    // Column A is given a width of 100; every case expects the sheet's column 1 to be 16 wide.
    const TExcelColumnSource source{&t, {ListColumn(u"A"_s, u"甲"_s, 100), ListColumn(u"B"_s, u"乙"_s), ListColumn(u"C"_s, u"丙"_s)}};

    struct Case {
        const char* what;
        QString title, footer;
        TExcelFinish finish;
        QList<TSheetRange> merges;
        int captionRow;
    };
    // Framed and Titled put the title in row 1, the captions in row 2, the records in rows 3 and 4
    // and the footer in row 5, with title and footer each merged over columns 1 to 3. With no
    // title, or with Plain, there are no merges and the captions start on row 1, so the sheet has
    // 1 + 2 = 3 rows.
    const Case cases[] = {
        {"framed", u"借书统计"_s, u"制表: 张三\n日期: 今天"_s, TExcelFinish::Framed, {{1, 1, 1, 3}, {5, 1, 5, 3}}, 2},
        {"titled", u"借书统计"_s, u"制表: 张三\n日期: 今天"_s, TExcelFinish::Titled, {{1, 1, 1, 3}, {5, 1, 5, 3}}, 2},
        {"framed without title", {}, {}, TExcelFinish::Framed, {}, 1},
        {"plain with a title", u"借书统计"_s, u"合计"_s, TExcelFinish::Plain, {}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const TSheetData sheet = exported(c.title, c.footer, source, c.finish, u"t%1.xlsx"_s.arg(++n));
        EXPECT_EQ(result.rows, 2) << c.what;
        EXPECT_EQ(sheet.rows, c.captionRow + 2 + (c.merges.isEmpty() ? 0 : 1)) << c.what;
        EXPECT_EQ(sheet.merges, c.merges) << c.what;
        EXPECT_EQ(sheet.Text(c.captionRow, 1), u"甲"_s) << c.what;
        // Row captionRow + 2 is the second record, whose C value is 2 * 10 = 20.
        EXPECT_EQ(sheet.Text(c.captionRow + 2, 3), u"20"_s) << c.what;
        EXPECT_EQ(int(sheet.columnWidths.value(1)), 16) << c.what;
        if (c.captionRow == 2) {
            EXPECT_EQ(sheet.Text(1, 1), u"借书统计"_s) << c.what;
            EXPECT_EQ(sheet.Text(5, 1), u"制表: 张三\n日期: 今天"_s) << c.what;
        }
        // Each export brings the table back to its first record.
        EXPECT_EQ(t.RecNo(), 1) << c.what;
    }
    // The frame and the title's look, on the sheet itself.
    TSheet sheet;
    FillGridSheet(sheet, u"借书统计"_s, u"页脚"_s, source, TExcelFinish::Framed);
    // In the framed sheet only the caption and record rows have borders, not the title in row 1 or
    // the footer in row 5; captions are 12 point and the title is 18 point bold.
    EXPECT_FALSE(sheet.CellFormat(1, 3).border);
    EXPECT_TRUE(sheet.CellFormat(2, 1).border);
    EXPECT_TRUE(sheet.CellFormat(4, 3).border);
    EXPECT_FALSE(sheet.CellFormat(5, 1).border);
    EXPECT_EQ(sheet.CellFormat(2, 1).fontSize, 12);
    EXPECT_EQ(sheet.CellFormat(1, 1).fontSize, 18);
    EXPECT_TRUE(sheet.CellFormat(1, 1).bold);
    TSheet plain;
    FillGridSheet(plain, u"借书统计"_s, u"页脚"_s, source, TExcelFinish::Plain);
    // Plain leaves out the title and footer: row 1 holds the captions and the sheet has 3 rows.
    EXPECT_EQ(plain.Value(1, 1).toString(), u"甲"_s);
    EXPECT_FALSE(plain.CellFormat(2, 1).border);
    EXPECT_EQ(plain.RowCount(), 3);
}

TEST_F(ExcelExportTest, AnEmptyDatasetGivesTheCaptionsAndManyColumnsGetTheirLetters)
{
    TVxMemTable t;
    QList<TListColumn> columns;
    // 160 integer columns, far beyond column Z.
    for (int i = 1; i <= 160; ++i) {
        t.FieldDefs().Add(u"F%1"_s.arg(i), ftInteger);
        columns << ListColumn(u"F%1"_s.arg(i), u"C%1"_s.arg(i));
    }
    t.Open();
    TSheet empty;
    // Starting at -1 shows that FillGridSheet itself sets the count, here 0.
    int records = -1;
    FillGridSheet(empty, u"标题"_s, {}, {&t, columns}, TExcelFinish::Framed, &records);
    EXPECT_EQ(records, 0);
    // An empty dataset gives the title and caption rows only, and the frame still borders the last
    // caption cell.
    EXPECT_EQ(empty.RowCount(), 2);
    EXPECT_TRUE(empty.CellFormat(2, 160).border);

    t.Append();
    for (int i = 0; i < 160; ++i)
        t.Fields(i)->SetValue(i + 1);
    t.Post();
    const TSheetData sheet = exported(u"标题"_s, u"合计"_s, {&t, columns}, TExcelFinish::Framed);
    EXPECT_EQ(sheet.columns, 160);
    EXPECT_EQ(sheet.Text(3, 160), u"160"_s);
    // The title merge in row 1 and the footer merge in row 4 both span all 160 columns.
    EXPECT_EQ(sheet.merges, QList<TSheetRange>({{1, 1, 1, 160}, {4, 1, 4, 160}}));
}

TEST_F(ExcelExportTest, RefusesWhatItCannotExportAndLeavesTheFileAsItWas)
{
    TClaimedRowsTable big;
    big.FieldDefs().Add(u"A"_s, ftString, 10);
    big.Open();
    big.AppendRecord({u"x"_s});
    TVxMemTable closed;
    closed.FieldDefs().Add(u"A"_s, ftString, 10);
    const QList<TListColumn> columns{ListColumn(u"A"_s, u"甲"_s)};

    // With claimed at MaxRows - 3 the export is accepted and writes the one real record; the cases
    // below use MaxRows - 2, which is refused.
    big.claimed = TSheet::MaxRows - 3;
    const QString fits = dir.filePath(u"fits.xlsx"_s);
    EXPECT_EQ(ExcelExportRefusal({&big, columns}), QString());
    result = WriteExcelExport(u"t"_s, u"f"_s, {&big, columns}, TExcelFinish::Framed, fits);
    EXPECT_TRUE(result.written());
    EXPECT_EQ(result.rows, 1);
    EXPECT_TRUE(QFile::exists(fits));

    big.claimed = TSheet::MaxRows - 2;
    const struct {
        const char* what;
        TExcelColumnSource source;
        QString message;
    } cases[] = {
        {"too many rows", {&big, columns}, u"记录数超过 Excel 工作表的上限 1048576 行，不能导出。"_s},
        {"no grid", {nullptr, columns}, u"网格参数不存在"_s},
        {"closed", {&closed, columns}, u"数据集未打开，不能导出！"_s},
    };
    const QString refused = dir.filePath(u"refused.xlsx"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExcelExportRefusal(c.source), c.message);
        // Into a new name: nothing written.
        result = WriteExcelExport({}, {}, c.source, TExcelFinish::Framed, refused);
        EXPECT_FALSE(result.written());
        EXPECT_EQ(result.error, c.message);
        EXPECT_EQ(result.rows, 0);
        // A refusal creates no file under the new name.
        EXPECT_FALSE(QFile::exists(refused));
        // Over a file: the file as it was.
        const QByteArray before = readAll(fits);
        result = WriteExcelExport({}, {}, c.source, TExcelFinish::Framed, fits);
        EXPECT_FALSE(result.written());
        EXPECT_EQ(result.error, c.message);
        // The earlier fits.xlsx keeps its exact bytes.
        EXPECT_TRUE(readAll(fits) == before);
    }
    // Only fits.xlsx is in the folder, so the refusals left no temporary or hidden file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"fits.xlsx"_s});
}

// A write that fails names the file and its cause, keeps the old file byte for byte and leaves
// nothing beside it; the dataset is back on its first record.
TEST_F(ExcelExportTest, AFailedWriteSaysWhyAndKeepsTheOldFile)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Name"_s, ftString, 40);
    t.Open();
    // Replaces the table's contents with the given number of long names.
    const auto fill = [&](int rows) {
        t.EmptyTable();
        for (int i = 1; i <= rows; ++i)
            t.AppendRecord({u"第%1本书的名称，足够长以占满磁盘"_s.arg(i)});
    };
    const TExcelColumnSource source{&t, {ListColumn(u"Name"_s, u"书名"_s)}};
    const QString path = dir.filePath(u"books.xlsx"_s);
    fill(2);
    // A small workbook written first, whose bytes must survive the failed write.
    result = WriteExcelExport(u"旧"_s, {}, source, TExcelFinish::Framed, path);
    ASSERT_TRUE(result.written()) << result.error.toStdString();
    const QByteArray old = readAll(path);
    ASSERT_FALSE(old.isEmpty());

    // The disk fills up (files past a few kilobytes cannot grow), in a child process.
    fill(3000);
    // Starting from record 20 shows that even after the failure the table is back on record 1.
    ASSERT_TRUE(t.Locate(u"Name"_s, u"第20本书的名称，足够长以占满磁盘"_s));
    // The export runs in a child process whose files cannot grow past 2048 bytes; the child
    // reports the written flag, rows, cut cells and record number joined by |, followed by the
    // error.
    const TLimitedRun run = RunWithFileSizeLimit(2048, [&] {
        const TExcelExportResult r = WriteExcelExport(u"新"_s, {}, source, TExcelFinish::Framed, path);
        return u"%1|%2|%3|%4|"_s.arg(int(r.written())).arg(r.rows).arg(r.cutCells).arg(t.RecNo()) + r.error;
    });
    ASSERT_TRUE(run.finished);
    // A failure reports 0 rows and 0 cut cells even though 3000 records were being written, and
    // the cause is 磁盘空间不足.
    EXPECT_EQ(run.report, u"0|0|0|1|生成文件:"_s + path + u"出错！\n磁盘空间不足"_s);
    EXPECT_TRUE(readAll(path) == old);
    // Only books.xlsx remains, so the partly written temporary file was removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"books.xlsx"_s});

    // A folder that does not exist.
    const QString nowhere = dir.filePath(u"无此文件夹/books.xlsx"_s);
    ASSERT_TRUE(t.Locate(u"Name"_s, u"第20本书的名称，足够长以占满磁盘"_s));
    // 无此文件夹 is never created, so the path has no parent folder.
    result = WriteExcelExport({}, {}, source, TExcelFinish::Plain, nowhere);
    EXPECT_FALSE(result.written());
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(result.error, u"生成文件:"_s + nowhere + u"出错！\n文件夹不存在"_s);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(QFile::exists(nowhere));
}

// An export killed half-way (a child process killed with SIGKILL while it writes the rows) leaves
// the old workbook as it was and its hidden temporary file beside it; the next export into that
// folder removes that file.
TEST_F(ExcelExportTest, WhatAKilledExportLeftIsRemovedByTheNextExportIntoItsFolder)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Name"_s, ftString, 40);
    t.Open();
    for (int i = 1; i <= 300; ++i)
        t.AppendRecord({u"第%1本书"_s.arg(i)});
    const TExcelColumnSource source{&t, {ListColumn(u"Name"_s, u"书名"_s)}};
    const QString path = dir.filePath(u"books.xlsx"_s);
    result = WriteExcelExport({}, {}, source, TExcelFinish::Plain, path);
    ASSERT_TRUE(result.written()) << result.error.toStdString();
    const QByteArray old = readAll(path);

    ASSERT_TRUE(KilledHalfWay([&] {
        // The handler kills the child on record 150, half way through the 300 rows, so the export
        // gets no chance to clean up.
        t.AfterScroll = [](TDataSet* ds) {
            if (ds->RecNo() == 150)
                ::raise(SIGKILL);
        };
        (void)WriteExcelExport(u"新"_s, {}, source, TExcelFinish::Framed, path);
    }));
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // What is left is the old books.xlsx and one hidden temporary file whose name contains
    // .books.xlsx. and ends in .part.
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.contains(u"books.xlsx"_s));
    EXPECT_TRUE(left.filter(u".books.xlsx."_s).value(0).endsWith(u".part"_s)) << left.join(u' ').toStdString();
    EXPECT_TRUE(readAll(path) == old);

    // Writing a different file into the same folder removes the leftover, and books.xlsx still has
    // its old bytes.
    result = WriteExcelExport({}, {}, source, TExcelFinish::Plain, dir.filePath(u"again.xlsx"_s));
    EXPECT_TRUE(result.written()) << result.error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"again.xlsx"_s, u"books.xlsx"_s}));
    EXPECT_TRUE(readAll(path) == old);
}

TEST_F(ExcelExportTest, ALongTextIsCutAndTheCutCellsAreCounted)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Note"_s, ftMemo);
    t.Open();
    // Two memos of 40000 characters, over the 32767 limit, and one short memo.
    t.AppendRecord({QString(40000, u'文')});
    t.AppendRecord({QString(40000, u'字')});
    t.AppendRecord({u"短"_s});
    const TSheetData sheet = exported({}, {}, {&t, {ListColumn(u"Note"_s, u"备注"_s)}}, TExcelFinish::Plain);
    // Each cut cell keeps exactly TSheet::MaxTextLength characters.
    EXPECT_EQ(sheet.Text(2, 1).size(), TSheet::MaxTextLength);
    EXPECT_EQ(sheet.Text(4, 1), u"短"_s);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.cutCells, 2);
    // The warning counts the cells that were cut, here 2, not the characters removed.
    EXPECT_EQ(result.CutCellsWarning(), u"有 2 个单元格的文字超过 32767 个字符，已截断。"_s);
}

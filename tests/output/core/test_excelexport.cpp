// The grids' Excel export read back: values by field type, the row marker, the title and
// footer merges, the frame, an empty dataset, columns beyond Z, and what it refuses.

#include "ScriptedSeam.h"
#include "uExcelExport.h"
#include "uMoney.h"
#include "uSheet.h"
#include "uSheetReader.h"
#include "uVxMemTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A dataset that says it holds more rows than it has read, as a paged query does.
class TBigTable : public TVxMemTable {
public:
    int claimed = 0;
    int TotalCount() override { return claimed; }
};

TListColumn column(const QString& field, const QString& caption, int width = 60)
{
    TListColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

class ExcelExportTest : public ::testing::Test {
protected:
    TScriptedSeam seam;
    QTemporaryDir dir;

    // Exports through `run` into a new file and reads it back.
    TSheetData exported(const std::function<bool()>& run, const QString& name = u"out.xlsx"_s)
    {
        const QString path = dir.filePath(name);
        seam.fileNames.push_back(path);
        EXPECT_TRUE(run());
        EXPECT_EQ(seam.opened.value(0), QUrl::fromLocalFile(path));
        TWorkbookData book;
        QString error;
        EXPECT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
        return book.sheets.value(0);
    }
};
} // namespace

TEST_F(ExcelExportTest, ValuesAreWrittenByFieldType)
{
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
        {ftBoolean, 0, true, TSheetCellKind::Boolean, u"TRUE"_s, {}},
        {ftMemo, 0, u"备注\n第二行"_s, TSheetCellKind::Text, u"备注\n第二行"_s, {}},
        {ftInteger, 0, QVariant(), TSheetCellKind::Empty, QString(), {}},
        {ftBlob, 0, QByteArray("\x01\x02"), TSheetCellKind::Empty, QString(), {}},
    };
    TVxMemTable t;
    QList<TListColumn> columns;
    int i = 0;
    for (const auto& c : cases) {
        const QString name = u"F%1"_s.arg(++i);
        t.FieldDefs().Add(name, c.type, c.size);
        columns << column(name, u"列%1"_s.arg(i));
    }
    t.Open();
    t.Append();
    i = 0;
    for (const auto& c : cases)
        t.Fields(i++)->SetValue(c.value);
    t.Post();
    const TSheetData sheet = exported([&] { return TVXExcelExport::ExportGrid({&t, columns}); });
    ASSERT_EQ(sheet.rows, 2);
    i = 0;
    for (const auto& c : cases) {
        ++i;
        EXPECT_EQ(sheet.Text(1, i), u"列%1"_s.arg(i));
        const TSheetCell& cell = sheet.Cell(2, i);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << i;
        EXPECT_EQ(cell.text, c.text) << i;
        if (c.kind != TSheetCellKind::Empty) {
            EXPECT_EQ(cell.numberFormat, c.numberFormat) << i;
        }
    }
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(ExcelExportTest, TheMarkerFieldEmphasisesRowsFromThree)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Name"_s, ftString, 10);
    t.FieldDefs().Add(u"KorvaneID"_s, ftInteger);
    t.Open();
    for (const int mark : {0, 2, 3, 4}) {
        t.Append();
        t.Fields(0)->SetValue(u"第%1行"_s.arg(mark));
        t.Fields(1)->SetValue(mark);
        t.Post();
    }
    TSheet sheet;
    FillGridSheet(sheet, {}, {}, {&t, {column(u"Name"_s, u"名称"_s)}}, TExcelFinish::Plain);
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
    const TExcelColumnSource source{&t, {column(u"A"_s, u"甲"_s, 100), column(u"B"_s, u"乙"_s), column(u"C"_s, u"丙"_s)}};

    struct Case {
        const char* what;
        std::function<bool()> run;
        QList<TSheetRange> merges;
        int captionRow;
        bool framed;
    };
    const Case cases[] = {
        {"framed", [&] { return ExportGridToExcel(u"借书统计"_s, u"制表: 张三\n日期: 今天"_s, source); },
         {{1, 1, 1, 3}, {5, 1, 5, 3}}, 2, true},
        {"titled", [&] { return TVXExcelExportEh::ExportGrid(u"借书统计"_s, u"制表: 张三\n日期: 今天"_s, source); },
         {{1, 1, 1, 3}, {5, 1, 5, 3}}, 2, false},
        {"framed without title", [&] { return ExportGridToExcel({}, {}, source); }, {}, 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        seam.opened.clear();
        const TSheetData sheet = exported(c.run, u"t%1.xlsx"_s.arg(++n));
        EXPECT_EQ(sheet.merges, c.merges) << c.what;
        EXPECT_EQ(sheet.Text(c.captionRow, 1), u"甲"_s) << c.what;
        EXPECT_EQ(sheet.Text(c.captionRow + 2, 3), u"20"_s) << c.what;
        EXPECT_EQ(int(sheet.columnWidths.value(1)), 16) << c.what;
        if (c.captionRow == 2) {
            EXPECT_EQ(sheet.Text(1, 1), u"借书统计"_s) << c.what;
            EXPECT_EQ(sheet.Text(5, 1), u"制表: 张三\n日期: 今天"_s) << c.what;
        }
        EXPECT_EQ(t.RecNo(), 1) << c.what;
    }
    // The frame and the title's look, on the sheet itself.
    TSheet sheet;
    FillGridSheet(sheet, u"借书统计"_s, u"页脚"_s, source, TExcelFinish::Framed);
    EXPECT_FALSE(sheet.CellFormat(1, 3).border);
    EXPECT_TRUE(sheet.CellFormat(2, 1).border);
    EXPECT_TRUE(sheet.CellFormat(4, 3).border);
    EXPECT_FALSE(sheet.CellFormat(5, 1).border);
    EXPECT_EQ(sheet.CellFormat(2, 1).fontSize, 12);
    EXPECT_EQ(sheet.CellFormat(1, 1).fontSize, 18);
    EXPECT_TRUE(sheet.CellFormat(1, 1).bold);
    TSheet plain;
    FillGridSheet(plain, u"借书统计"_s, u"页脚"_s, source, TExcelFinish::Plain);
    EXPECT_EQ(plain.Value(1, 1).toString(), u"甲"_s);
    EXPECT_FALSE(plain.CellFormat(2, 1).border);
    EXPECT_EQ(plain.RowCount(), 3);
}

TEST_F(ExcelExportTest, AnEmptyDatasetGivesTheCaptionsAndManyColumnsGetTheirLetters)
{
    TVxMemTable t;
    QList<TListColumn> columns;
    for (int i = 1; i <= 160; ++i) {
        t.FieldDefs().Add(u"F%1"_s.arg(i), ftInteger);
        columns << column(u"F%1"_s.arg(i), u"C%1"_s.arg(i));
    }
    t.Open();
    TSheet empty;
    int records = -1;
    FillGridSheet(empty, u"标题"_s, {}, {&t, columns}, TExcelFinish::Framed, &records);
    EXPECT_EQ(records, 0);
    EXPECT_EQ(empty.RowCount(), 2);
    EXPECT_TRUE(empty.CellFormat(2, 160).border);

    t.Append();
    for (int i = 0; i < 160; ++i)
        t.Fields(i)->SetValue(i + 1);
    t.Post();
    const TSheetData sheet = exported([&] { return ExportGridToExcel(u"标题"_s, u"合计"_s, {&t, columns}); });
    EXPECT_EQ(sheet.columns, 160);
    EXPECT_EQ(sheet.Text(3, 160), u"160"_s);
    EXPECT_EQ(sheet.merges, QList<TSheetRange>({{1, 1, 1, 160}, {4, 1, 4, 160}}));
}

TEST_F(ExcelExportTest, RefusesWhatItCannotExport)
{
    TBigTable big;
    big.FieldDefs().Add(u"A"_s, ftString, 10);
    big.Open();
    big.AppendRecord({u"x"_s});
    TVxMemTable closed;
    closed.FieldDefs().Add(u"A"_s, ftString, 10);
    const QList<TListColumn> columns{column(u"A"_s, u"甲"_s)};

    big.claimed = TSheet::MaxRows - 3;
    const QString fits = dir.filePath(u"fits.xlsx"_s);
    seam.fileNames.push_back(fits);
    EXPECT_TRUE(ExportGridToExcel(u"t"_s, u"f"_s, {&big, columns}));
    EXPECT_TRUE(QFile::exists(fits));

    big.claimed = TSheet::MaxRows - 2;
    const struct {
        const char* what;
        TExcelColumnSource source;
        QString message;
    } cases[] = {
        {"too many rows", {&big, columns}, u"记录数超过 Excel 工作表的上限 1048576 行，不能导出。"_s},
        {"no grid", {nullptr, columns}, u"网格参数不存在"_s},
        {"closed", {&closed, columns}, u"Dataset is not active"_s},
    };
    for (const auto& c : cases) {
        seam.clear();
        seam.fileNames = {dir.filePath(u"refused.xlsx"_s)};
        EXPECT_FALSE(ExportGridToExcel({}, {}, c.source)) << c.what;
        EXPECT_EQ(seam.texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(seam.fileNames.size(), 1u) << c.what;   // asked for no name
        EXPECT_FALSE(QFile::exists(dir.filePath(u"refused.xlsx"_s))) << c.what;
    }
}

TEST_F(ExcelExportTest, ALongTextIsCutAndTheCutCellsAreCounted)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Note"_s, ftMemo);
    t.Open();
    t.AppendRecord({QString(40000, u'文')});
    t.AppendRecord({QString(40000, u'字')});
    t.AppendRecord({u"短"_s});
    const TSheetData sheet = exported([&] { return TVXExcelExport::ExportGrid({&t, {column(u"Note"_s, u"备注"_s)}}); });
    EXPECT_EQ(sheet.Text(2, 1).size(), TSheet::MaxTextLength);
    EXPECT_EQ(sheet.Text(4, 1), u"短"_s);
    EXPECT_EQ(seam.texts(), QStringList{u"有 2 个单元格的文字超过 32767 个字符，已截断。"_s});
}

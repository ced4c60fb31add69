// The worksheet written as .xlsx and read back: values keep their type, formats are shared,
// merges keep their first cell's text, the limits of a workbook are kept, and a failed save
// leaves the target as it was.

#include "uMoney.h"
#include "uSheet.h"
#include "uSheetReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Saves the sheet, then reads the file back with the workbook reader. A failure of either step is
// reported with that step's own error text. Each workbook TSheet writes here must come back as
// exactly one sheet.
TWorkbookData saveAndRead(TSheet& sheet, const QString& path)
{
    QString error;
    EXPECT_TRUE(sheet.Save(path, &error)) << error.toStdString();
    TWorkbookData book;
    EXPECT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    EXPECT_EQ(book.sheets.size(), 1);
    return book;
}
} // namespace

TEST(Sheet, ColumnLettersAndCellReferences)
{
    // Columns are counted in letters with no zero digit. 26 is Z and 27 rolls over to AA. 702 (26
    // × 26 + 26) is ZZ and 703 is AAA. 16384 is XFD, the last column a workbook has, so 0 and
    // 16385 both give an empty string.
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {156, "EZ"}, {157, "FA"}, {160, "FD"},
                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {0, ""}, {16385, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(TSheet::ColumnLetters(c.column), QString::fromLatin1(c.letters)) << c.column;
        int row = 0, column = 0;
        // Only columns that have letters are parsed back, each with row 7 appended. ParseCell must
        // then return the same number ColumnLetters started from.
        if (c.letters[0]) {
            ASSERT_TRUE(TSheet::ParseCell(QString::fromLatin1(c.letters) + u"7"_s, &row, &column));
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, 7);
        }
    }
    TSheet sheet;
    // Goto takes the R<row>C<column> form. Each bad reference below fails and leaves the active
    // cell on row 3: a zero, a row past 1048576, a column past 16384, the A1 form, or an empty
    // text.
    EXPECT_TRUE(sheet.Goto(u"R3C4"_s));
    EXPECT_EQ(sheet.ActiveRow(), 3);
    EXPECT_EQ(sheet.ActiveColumn(), 4);
    for (const QString& bad : {u"R0C1"_s, u"R1C0"_s, u"R1048577C1"_s, u"R1C16385"_s, u"A1"_s, u""_s}) {
        EXPECT_FALSE(sheet.Goto(bad)) << bad.toStdString();
        EXPECT_EQ(sheet.ActiveRow(), 3);
    }
    // A range whose column letters are empty selects nothing.
    EXPECT_FALSE(sheet.Select(u"A1:1"_s));
    // Selecting a range makes its top-left cell the active one, so B2:C5 gives row 2, column 2.
    EXPECT_TRUE(sheet.Select(u"B2:C5"_s));
    EXPECT_EQ(sheet.ActiveRow(), 2);
    EXPECT_EQ(sheet.ActiveColumn(), 2);
}

TEST(Sheet, ValuesKeepTheirTypeWhenReadBack)
{
    QTemporaryDir dir;
    // Each case is one cell in column 2, one row per case. Under the @ format, 000123 and =1+1
    // stay text. A 15-digit integer stays a number while the 16-digit one comes back as text. A
    // date before the sheet's first day comes back as text. A null or typeless variant leaves the
    // cell empty.
    const struct {
        QVariant value;
        QString numberFormat;
        TSheetCellKind kind;
        QString text;
    } cases[] = {
        {u"000123"_s, u"@"_s, TSheetCellKind::Text, u"000123"_s},
        {u"=1+1"_s, u"@"_s, TSheetCellKind::Text, u"=1+1"_s},
        {u"中文\t\"引号\""_s, u"@"_s, TSheetCellKind::Text, u"中文\t\"引号\""_s},
        {42, {}, TSheetCellKind::Number, u"42"_s},
        {qlonglong(123456789012345), {}, TSheetCellKind::Number, u"123456789012345"_s},
        {qlonglong(1234567890123456), {}, TSheetCellKind::Text, u"1234567890123456"_s},
        {1234.5, u"#,##0.00_ "_s, TSheetCellKind::Number, u"1234.5"_s},
        {QVariant::fromValue(TMoney::fromDouble(12.34)), {}, TSheetCellKind::Number, u"12.34"_s},
        {QDate(2024, 2, 29), u"yyyy-mm-dd"_s, TSheetCellKind::Date, u"2024-02-29"_s},
        {QDateTime(QDate(2024, 3, 1), QTime(13, 45, 10)), u"yyyy-mm-dd"_s, TSheetCellKind::DateTime,
         u"2024-03-01 13:45:10"_s},
        {QDate(1899, 5, 1), u"yyyy-mm-dd"_s, TSheetCellKind::Text, u"1899-05-01"_s},
        {true, {}, TSheetCellKind::Boolean, u"TRUE"_s},
        {false, {}, TSheetCellKind::Boolean, u"FALSE"_s},
        {QVariant(), {}, TSheetCellKind::Empty, QString()},
        {QVariant(QMetaType::fromType<int>()), {}, TSheetCellKind::Empty, QString()},
    };
    TSheet sheet;
    int row = 0;
    for (const auto& c : cases) {
        sheet.Goto(++row, 2);
        // The format is set on the active cell before the value is written into it.
        sheet.SetFormat([&](TSheetFormat& f) { f.numberFormat = c.numberFormat; });
        sheet.SetValue(c.value);
    }
    const TWorkbookData book = saveAndRead(sheet, dir.filePath(u"types.xlsx"_s));
    row = 0;
    for (const auto& c : cases) {
        const TSheetCell& cell = book.sheets[0].Cell(++row, 2);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << row;
        EXPECT_EQ(cell.text, c.text) << row;
        // Empty cells come back without a number format, so theirs is not compared.
        if (c.kind != TSheetCellKind::Empty) {
            EXPECT_EQ(cell.numberFormat, c.numberFormat) << row;
        }
    }
}

TEST(Sheet, FormatsAreSharedAndMergesKeepTheirText)
{
    QTemporaryDir dir;
    TSheet sheet;
    // Two hundred cells are set, but they use only two distinct formats. The count checked after
    // the save shows that equal formats share one entry rather than taking one per cell.
    for (int r = 1; r <= 50; ++r)
        for (int c = 1; c <= 4; ++c) {
            sheet.Goto(r, c);
            sheet.SetFormat([r](TSheetFormat& f) {
                f.bold = r % 2 == 0;
                f.fillColour = scPeach;
            });
            sheet.SetValue(r * c);
        }
    sheet.Goto(1, 1);
    // The width applies to the active column, A. It reads back as 16.7109375, i.e. the width given
    // plus 0.7109375.
    sheet.SetColumnWidth(16);
    // The text goes into B51, which is not the first cell of the merge A51:D51 made next.
    sheet.Goto(51, 2);
    sheet.SetValue(u"合计 共50行"_s);
    sheet.Select(u"A51:D51"_s);
    sheet.MergeSelection();
    sheet.Select(u"A1:D51"_s);
    sheet.SetSelectionBorders();

    const TWorkbookData book = saveAndRead(sheet, dir.filePath(u"shared.xlsx"_s));
    // Bold or not, each with the peach fill and borders; and the merged row's borders alone.
    EXPECT_EQ(sheet.FormatCount(), 3);
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.merges, QList<TSheetRange>({TSheetRange{51, 1, 51, 4}}));
    // The merged row shows the text written beside its first cell.
    EXPECT_EQ(s.Text(51, 1), u"合计 共50行"_s);
    EXPECT_EQ(s.Text(51, 2), QString());
    EXPECT_DOUBLE_EQ(s.columnWidths.value(1), 16.0 + 0.7109375);
    // Row 50, column 4 held r × c = 50 × 4 = 200.
    EXPECT_EQ(s.Text(50, 4), u"200"_s);
}

TEST(Sheet, LongTextsAreCutAndCounted)
{
    QTemporaryDir dir;
    TSheet sheet;
    sheet.Goto(1, 1);
    // One cell is 10 characters over the limit and one is exactly at it. Only the first is cut, so
    // CutCells counts 1 and both read back at MaxTextLength characters.
    sheet.SetValue(QString(TSheet::MaxTextLength + 10, u'长'));
    sheet.Goto(2, 1);
    sheet.SetValue(QString(TSheet::MaxTextLength, u'x'));
    const TWorkbookData book = saveAndRead(sheet, dir.filePath(u"long.xlsx"_s));
    EXPECT_EQ(sheet.CutCells(), 1);
    EXPECT_EQ(book.sheets[0].Text(1, 1).size(), TSheet::MaxTextLength);
    EXPECT_EQ(book.sheets[0].Text(2, 1).size(), TSheet::MaxTextLength);
}

TEST(Sheet, AFailedSaveLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"kept.xlsx"_s);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TSheet sheet;
    sheet.SetValue(1);
    QString error;
    // A folder of the same name cannot be replaced by the workbook.
    const QString folder = dir.filePath(u"folder.xlsx"_s);
    // A folder with something inside stands where the workbook should go, so it cannot be
    // replaced.
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_s));
    EXPECT_FALSE(sheet.Save(folder, &error));
    EXPECT_FALSE(error.isEmpty());
    // A file in a folder that does not exist fails, and so does an empty name. Only the last error
    // is checked for its exact text.
    EXPECT_FALSE(sheet.Save(dir.filePath(u"missing/x.xlsx"_s), &error));
    EXPECT_FALSE(sheet.Save(QString(), &error));
    EXPECT_EQ(error, u"文件名不能为空"_s);
    // Nothing but the old file and the folder is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({u"folder.xlsx"_s, u"kept.xlsx"_s}));
    // None of the failed saves touched the old file's bytes.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // A good save replaces it.
    ASSERT_TRUE(sheet.Save(target, &error));
    // A good save over the same file replaces the old bytes with the workbook.
    TWorkbookData book;
    ASSERT_TRUE(ReadWorkbook(target, &book, &error));
    EXPECT_EQ(book.sheets[0].Text(1, 1), u"1"_s);
}

namespace {
// Cells of every kind, a title merged over a row, a footer row with its height, widths and a cut
// text, set row after row as an export sets them.
void fillRows(TSheetCells& sheet)
{
    // FormatIndex turns a format into an index that every cell using it shares, so the title's
    // four cells all get one index.
    TSheetFormat big;
    big.bold = true;
    big.fontSize = 18;
    big.horizontal = saCenter;
    const int bigIndex = sheet.FormatIndex(big);
    for (int c = 1; c <= 4; ++c) {
        sheet.Goto(1, c);
        sheet.SetFormatIndex(bigIndex);
    }
    // The title is written into B1, and then the merge over A1:D1 is made. The footer on row 301
    // works the same way, and both read back in column A.
    sheet.Goto(1, 2);
    sheet.SetValue(u"标题"_s);
    sheet.Select(u"A1:D1"_s);
    sheet.MergeSelection();
    TSheetFormat text;
    text.numberFormat = u"@"_s;
    text.border = true;
    TSheetFormat date;
    date.numberFormat = u"yyyy-mm-dd"_s;
    const int textIndex = sheet.FormatIndex(text);
    const int dateIndex = sheet.FormatIndex(date);
    // Columns A to D get widths 11 to 14, set while row 2 is the active row.
    for (int c = 1; c <= 4; ++c) {
        sheet.Goto(2, c);
        sheet.SetColumnWidth(10 + c);
    }
    // Rows 2 to 299 each hold four cells. Column A is text containing XML's special characters,
    // under the @ format. Column B is a number, left empty on every seventh row. Column C is a
    // date, and column D a Boolean set by SetValue.
    for (int r = 2; r < 300; ++r) {
        sheet.Goto(r, 1);
        sheet.SetCell(u"0%1 <&>\"中文\""_s.arg(r), textIndex);
        sheet.Goto(r, 2);
        sheet.SetCell(r % 7 == 0 ? QVariant() : QVariant(r * 1.5), 0);
        sheet.Goto(r, 3);
        sheet.SetCell(QDate(2020, 1, 1).addDays(r), dateIndex);
        sheet.Goto(r, 4);
        sheet.SetValue(r % 2 == 0);
    }
    // This text is one character over the limit, so it is the one cell both the held save and the
    // streaming save report as cut.
    sheet.Goto(300, 1);
    sheet.SetValue(QString(TSheet::MaxTextLength + 1, u'长'));
    // The footer row's height, value and merge all come after every earlier row is done, and no
    // later row is touched.
    sheet.Goto(301, 2);
    sheet.SetRowHeight(28);
    sheet.SetValue(u"合计\n第二行"_s);
    sheet.Select(u"A301:D301"_s);
    sheet.MergeSelection();
}
} // namespace

// A sheet written as it is filled gives what the sheet held whole gives for the same cells:
// values, number formats, merges with their text, widths, and the cut texts counted.
TEST(SheetStream, WritesWhatTheHeldSheetWrites)
{
    QTemporaryDir dir;
    TSheet held;
    fillRows(held);
    const TWorkbookData heldBook = saveAndRead(held, dir.filePath(u"held.xlsx"_s));

    QString error;
    int cut = -1;
    const QString path = dir.filePath(u"stream.xlsx"_s);
    // The fill runs while the file is being written. The sheet is named 图书, the cut count comes
    // back through cut, and OwnerOnly is checked next through the file's permissions.
    ASSERT_TRUE(TSheetStream::Save(path, &fillRows, &error, &cut, u"图书"_s, TFileAccess::OwnerOnly))
        << error.toStdString();
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    TWorkbookData book;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const TSheetData& s = book.sheets[0];
    const TSheetData& h = heldBook.sheets[0];
    EXPECT_EQ(s.name, u"图书"_s);
    // Row 301 is the footer, the last row fillRows writes.
    EXPECT_EQ(s.rows, 301);
    EXPECT_EQ(s.rows, h.rows);
    EXPECT_EQ(s.columns, h.columns);
    EXPECT_EQ(s.merges, h.merges);
    EXPECT_EQ(s.merges, QList<TSheetRange>({{1, 1, 1, 4}, {301, 1, 301, 4}}));
    EXPECT_EQ(s.columnWidths, h.columnWidths);
    // Every cell is compared with the held sheet's cell by kind, text and number format.
    for (int r = 1; r <= 301; ++r)
        for (int c = 1; c <= 4; ++c) {
            const TSheetCell& a = s.Cell(r, c);
            const TSheetCell& b = h.Cell(r, c);
            EXPECT_EQ(int(a.kind), int(b.kind)) << r << ',' << c;
            EXPECT_EQ(a.text, b.text) << r << ',' << c;
            EXPECT_EQ(a.numberFormat, b.numberFormat) << r << ',' << c;
        }
    EXPECT_EQ(s.Text(1, 1), u"标题"_s);
    EXPECT_EQ(s.Text(301, 1), u"合计\n第二行"_s);
    EXPECT_EQ(s.Text(5, 1), u"05 <&>\"中文\""_s);
}

// Rows are written as they are left: a cell or merge on a row already written, or a merge over
// two rows, fails the save, and so does an exception of the writer, which passes on; the old
// file stays as it was and nothing is left beside it.
TEST(SheetStream, WhatCannotBeWrittenInOrderFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"kept.xlsx"_s);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const struct {
        const char* what;
        std::function<void(TSheetStream&)> fill;
    } cases[] = {
        {"a value on a row written", [](TSheetStream& s) {
             s.Goto(2, 1);
             s.SetValue(1);
             s.Goto(3, 1);
             s.SetValue(2);
             s.Goto(2, 2);
             s.SetValue(3);
         }},
        {"a format on a row written", [](TSheetStream& s) {
             s.Goto(2, 1);
             s.SetValue(1);
             s.Goto(3, 1);
             s.SetValue(2);
             TSheetFormat bold;
             bold.bold = true;
             // Row 1 was left when the fill went to row 2, so even a format alone comes too late.
             s.Goto(1, 1);
             s.SetFormatIndex(s.FormatIndex(bold));
         }},
        {"a merge over two rows", [](TSheetStream& s) {
             s.Goto(1, 1);
             s.SetValue(1);
             // A1:B2 fails because it covers two rows, even though row 2 has not been written yet.
             s.Select(u"A1:B2"_s);
             s.MergeSelection();
         }},
        {"a merge on a row written", [](TSheetStream& s) {
             s.Goto(1, 1);
             s.SetValue(1);
             s.Goto(2, 1);
             s.SetValue(2);
             // Both rows hold values, and row 1 was left as soon as the fill went to row 2.
             s.Select(u"A1:B1"_s);
             s.MergeSelection();
         }},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(TSheetStream::Save(target, c.fill, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // An exception from the fill passes out of Save. No error text is asked for here, and the
    // listing after shows nothing was left beside the old file.
    EXPECT_THROW(TSheetStream::Save(
                     target,
                     [](TSheetStream& s) {
                         s.SetValue(1);
                         throw std::runtime_error("database lost");
                     },
                     nullptr),
                 std::runtime_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"kept.xlsx"_s});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

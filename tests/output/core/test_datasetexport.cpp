// One small dataset (Chinese, a quote, a TAB, "<b>&", a memo, a blob, nulls, a date) exported
// as delimited text, as an HTML table and as a dBase table, and read back: the text as GB18030
// lines, the HTML as its text (test_htmlexport reads it through QTextDocument), the dBase table
// through shapelib with its code page.

#include "DatasetExportFixture.h"

#include <QFile>
#include <QLocale>

#include <shapefil.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each value is wrapped in double quotes and any inner quote is doubled, so 他说"好" is written as
// "他说""好""; a TAB inside a value stays inside its quotes, fields are split by TAB and each row
// ends in CR LF.
TEST_F(DatasetExport, TextQuotesEveryCellAndPutsBlobsIntoTheSideFile)
{
    TVXDatasetToText text;
    // The name has no extension, so the rows go to list.txt and the memo text and blob bytes go to
    // list.mem beside it.
    text.SaveToFile(shown, path(u"list"_s));
    const QString lines = fromGb(readAll(path(u"list.txt"_s)));
    EXPECT_EQ(lines, u"\"张三\"\t\"他说\"\"好\"\"\t<b>&\"\t\"6\"\t\"7\"\t\"2026-06-01\"\t\"3\"\r\n"
                     "\"长书名长书名长书名\"\t\"\"\t\"0\"\t\"\"\t\"\"\t\"0\"\r\n"_s);
    // The side file holds the memo's GB-encoded bytes followed directly by the blob's raw bytes,
    // with nothing written between them.
    EXPECT_EQ(readAll(path(u"list.mem"_s)), gb(kMemo) + QByteArray("\x01\x02\x03"));
    EXPECT_TRUE(t.Eof());

    // Without blob columns there is no side file; a name with an extension keeps it.
    TExcelColumnSource plain{&t, {column(u"Name"_s, u"名称"_s)}};
    // The delimiter is changed to a comma, but with a single column it never appears, so the
    // expected lines show only the quoting and the CR LF endings.
    text.Delimiter = u',';
    text.SaveToFile(plain, path(u"names.csv"_s));
    EXPECT_EQ(fromGb(readAll(path(u"names.csv"_s))), u"\"张三\"\r\n\"长书名长书名长书名\"\r\n"_s);
    // The side file's name is built from the base name, so names.csv would get names.mem beside
    // it.
    EXPECT_FALSE(QFile::exists(path(u"names.mem"_s)));
}

TEST_F(DatasetExport, HtmlWritesMoneyInTheCurrencyFormatAndAnEmptyDatasetAsTheTitleRow)
{
    TVXDataSetToHTML html;
    // The Header and Footer lines are each written on their own line ending in CR LF, before and
    // after the table, as the startsWith and endsWith checks show.
    html.Header = {u"<html><body>"_s};
    html.Footer = {u"</body></html>"_s};
    // Unlike the text export, which turned list into list.txt, the HTML file is read back under
    // the exact name given, money, with no extension added.
    html.SaveToFile({&t, {column(u"Price"_s, u"定价"_s)}}, path(u"money"_s));
    const QString page = fromGb(readAll(path(u"money"_s)));
    EXPECT_TRUE(page.startsWith(u"<html><body>\r\n<table"_s));
    EXPECT_TRUE(page.endsWith(u"</table>\r\n</body></html>\r\n"_s));
    // The expected text is built from the current QLocale with two decimals and then HTML-escaped,
    // so the check holds whatever symbol and separators the machine's locale uses for 12.5.
    EXPECT_TRUE(page.contains(QLocale().toCurrencyString(12.5, QString(), 2).toHtmlEscaped())) << page.toStdString();

    // An opened table with one field and no records.
    TVxMemTable empty;
    empty.FieldDefs().Add(u"Name"_s, ftString, 10);
    empty.Open();
    TVXDataSetToHTML plain;
    plain.SaveToFile({&empty, {column(u"Name"_s, u"名称"_s)}}, path(u"empty.htm"_s));
    const QString emptyPage = fromGb(readAll(path(u"empty.htm"_s)));
    // The table tag carries the record count as rows = "0", and the one <tr> is the caption row.
    EXPECT_TRUE(emptyPage.contains(u"rows = \"0\""_s));
    EXPECT_EQ(emptyPage.count(u"<tr>"_s), 1);
}

TEST_F(DatasetExport, DbaseTableHasTypedColumnsCodePage936AndNeverCutsACharacter)
{
    TVXDataSetToDBF dbf;
    dbf.DataSet = &t;
    // The export starts from the second record; the RecNo check below shows it puts the position
    // back to record 1, and the ControlsDisabled check shows it does not leave controls disabled.
    t.Next();
    // Given books, it writes books.dbf, and no .part.dbf file is left beside it.
    dbf.SaveToFile(path(u"books"_s));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_FALSE(QFile::exists(path(u"books.dbf.part.dbf"_s)));

    DBFHandle h = DBFOpen(QFile::encodeName(path(u"books.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
    // shapelib reports the code page stored in the table as LDID/ followed by its number.
    EXPECT_STREQ(DBFGetCodePage(h), "LDID/77");
    ASSERT_EQ(DBFGetRecordCount(h), 2);
    // Expected type letter, width and decimals per field: Note is exactly as wide as its
    // GB-encoded bytes, Memo becomes a C field of 254, Price is N 20.4, and the two long names are
    // cut to ten characters and kept apart as VeryLongFi and VeryLongF1.
    const struct {
        const char* name;
        char type;
        int width, decimals;
    } fields[] = {
        {"Name", 'C', 18, 0},   {"Note", 'C', int(gb(kNote).size()), 0}, {"Memo", 'C', 254, 0},
        {"Num", 'N', 11, 0},    {"Day", 'D', 8, 0},    {"Price", 'N', 20, 4},  {"Flag", 'L', 1, 0},
        {"LongText", 'C', 253, 0}, {"VeryLongFi", 'N', 11, 0}, {"VeryLongF1", 'N', 11, 0},
    };
    ASSERT_EQ(DBFGetFieldCount(h), int(std::size(fields)));   // the blob is left out
    for (int i = 0; i < int(std::size(fields)); ++i) {
        // Large enough for any field name shapelib returns, including its terminator.
        char name[12] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        EXPECT_STREQ(name, fields[i].name) << i;
        EXPECT_EQ(DBFGetNativeFieldType(h, i), fields[i].type) << i;
        EXPECT_EQ(width, fields[i].width) << fields[i].name;
        EXPECT_EQ(decimals, fields[i].decimals) << fields[i].name;
    }
    // Reads a cell as GB18030 text with the dBase padding spaces trimmed.
    auto text = [&](int row, int col) { return fromGb(DBFReadStringAttribute(h, row, col)).trimmed(); };
    EXPECT_EQ(text(0, 0), u"张三"_s);
    EXPECT_EQ(text(0, 1), kNote);
    EXPECT_EQ(text(0, 2), kMemo);
    EXPECT_EQ(DBFReadIntegerAttribute(h, 0, 3), 7);
    // A date is stored as eight digits, year, month and day.
    EXPECT_EQ(text(0, 4), u"20260601"_s);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, 5), 12.5);
    EXPECT_EQ(DBFReadLogicalAttribute(h, 0, 6)[0], 'T');
    // Only the first 127 characters of LongText fit its 253-byte field; the cut falls between
    // characters, so the stored bytes decode back to exactly those 127.
    EXPECT_EQ(text(0, 7), kLongText.left(127));
    EXPECT_EQ(text(1, 0), kLongName);
    // The second record's null Num and Day come out as dBase nulls, while its Flag reads as F.
    EXPECT_TRUE(DBFIsAttributeNULL(h, 1, 3));
    EXPECT_TRUE(DBFIsAttributeNULL(h, 1, 4));
    EXPECT_EQ(DBFReadLogicalAttribute(h, 1, 6)[0], 'F');
    DBFClose(h);
}

// A Boolean is written in the words the lists show: "是" and "否", or the field's own shown
// text ("限制") where the list gives one.
TEST_F(DatasetExport, TextAndHtmlWriteBooleansInTheWordsTheListsShow)
{
    TExcelColumnSource flags{&t, {column(u"Name"_s, u"名称"_s), column(u"Flag"_s, u"停借"_s)}};
    TVXDatasetToText text;
    text.SaveToFile(flags, path(u"flags.txt"_s));
    EXPECT_EQ(fromGb(readAll(path(u"flags.txt"_s))), u"\"张三\"\t\"是\"\r\n\"长书名长书名长书名\"\t\"否\"\r\n"_s);
    TVXDataSetToHTML html;
    html.SaveToFile(flags, path(u"flags.htm"_s));
    const QString page = fromGb(readAll(path(u"flags.htm"_s)));
    // Each HTML cell is written as nowrap, with two spaces before the closing > and one space
    // after the value.
    EXPECT_TRUE(page.contains(u"<td nowrap  >是 </td>"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<td nowrap  >否 </td>"_s)) << page.toStdString();
    EXPECT_FALSE(page.contains(u"True"_s) || page.contains(u"False"_s));

    // Once the field has an OnGetText handler, both exports write its text instead of 是 and 否, for
    // false values as well.
    t.FieldByName(u"Flag"_s)->OnGetText = [](TField* f, QString& shown, bool) { shown = f->AsBoolean() ? u"限制"_s : u"不限制"_s; };
    text.SaveToFile(flags, path(u"flags.txt"_s));
    EXPECT_EQ(fromGb(readAll(path(u"flags.txt"_s))),
              u"\"张三\"\t\"限制\"\r\n\"长书名长书名长书名\"\t\"不限制\"\r\n"_s);
    html.SaveToFile(flags, path(u"flags.htm"_s));
    EXPECT_TRUE(fromGb(readAll(path(u"flags.htm"_s))).contains(u"<td nowrap  >不限制 </td>"_s));
}

TEST_F(DatasetExport, WhatCannotBeExportedSaysWhyAndLeavesNoFile)
{
    // Runs an export and returns the message of the TVXDBToTextError it throws, or an empty string
    // when nothing is thrown; any other exception is not caught here.
    auto message = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const TVXDBToTextError& e) {
            return e.message();
        }
        return QString();
    };
    TVXDatasetToText text;
    TVxMemTable closed;
    closed.FieldDefs().Add(u"Name"_s, ftString, 10);
    // The table has a field definition but is never opened, so the export refuses it.
    EXPECT_EQ(message([&] { text.SaveToFile({&closed, {}}, path(u"x.txt"_s)); }), u"Dataset is not active"_s);

    // A folder that is a file: nothing can be written below it.
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = path(u"blocker/out.txt"_s);
    t.Next();
    // The message puts the path between 生成文件: and 出错！, then the cause on a new line; the text,
    // HTML and dBase exports all give the same form for this path.
    EXPECT_EQ(message([&] { text.SaveToFile(shown, bad); }), u"生成文件:"_s + bad + u"出错！\n文件夹不存在"_s);
    // Although the export started from the second record, after the failure the position is back
    // on record 1.
    EXPECT_EQ(t.RecNo(), 1);
    TVXDataSetToHTML html;
    EXPECT_EQ(message([&] { html.SaveToFile(shown, bad); }), u"生成文件:"_s + bad + u"出错！\n文件夹不存在"_s);
    TVXDataSetToDBF dbf;
    dbf.DataSet = &t;
    const QString badDbf = path(u"blocker/out.dbf"_s);
    EXPECT_EQ(message([&] { dbf.SaveToFile(badDbf); }), u"生成文件:"_s + badDbf + u"出错！\n文件夹不存在"_s);
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(t.RecNo(), 1);

    // An existing file keeps its contents when the export fails before it is replaced.
    QFile kept(path(u"kept.txt"_s));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("old");
    kept.close();
    EXPECT_EQ(message([&] { text.SaveToFile({&closed, {}}, path(u"kept.txt"_s)); }), u"Dataset is not active"_s);
    // The existing bytes are compared exactly, so even an emptied or truncated file would fail
    // here.
    EXPECT_EQ(readAll(path(u"kept.txt"_s)), QByteArray("old"));
}

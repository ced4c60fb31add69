// One small dataset (Chinese, a quote, a TAB, "<b>&", a memo, a blob, nulls, a date) exported
// as delimited text, as an HTML table and as a dBase table, and read back: the text as GB18030
// lines, the HTML as its text (test_htmlexport reads it through QTextDocument), the dBase table
// through shapelib with its code page, through the program's own dBase reader and through a
// reader of another make (Debian's python3-dbf).

#include "DatasetExportFixture.h"
#include "uDbfReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>

#include <shapefil.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The records of a dBase table as python3-dbf reads them: one object per record, keyed by the
// field names in lower case, dates as yyyy-mm-dd, texts without their trailing blanks, empty
// values null. Empty with the reader's complaint in *error when it cannot read the table.
QJsonArray readWithPythonDbf(const QString& table, QString* error)
{
    static const QString script = uR"(
import datetime, json, sys
import dbf
table = dbf.Table(sys.argv[1])
table.open(dbf.READ_ONLY)
rows = []
for record in table:
    row = {}
    for name in table.field_names:
        value = record[name]
        if isinstance(value, datetime.date):
            value = value.isoformat()
        elif isinstance(value, str):
            value = value.rstrip()
        row[name.lower()] = value
    rows.append(row)
table.close()
sys.stdout.write(json.dumps(rows))
)"_s;
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, table});
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse);
    if (!doc.isArray())
        *error = parse.errorString();
    return doc.array();
}

// A text of n Chinese characters, the title of a law over and over.
QString longChinese(int n)
{
    const QString title = u"中华人民共和国公共图书馆法"_s;
    QString out;
    while (out.size() < n)
        out += title;
    return out.left(n);
}
} // namespace

TEST_F(DatasetExport, TextQuotesEveryCellAndPutsBlobsIntoTheSideFile)
{
    TVXDatasetToText text;
    text.SaveToFile(shown, path(u"list"_s));
    const QString lines = fromGb(readAll(path(u"list.txt"_s)));
    EXPECT_EQ(lines, u"\"张三\"\t\"他说\"\"好\"\"\t<b>&\"\t\"6\"\t\"7\"\t\"2026-06-01\"\t\"3\"\r\n"
                     "\"长书名长书名长书名\"\t\"\"\t\"0\"\t\"\"\t\"\"\t\"0\"\r\n"_s);
    EXPECT_EQ(readAll(path(u"list.mem"_s)), gb(kMemo) + QByteArray("\x01\x02\x03"));
    EXPECT_TRUE(t.Eof());

    // Without blob columns there is no side file; a name with an extension keeps it.
    TExcelColumnSource plain{&t, {column(u"Name"_s, u"名称"_s)}};
    text.Delimiter = u',';
    text.SaveToFile(plain, path(u"names.csv"_s));
    EXPECT_EQ(fromGb(readAll(path(u"names.csv"_s))), u"\"张三\"\r\n\"长书名长书名长书名\"\r\n"_s);
    EXPECT_FALSE(QFile::exists(path(u"names.mem"_s)));
}

TEST_F(DatasetExport, HtmlWritesMoneyInTheCurrencyFormatAndAnEmptyDatasetAsTheTitleRow)
{
    TVXDataSetToHTML html;
    html.Header = {u"<html><body>"_s};
    html.Footer = {u"</body></html>"_s};
    html.SaveToFile({&t, {column(u"Price"_s, u"定价"_s)}}, path(u"money"_s));
    const QString page = fromGb(readAll(path(u"money"_s)));
    EXPECT_TRUE(page.startsWith(u"<html><body>\r\n<table"_s));
    EXPECT_TRUE(page.endsWith(u"</table>\r\n</body></html>\r\n"_s));
    EXPECT_TRUE(page.contains(QLocale().toCurrencyString(12.5, QString(), 2).toHtmlEscaped())) << page.toStdString();

    TVxMemTable empty;
    empty.FieldDefs().Add(u"Name"_s, ftString, 10);
    empty.Open();
    TVXDataSetToHTML plain;
    plain.SaveToFile({&empty, {column(u"Name"_s, u"名称"_s)}}, path(u"empty.htm"_s));
    const QString emptyPage = fromGb(readAll(path(u"empty.htm"_s)));
    EXPECT_TRUE(emptyPage.contains(u"rows = \"0\""_s));
    EXPECT_EQ(emptyPage.count(u"<tr>"_s), 1);
}

TEST_F(DatasetExport, DbaseTableHasTypedColumnsCodePage936AndNeverCutsACharacter)
{
    TVXDataSetToDBF dbf;
    dbf.DataSet = &t;
    t.Next();
    dbf.SaveToFile(path(u"books"_s));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(dbf.CutCells(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"books.dbf"_s, u"books.dbt"_s}));
    // dBase III with memos.
    EXPECT_EQ(readAll(path(u"books.dbf"_s)).at(0), char(0x83));

    DBFHandle h = DBFOpen(QFile::encodeName(path(u"books.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
    EXPECT_STREQ(DBFGetCodePage(h), "LDID/77");
    ASSERT_EQ(DBFGetRecordCount(h), 2);
    const struct {
        const char* name;
        char type;
        int width, decimals;
    } fields[] = {
        {"Name", 'C', 18, 0},   {"Note", 'C', int(gb(kNote).size()), 0}, {"Memo", 'M', 10, 0},
        {"Num", 'N', 11, 0},    {"Day", 'D', 8, 0},    {"Price", 'N', 20, 4},  {"Flag", 'L', 1, 0},
        {"LongText", 'M', 10, 0}, {"VeryLongFi", 'N', 11, 0}, {"VeryLongF1", 'N', 11, 0},
    };
    ASSERT_EQ(DBFGetFieldCount(h), int(std::size(fields)));   // the blob is left out
    for (int i = 0; i < int(std::size(fields)); ++i) {
        char name[12] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        EXPECT_STREQ(name, fields[i].name) << i;
        EXPECT_EQ(DBFGetNativeFieldType(h, i), fields[i].type) << i;
        EXPECT_EQ(width, fields[i].width) << fields[i].name;
        EXPECT_EQ(decimals, fields[i].decimals) << fields[i].name;
    }
    auto text = [&](int row, int col) { return fromGb(DBFReadStringAttribute(h, row, col)).trimmed(); };
    EXPECT_EQ(text(0, 0), u"张三"_s);
    EXPECT_EQ(text(0, 1), kNote);
    EXPECT_EQ(DBFReadIntegerAttribute(h, 0, 3), 7);
    EXPECT_EQ(text(0, 4), u"20260601"_s);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, 5), 12.5);
    EXPECT_EQ(DBFReadLogicalAttribute(h, 0, 6)[0], 'T');
    EXPECT_EQ(text(1, 0), kLongName);
    EXPECT_TRUE(DBFIsAttributeNULL(h, 1, 3));
    EXPECT_EQ(text(1, 4), QString());
    EXPECT_EQ(DBFReadLogicalAttribute(h, 1, 6)[0], 'F');
    DBFClose(h);

    // The memos, and the text too long for a C column, read back whole.
    TVxMemTable back;
    ASSERT_TRUE(LoadTableToMemTable(path(u"books.dbf"_s), &back));
    ASSERT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back.FieldByName(u"Memo"_s)->DataType(), ftMemo);
    EXPECT_EQ(back.FieldByName(u"Memo"_s)->AsString(), kMemo);
    EXPECT_EQ(back.FieldByName(u"LongText"_s)->AsString(), kLongText);
    back.Next();
    EXPECT_TRUE(back.FieldByName(u"Memo"_s)->IsNull());
    EXPECT_TRUE(back.FieldByName(u"LongText"_s)->IsNull());
}

// A title of 301 Chinese characters (602 bytes, more than a C column's 254) is a memo in the
// .dbt beside the table: the program's own dBase reader and python3-dbf read it whole, the empty
// memo of the next record as empty, and an upper-case table gets an upper-case memo file.
TEST_F(DatasetExport, DbaseWritesALongTextAsAMemoBothReadersReadWhole)
{
    const QString title = longChinese(301);
    TVxMemTable books;
    books.FieldDefs().Add(u"Code"_s, ftString, 8);
    books.FieldDefs().Add(u"Title"_s, ftString, 700);
    books.FieldDefs().Add(u"Remark"_s, ftMemo, 0);
    books.Open();
    books.AppendRecord({u"B001"_s, title, u"第一行\r\n第二行"_s});
    books.AppendRecord({u"B002"_s, u"短书名"_s, QVariant()});
    books.AppendRecord({u"B003"_s, title + title, u"末条"_s});
    TVXDataSetToDBF dbf;
    dbf.DataSet = &books;
    for (const QString& name : {u"books.dbf"_s, u"BOOKS2.DBF"_s}) {
        SCOPED_TRACE(name.toStdString());
        dbf.SaveToFile(path(name));
        EXPECT_EQ(dbf.CutCells(), 0);
        const QString memoFile = name.endsWith(u".dbf"_s) ? u"books.dbt"_s : u"BOOKS2.DBT"_s;
        ASSERT_TRUE(QFile::exists(path(memoFile)));
        // Block 0 tells the next free block: three memos, the third of three blocks.
        const QByteArray memo = readAll(path(memoFile));
        EXPECT_EQ(memo.size() % 512, 0);
        EXPECT_EQ(quint8(memo.at(0)) | (quint8(memo.at(1)) << 8), memo.size() / 512);

        TVxMemTable back;
        ASSERT_TRUE(LoadTableToMemTable(path(name), &back));
        ASSERT_EQ(back.RecordCount(), 3);
        EXPECT_EQ(back.FieldByName(u"Title"_s)->DataType(), ftMemo);
        EXPECT_EQ(back.FieldByName(u"Title"_s)->AsString(), title);
        EXPECT_EQ(back.FieldByName(u"Remark"_s)->AsString(), u"第一行\r\n第二行"_s);
        back.Next();
        EXPECT_EQ(back.FieldByName(u"Title"_s)->AsString(), u"短书名"_s);
        EXPECT_TRUE(back.FieldByName(u"Remark"_s)->IsNull());
        back.Next();
        EXPECT_EQ(back.FieldByName(u"Title"_s)->AsString(), title + title);

        QString error;
        const QJsonArray rows = readWithPythonDbf(path(name), &error);
        ASSERT_EQ(rows.size(), 3) << error.toStdString();
        EXPECT_EQ(rows[0][u"title"_s].toString(), title);
        EXPECT_EQ(rows[0][u"title"_s].toString().size(), 301);
        EXPECT_EQ(rows[0][u"remark"_s].toString(), u"第一行\r\n第二行"_s);
        EXPECT_EQ(rows[1][u"code"_s].toString(), u"B002"_s);
        EXPECT_EQ(rows[1][u"title"_s].toString(), u"短书名"_s);
        EXPECT_EQ(rows[1][u"remark"_s].toString(), QString());
        EXPECT_EQ(rows[2][u"title"_s].toString(), title + title);
        EXPECT_EQ(rows[2][u"remark"_s].toString(), u"末条"_s);
    }
}

// An empty date, number or Boolean is written as dBase writes it (blanks; "?" for a Boolean),
// which another reader takes as empty, and so do shapelib and the program's own reader.
TEST_F(DatasetExport, DbaseWritesEmptyValuesAsBlanksAnotherReaderTakes)
{
    TVXDataSetToDBF dbf;
    dbf.DataSet = &t;
    dbf.SaveToFile(path(u"books.dbf"_s));

    QString error;
    const QJsonArray rows = readWithPythonDbf(path(u"books.dbf"_s), &error);
    ASSERT_EQ(rows.size(), 2) << error.toStdString();
    const QJsonObject first = rows[0].toObject();
    EXPECT_EQ(first[u"name"_s].toString(), u"张三"_s);
    EXPECT_EQ(first[u"num"_s].toInt(), 7);
    EXPECT_EQ(first[u"day"_s].toString(), u"2026-06-01"_s);
    EXPECT_DOUBLE_EQ(first[u"price"_s].toDouble(), 12.5);
    EXPECT_EQ(first[u"flag"_s].toBool(), true);
    EXPECT_EQ(first[u"memo"_s].toString(), kMemo);
    const QJsonObject empty = rows[1].toObject();
    EXPECT_EQ(empty[u"name"_s].toString(), kLongName);
    for (const char16_t* name : {u"num", u"day", u"price", u"verylongfi"})
        EXPECT_TRUE(empty[QString::fromUtf16(name)].isNull()) << QString::fromUtf16(name).toStdString();
    EXPECT_EQ(empty[u"flag"_s].toBool(true), false);

    // The empty date and number are blanks in the file, not "00000000" or asterisks.
    DBFHandle h = DBFOpen(QFile::encodeName(path(u"books.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
    const QByteArray table = readAll(path(u"books.dbf"_s));
    const int headerLength = quint8(table.at(8)) | (quint8(table.at(9)) << 8);
    const int recordLength = quint8(table.at(10)) | (quint8(table.at(11)) << 8);
    const QByteArray second = table.mid(headerLength + recordLength, recordLength);
    EXPECT_FALSE(second.contains("00000000"));
    EXPECT_FALSE(second.contains('*'));
    EXPECT_TRUE(DBFIsAttributeNULL(h, 1, DBFGetFieldIndex(h, "Num")));
    EXPECT_TRUE(DBFIsAttributeNULL(h, 1, DBFGetFieldIndex(h, "Price")));
    EXPECT_STREQ(DBFReadStringAttribute(h, 1, DBFGetFieldIndex(h, "Day")), "");
    DBFClose(h);
    TVxMemTable back;
    ASSERT_TRUE(LoadTableToMemTable(path(u"books.dbf"_s), &back));
    back.Next();
    EXPECT_TRUE(back.FieldByName(u"Num"_s)->IsNull());
    EXPECT_TRUE(back.FieldByName(u"Day"_s)->IsNull());
    EXPECT_TRUE(back.FieldByName(u"Price"_s)->IsNull());
}

// A number wider than its column cannot be held: it is left blank and counted, for the dialog
// to name, as the Excel export names its cut cells; the other cells are whole.
TEST_F(DatasetExport, DbaseCountsTheNumbersItsColumnsCannotHold)
{
    TVxMemTable sums;
    sums.FieldDefs().Add(u"Code"_s, ftString, 8);
    sums.FieldDefs().Add(u"Amount"_s, ftFloat, 0);
    sums.Open();
    sums.AppendRecord({u"A"_s, 12.5});
    sums.AppendRecord({u"B"_s, 1e15});
    TVXDataSetToDBF dbf;
    dbf.DataSet = &sums;
    dbf.SaveToFile(path(u"sums.dbf"_s));
    EXPECT_EQ(dbf.CutCells(), 1);
    QString error;
    const QJsonArray rows = readWithPythonDbf(path(u"sums.dbf"_s), &error);
    ASSERT_EQ(rows.size(), 2) << error.toStdString();
    EXPECT_DOUBLE_EQ(rows[0][u"amount"_s].toDouble(), 12.5);
    EXPECT_EQ(rows[1][u"code"_s].toString(), u"B"_s);
    EXPECT_TRUE(rows[1][u"amount"_s].isNull());
    dbf.DataSet = &t;
    dbf.SaveToFile(path(u"books.dbf"_s));
    EXPECT_EQ(dbf.CutCells(), 0);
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
    EXPECT_TRUE(page.contains(u"<td nowrap  >是 </td>"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<td nowrap  >否 </td>"_s)) << page.toStdString();
    EXPECT_FALSE(page.contains(u"True"_s) || page.contains(u"False"_s));

    t.FieldByName(u"Flag"_s)->OnGetText = [](TField* f, QString& shown, bool) { shown = f->AsBoolean() ? u"限制"_s : u"不限制"_s; };
    text.SaveToFile(flags, path(u"flags.txt"_s));
    EXPECT_EQ(fromGb(readAll(path(u"flags.txt"_s))),
              u"\"张三\"\t\"限制\"\r\n\"长书名长书名长书名\"\t\"不限制\"\r\n"_s);
    html.SaveToFile(flags, path(u"flags.htm"_s));
    EXPECT_TRUE(fromGb(readAll(path(u"flags.htm"_s))).contains(u"<td nowrap  >不限制 </td>"_s));
}

TEST_F(DatasetExport, WhatCannotBeExportedSaysWhyAndLeavesNoFile)
{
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
    EXPECT_EQ(message([&] { text.SaveToFile({&closed, {}}, path(u"x.txt"_s)); }), u"数据集未打开，不能导出！"_s);

    // A folder that is a file: nothing can be written below it.
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = path(u"blocker/out.txt"_s);
    t.Next();
    EXPECT_EQ(message([&] { text.SaveToFile(shown, bad); }), u"生成文件:"_s + bad + u"出错！\n文件夹不存在"_s);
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
    EXPECT_EQ(message([&] { text.SaveToFile({&closed, {}}, path(u"kept.txt"_s)); }), u"数据集未打开，不能导出！"_s);
    EXPECT_EQ(readAll(path(u"kept.txt"_s)), QByteArray("old"));
}

// Workbooks read from packages built part by part: shared and inline strings, numbers,
// Booleans and dates told by their number format; and damaged files, which give an error
// text and never a crash. Then a sheet into a memory table, from workbooks written by
// libxlsxwriter and by Perl's Spreadsheet::WriteExcel.

#include "ScriptedSeam.h"
#include "uSheetReader.h"
#include "uXlsReader.h"
#include "uVxMemTable.h"
#include "ZoneScope.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
using TParts = QList<QPair<QString, QByteArray>>;

// Writes each part under its name into a new zip file, deflated at level 9 with zip64 entries
// allowed, in the order given. Returns false if the file or a part cannot be opened, or if the
// archive cannot be closed.
bool writeZip(const QString& path, const TParts& parts)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    for (const auto& [name, data] : parts) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(z, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1)
            != ZIP_OK)
            return false;
        zipWriteInFileInZip(z, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(z);
    }
    return zipClose(z, nullptr) == ZIP_OK;
}

// One sheet named 第一页, whose r:id rId1 leads through the relationships part to the sheet's part.
const QByteArray Workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="第一页" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The target is relative to the xl folder and names data.xml, so the reader has to follow the
// relationship to find the sheet.
const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="worksheet" Target="worksheets/data.xml"/></Relationships>)";
// A cell's s attribute indexes cellXfs. s=1 is built-in format 14 and s=4 is built-in 22. s=2 is
// custom format 164, whose date letters lie outside its quotes. s=3 is custom format 165, whose
// only letters lie inside brackets or quotes.
const QByteArray Styles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
<numFmt numFmtId="165" formatCode="[Red]0.00;&quot;day&quot;"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/></cellXfs>
</styleSheet>)";
// Index 0 is plain text. Index 1 is two rich runs whose texts join, with the kept leading space,
// into 粗 细. The rPh phonetic run's text must be left out.
const QByteArray Strings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>图书</t></si>
<si><r><t>粗</t></r><r><t xml:space="preserve"> 细</t></r><rPh><t>CU</t></rPh></si>
</sst>)";

// Wraps the rows in a worksheet that gives columns B and C a width and merges A5:C5, below the
// last data row.
QByteArray sheetXml(const QByteArray& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<cols><col min="2" max="3" width="20.5"/></cols><sheetData>)"
           + rows + R"(</sheetData><mergeCells><mergeCell ref="A5:C5"/></mergeCells></worksheet>)";
}

// Row 4 has neither row nor cell references, so its cells take columns 1 to 3 of the row after row
// 3. Its str formula cell gives only its cached 14, and its error cell gives the error's text.
const QByteArray GoodRows = R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>行内</t></is></c></row>
<row r="2"><c r="A2"><v>3.25</v></c><c r="B2"><v>1E+20</v></c><c r="C2" t="b"><v>1</v></c><c r="D2" t="b"><v>0</v></c></row>
<row r="3"><c r="A3" s="1"><v>45351</v></c><c r="B3" s="2"><v>45351</v></c><c r="C3" s="3"><v>45351</v></c><c r="D3" s="4"><v>45351.5</v></c></row>
<row><c><v>7</v></c><c t="str"><f>A4*2</f><v>14</v></c><c t="e"><v>#DIV/0!</v></c></row>
)";
} // namespace

TEST(SheetReader, ReadsTheKindsOfCells)
{
    QTemporaryDir dir;
    // The reader is given a .bin name, so it is the content, not the extension, that makes this
    // file a workbook.
    const QString path = dir.filePath(u"book.bin"_s);
    // No content-types part is written. The reader works from the workbook, its relationships, the
    // styles, the strings and the sheet alone.
    ASSERT_TRUE(writeZip(path, {{u"xl/workbook.xml"_s, Workbook},
                                {u"xl/_rels/workbook.xml.rels"_s, Rels},
                                {u"xl/styles.xml"_s, Styles},
                                {u"xl/sharedStrings.xml"_s, Strings},
                                {u"xl/worksheets/data.xml"_s, sheetXml(GoodRows)}}));
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.name, u"第一页"_s);
    // The merge on row 5 adds no rows: the last row holding a cell is 4, and the last column is D.
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.columns, 4);
    // Row 3 reads the same serial 45351 through each style. Built-in 14 and the quoted 年月日 format
    // give a date. Format 165 gives a number. Built-in 22, with the .5, gives a date at 12:00.
    // B2's exponent comes back in lower case.
    const struct {
        int row, column;
        TSheetCellKind kind;
        QString text;
    } cases[] = {
        {1, 1, TSheetCellKind::Text, u"图书"_s},
        {1, 2, TSheetCellKind::Text, u"粗 细"_s},
        {1, 3, TSheetCellKind::Text, u"行内"_s},
        {2, 1, TSheetCellKind::Number, u"3.25"_s},
        {2, 2, TSheetCellKind::Number, u"1e+20"_s},
        {2, 3, TSheetCellKind::Boolean, u"TRUE"_s},
        {2, 4, TSheetCellKind::Boolean, u"FALSE"_s},
        {3, 1, TSheetCellKind::Date, u"2024-02-29"_s},
        {3, 2, TSheetCellKind::Date, u"2024-02-29"_s},
        {3, 3, TSheetCellKind::Number, u"45351"_s},   // colour and quoted text make no date
        {3, 4, TSheetCellKind::DateTime, u"2024-02-29 12:00:00"_s},
        {4, 1, TSheetCellKind::Number, u"7"_s},
        {4, 2, TSheetCellKind::Text, u"14"_s},
        {4, 3, TSheetCellKind::Error, u"#DIV/0!"_s},
        {4, 4, TSheetCellKind::Empty, QString()},
    };
    for (const auto& c : cases) {
        const TSheetCell& cell = s.Cell(c.row, c.column);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << c.row << "," << c.column;
        EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
    }
    // The date cell's value is a QDate rather than the serial. The custom format comes back with
    // &quot; turned into plain quotes.
    EXPECT_EQ(s.Cell(3, 1).value.toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(s.Cell(3, 2).numberFormat, u"yyyy\"年\"m\"月\"d\"日\""_s);
    EXPECT_EQ(s.Cell(2, 3).value, QVariant(true));
    EXPECT_EQ(s.merges, QList<TSheetRange>({TSheetRange{5, 1, 5, 3}}));
    // The range min=2 max=3 gives the width to columns 2 and 3 each; column 3 is the one checked.
    EXPECT_DOUBLE_EQ(s.columnWidths.value(3), 20.5);
}

// Dates and times are read as the sheet holds them, whatever the machine's zone: 02:30 on the
// night New York's clocks go forward (a time that zone skips) stays 02:30, midnight stays midnight.
TEST(SheetReader, DatesAreReadAsWrittenInAnyTimeZone)
{
    const TZoneScope zone("America/New_York");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dates.xlsx"_s);
    // 46089 is 2026-03-08; 0.5 / 24 of a day past 2 o'clock is 02:30.
    const QByteArray rows = R"(<row r="1"><c r="A1" s="4"><v>46089.104166666664</v></c><c r="B1" s="1"><v>46089</v></c></row>)";
    // No shared-string part is written; a sheet holding only numbers needs none.
    ASSERT_TRUE(writeZip(path, {{u"xl/workbook.xml"_s, Workbook},
                                {u"xl/_rels/workbook.xml.rels"_s, Rels},
                                {u"xl/styles.xml"_s, Styles},
                                {u"xl/worksheets/data.xml"_s, sheetXml(rows)}}));
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.Cell(1, 1).text, u"2026-03-08 02:30:00"_s);
    // Date and time are checked separately, so a value moved by the zone's missing hour would show
    // up in the time.
    EXPECT_EQ(s.Cell(1, 1).value.toDateTime().date(), QDate(2026, 3, 8));
    EXPECT_EQ(s.Cell(1, 1).value.toDateTime().time(), QTime(2, 30));
    EXPECT_EQ(s.Cell(1, 2).text, u"2026-03-08"_s);
    EXPECT_EQ(s.Cell(1, 2).value.toDate(), QDate(2026, 3, 8));
}

TEST(SheetReader, DamagedFilesGiveAnError)
{
    QTemporaryDir dir;
    // The good package has no styles part, so its cells take the general format. Each damaged
    // package below changes or drops one of its parts.
    const TParts good = {{u"xl/workbook.xml"_s, Workbook},
                         {u"xl/_rels/workbook.xml.rels"_s, Rels},
                         {u"xl/sharedStrings.xml"_s, Strings},
                         {u"xl/worksheets/data.xml"_s, sheetXml(GoodRows)}};
    // Replaces the bytes of every part with that name, or adds the part when the package has none
    // of that name.
    auto with = [&](const QString& name, const QByteArray& data) {
        TParts parts = good;
        bool replaced = false;
        for (auto& p : parts)
            if (p.first == name) {
                p.second = data;
                replaced = true;
            }
        if (!replaced)
            parts.append({name, data});
        return parts;
    };
    // Drops every part with that name.
    auto without = [&](const QString& name) {
        TParts parts = good;
        parts.removeIf([&](const auto& p) { return p.first == name; });
        return parts;
    };
    // Shared string 9 is asked for when only 2 exist. Row 1048577 is one past the last row, and
    // ZZZZ is past column XFD. 64 MiB of spaces deflate into a very small part. Each refusal must
    // also leave the book without sheets.
    const struct {
        const char* what;
        TParts parts;
    } packages[] = {
        {"no workbook part", without(u"xl/workbook.xml"_s)},
        {"no sheet part", without(u"xl/worksheets/data.xml"_s)},
        {"broken XML", with(u"xl/worksheets/data.xml"_s, sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"))},
        {"shared string out of range", with(u"xl/worksheets/data.xml"_s, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row>"))},
        {"row beyond the sheet", with(u"xl/worksheets/data.xml"_s, sheetXml("<row r=\"1048577\"><c><v>1</v></c></row>"))},
        {"bad cell reference", with(u"xl/worksheets/data.xml"_s, sheetXml("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"))},
        {"packed too tightly", with(u"xl/sharedStrings.xml"_s, QByteArray(64 * 1024 * 1024, ' '))},
    };
    for (const auto& p : packages) {
        const QString path = dir.filePath(QString::fromLatin1(p.what) + u".xlsx"_s);
        ASSERT_TRUE(writeZip(path, p.parts)) << p.what;
        TWorkbookData book;
        QString error;
        EXPECT_FALSE(ReadWorkbook(path, &book, &error)) << p.what;
        EXPECT_FALSE(error.isEmpty()) << p.what;
        EXPECT_TRUE(book.sheets.isEmpty()) << p.what;
    }

    // Files that are no package at all, or a cut one.
    const QString whole = dir.filePath(u"whole.xlsx"_s);
    // The good package is written once, to get bytes that can be cut and flipped.
    ASSERT_TRUE(writeZip(whole, good));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each file is named .xls: an empty file, a text file, the first half of a good package, and a
    // compound-file signature padded with zeros to 512 bytes. All must fail with a reason.
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"empty", {}},
        {"text", "编号,书名\n1,书\n"},
        {"cut package", bytes.left(bytes.size() / 2)},
        {"compound file header only", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')},
    };
    for (const auto& c : files) {
        const QString path = dir.filePath(QString::fromLatin1(c.what) + u".xls"_s);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        TWorkbookData book;
        QString error;
        EXPECT_FALSE(ReadWorkbook(path, &book, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // A bit flipped anywhere: read or refused with a reason, never a crash.
    const QString flipped = dir.filePath(u"flipped.xlsx"_s);
    // Every fifth byte, starting from 0, has its 0x10 bit flipped in a fresh copy, so each file
    // differs from the good package in one byte only.
    for (qsizetype i = 0; i < bytes.size(); i += 5) {
        QByteArray b = bytes;
        b[i] = char(b[i] ^ 0x10);
        QFile out(flipped);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(b);
        out.close();
        TWorkbookData book;
        QString error;
        if (!ReadWorkbook(flipped, &book, &error)) {
            EXPECT_FALSE(error.isEmpty()) << i;
        }
    }
    TWorkbookData book;
    QString error;
    // A path with no file behind it is also refused with a reason.
    EXPECT_FALSE(ReadWorkbook(dir.filePath(u"absent.xlsx"_s), &book, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// ---------------------------------------------------------------------------------------------
// .xls workbooks built record by record, in compound files built sector by sector.

QByteArray u16(quint16 v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 2);
}
QByteArray u32(quint32 v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}
QByteArray f64(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 8);
}
// The string's UTF-16 code units as raw bytes, two per character, with no length and no
// terminator.
QByteArray utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
QByteArray gbk(const QString& s)
{
    // GB18030 includes GBK, so the Chinese characters used here get their GBK bytes.
    QStringEncoder e("GB18030");
    return e.encode(s);
}
// A BIFF8 string of two-byte characters, its length in one byte or in two.
QByteArray shortString(const QString& s)
{
    // A length byte counting characters, then flag byte 1 marking two-byte characters, then the
    // characters. For 书目 that is 2, 1 and four bytes.
    return QByteArray(1, char(s.size())) + QByteArray(1, 1) + utf16(s);
}
QByteArray longString(const QString& s)
{
    // The same layout, but with a two-byte character count, as shared strings and LABEL records
    // use.
    return u16(quint16(s.size())) + QByteArray(1, 1) + utf16(s);
}
QByteArray record(quint16 type, const QByteArray& data)
{
    // A BIFF record: a two-byte type, a two-byte data length, then the data. That is 4 bytes more
    // than the data, and the offsets counted below rely on it.
    return u16(type) + u16(quint16(data.size())) + data;
}
QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    // Version 0x0600 is BIFF8 and 0x0500 is the Excel 5.0/95 form. Kind 0x0005 opens the globals,
    // 0x0010 a worksheet and 0x0020 a chart, as used below. The data is 16 bytes, so a BOF takes
    // 20 in all.
    return record(0x0809, u16(version) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
}
QByteArray eof()
{
    return record(0x000A, {});
}
QByteArray xf(quint16 format)
{
    // An XF record of 20 data bytes whose second field is the number-format index. Cells refer to
    // XF records by their order, so the second XF written is style index 1.
    return record(0x00E0, u16(0) + u16(format) + u16(0x0001) + QByteArray(14, '\0'));
}
// The row, column and format index that every cell record begins with.
QByteArray at(quint16 row, quint16 column, quint16 xfIndex = 0)
{
    return u16(row) + u16(column) + u16(xfIndex);
}
// A NUMBER record: the cell's position and style, then the value as an eight-byte double.
QByteArray number(quint16 row, quint16 column, double v, quint16 xfIndex = 0)
{
    return record(0x0203, at(row, column, xfIndex) + f64(v));
}
QByteArray labelSst(quint16 row, quint16 column, quint32 index)
{
    // A cell holding the index of a string in the shared-string table, always with style 0.
    return record(0x00FD, at(row, column) + u32(index));
}

struct TXlsSheet {
    QByteArray name;       // as the sheet record stores it
    QByteArray records;    // between the sheet's BOF and EOF
    quint8 type = 0;       // 0 worksheet, 2 chart (no records of its own here)
};

// The workbook stream: the globals' BOF, the records given, a sheet record for each sheet, the
// records after them (the shared strings), EOF; then each worksheet between its BOF and EOF.
QByteArray workbookStream(const QByteArray& globals, const QList<TXlsSheet>& sheets, const QByteArray& afterSheets = {},
                          quint16 version = 0x0600)
{
    // A sheet record's first four data bytes hold the stream offset of that sheet's BOF. That
    // offset is known only after the globals are all written, so the place of the field (the
    // current end plus the 4-byte record header) is remembered and filled in below.
    QByteArray out = bof(0x0005, version) + globals;
    QList<qsizetype> offsets;
    for (const TXlsSheet& s : sheets) {
        offsets << out.size() + 4;
        out += record(0x0085, u32(0) + QByteArray(1, 0) + QByteArray(1, char(s.type)) + s.name);
    }
    out += afterSheets + eof();
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // A sheet whose type is not 0 gets no BOF, EOF or records, and its offset field stays 0.
        if (sheets[i].type != 0)
            continue;
        // The current size is where this sheet's BOF will start.
        out.replace(offsets[i], 4, u32(quint32(out.size())));
        out += bof(0x0010, version) + sheets[i].records + eof();
    }
    return out;
}

// End closes a sector chain, Free marks an unused entry, and FatSector marks a sector that holds
// the allocation table itself.
constexpr quint32 Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD;

// One 128-byte directory entry. The name is in UTF-16 with its terminator, padded to 64 bytes,
// followed by its byte count. Then come the type (5 root, 2 stream as used here), colour 1, left
// and right siblings Free, and the child. The start sector is at offset 116 and the size at offset
// 120.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e = utf16(name) + QByteArray(2, '\0');
    const quint16 nameBytes = quint16(e.size());
    e.append(QByteArray(64 - e.size(), '\0'));
    return e + u16(nameBytes) + QByteArray(1, char(type)) + QByteArray(1, 1) + u32(Free) + u32(Free) + u32(child)
           + QByteArray(16 + 4 + 16, '\0') + u32(start) + u32(size) + u32(0);
}

QByteArray padded(QByteArray b, qsizetype unit)
{
    // Pads to the next multiple of unit. An exact multiple is left as it is, since (unit - size %
    // unit) % unit is then 0. For example, 130 bytes in units of 64 gain 62.
    b.append(QByteArray((unit - b.size() % unit) % unit, '\0'));
    return b;
}

// A compound file of version 3 holding the stream under the name given. Sector 0 holds the
// allocation table, sector 1 the directory; a stream of 4096 bytes or more follows from sector
// 2, a shorter one lives in the mini stream: its allocation table in sector 2, the mini stream
// from sector 3.
QByteArray compoundFile(const QByteArray& stream, const QString& name = u"Workbook"_s)
{
    // Streams under 4096 bytes, the cutoff the header states, go into the mini stream.
    const bool mini = stream.size() < 4096;
    // The 512-byte header sets sectors of 2^9 bytes and mini sectors of 2^6. It declares one
    // allocation sector and the directory in sector 1, plus the mini table in sector 2 when
    // needed. There are no DIFAT sectors: the first of 109 slots names sector 0 and the other 108
    // are Free. The damaged cases patch 0x2C (allocation sector count), 0x3C (first mini-table
    // sector), 0x44 (first DIFAT sector) and 0x4C (first DIFAT slot).
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') + u16(0x003E) + u16(3)
                        + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0') + u32(0) + u32(1) + u32(1) + u32(0) + u32(4096)
                        + u32(mini ? 2 : End) + u32(mini ? 1 : 0) + u32(End) + u32(0) + u32(0);
    for (int i = 1; i < 109; ++i)
        header += u32(Free);
    // The entries for sector 0, the table itself, and sector 1, the one-sector directory.
    QByteArray fat = u32(FatSector) + u32(End);
    QByteArray directory, body;
    if (mini) {
        // A stream under 4096 bytes needs at most 64 mini sectors of 64 bytes, which is 256 bytes
        // of mini table, so the table fits in its one sector.
        const QByteArray miniStream = padded(stream, 64);
        const quint32 miniSectors = quint32(miniStream.size() / 64);
        QByteArray miniFat;
        for (quint32 i = 0; i < miniSectors; ++i)
            miniFat += u32(i + 1 < miniSectors ? i + 1 : End);
        const QByteArray container = padded(miniStream, 512);
        const quint32 sectors = quint32(container.size() / 512);
        // Sector 2 holds the mini table and ends its own chain. The mini stream's container starts
        // at sector 3, so each of its sectors points to the next from 4 on.
        fat += u32(End);
        for (quint32 i = 0; i < sectors; ++i)
            fat += u32(i + 1 < sectors ? 4 + i : End);
        // The root entry owns the mini stream: it starts at sector 3, and its size is the padded
        // mini stream. The workbook stream starts at mini sector 0.
        directory = directoryEntry(u"Root Entry"_s, 5, 1, 3, quint32(miniStream.size()))
                    + directoryEntry(name, 2, Free, 0, quint32(stream.size()));
        while (miniFat.size() < 512)
            miniFat += u32(Free);
        body = miniFat + container;
    } else {
        const QByteArray sectorsBytes = padded(stream, 512);
        const quint32 sectors = quint32(sectorsBytes.size() / 512);
        for (quint32 i = 0; i < sectors; ++i)
            fat += u32(i + 1 < sectors ? 3 + i : End);
        // Without a mini stream the root has no start and a size of 0. The workbook stream runs
        // from sector 2, chained 2 → 3 → … → End.
        directory = directoryEntry(u"Root Entry"_s, 5, 1, End, 0) + directoryEntry(name, 2, Free, 2, quint32(stream.size()));
        body = sectorsBytes;
    }
    // The table is the one sector of 128 entries the header declares. In the big layout two
    // entries go to the table and the directory, leaving 126 sectors, 64512 bytes, for a stream.
    while (fat.size() < 512)
        fat += u32(Free);
    return header + fat + padded(directory, 512) + body;
}

// Where the compound files above keep their parts.
constexpr qsizetype FatAt = 512, DirectoryAt = 1024, StreamEntryAt = 1024 + 128, BigStreamAt = 1536, MiniFatAt = 1536;

// A BIFF8 workbook as small as Excel reads: one sheet with a shared string, an integer, a
// number and a date.
class TXlsBuilder {
public:
    QByteArray build()
    {
        // The code-page record, then style 0 with the general format and style 1 with built-in
        // format 14 for the date cell.
        const QByteArray globals = record(0x0042, u16(1200)) + xf(0) + xf(14);
        // The SST record starts with the total and unique string counts, both 2. =1+1 is stored as
        // a string and must come back as text.
        const QByteArray sst = record(0x00FC, u32(2) + u32(2) + longString(u"红楼梦"_s) + longString(u"=1+1"_s));
        // The dimensions record comes first: rows 0 up to 2 and columns 0 up to 3, each end
        // exclusive. The RK value (42 << 2) | 2 = 170 holds the integer 42.
        const QByteArray sheet = record(0x0200, u32(0) + u32(2) + u16(0) + u16(3) + u16(0)) + labelSst(0, 0, 0)
                                 + labelSst(0, 1, 1) + record(0x027E, at(1, 0) + u32((42u << 2) | 2u)) + number(1, 1, 3.25)
                                 + number(1, 2, 46174, 1);   // 2026-06-01
        QByteArray stream = workbookStream(globals, {{shortString(u"书目"_s), sheet}}, sst);
        // Streams under 4096 bytes would go to the mini stream; this one stays in big sectors.
        stream.append(QByteArray(std::max<qsizetype>(0, 4096 - stream.size()), '\0'));
        return compoundFile(stream);
    }
};

// Returns the path written, or an empty string if the file cannot be opened or fully written.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QString damagedXls()
{
    // A sample file, reached through the source folder compiled into the test, so it is found
    // wherever the tests run.
    return QStringLiteral(ZERDO_SOURCE_DIR "/src/formats/fuzz/corpus/xls/damaged.xls");
}
} // namespace

TEST(SheetReader, ReadsAnXlsWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.xls"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // TXlsBuilder pads its stream to 4096 bytes, so this test reads the stream from ordinary
    // sectors.
    f.write(TXlsBuilder().build());
    f.close();
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.name, u"书目"_s);
    const struct {
        int row, column;
        TSheetCellKind kind;
        QString text;
    } cases[] = {
        {1, 1, TSheetCellKind::Text, u"红楼梦"_s},
        {1, 2, TSheetCellKind::Text, u"=1+1"_s},
        {2, 1, TSheetCellKind::Number, u"42"_s},
        {2, 2, TSheetCellKind::Number, u"3.25"_s},
        {2, 3, TSheetCellKind::Date, u"2026-06-01"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(s.Cell(c.row, c.column).kind), int(c.kind)) << c.row << "," << c.column;
        EXPECT_EQ(s.Text(c.row, c.column), c.text) << c.row << "," << c.column;
    }
}

namespace {
QByteArray formula(quint16 row, quint16 column, const QByteArray& result, quint16 xfIndex = 0)
{
    // A FORMULA record: position and style, the eight-byte last result, then option flags, a
    // reserved field, and an expression of length 0.
    return record(0x0006, at(row, column, xfIndex) + result + u16(0) + u32(0) + u16(0));
}
// The last result of a formula that is no number: its kind, then its value in the third byte.
QByteArray special(quint8 kind, quint8 value = 0)
{
    // When a result's last two bytes are 0xFFFF it is no double, and its first byte gives the
    // kind. As the cases below read them: 0 text, 1 Boolean, 2 error, 3 empty text.
    return QByteArray(1, char(kind)) + QByteArray(1, 0) + QByteArray(1, char(value)) + QByteArray(3, 0) + u16(0xFFFF);
}
quint32 rkInteger(qint32 v, bool hundredths = false)
{
    // An RK integer is shifted left two bits, with bit 1 marking an integer and bit 0 marking
    // division by 100. rkInteger(42) is 170 and reads 42; rkInteger(1234, true) is 4936 | 3 = 4939
    // and reads 12.34.
    return (quint32(v) << 2) | 2u | (hundredths ? 1u : 0u);
}

struct TCellCase {
    int row, column;
    TSheetCellKind kind;
    QString text;
};

// Checks each listed cell's kind and text, naming the sheet and the cell on failure.
void expectCells(const TSheetData& s, const QList<TCellCase>& cases)
{
    for (const TCellCase& c : cases) {
        EXPECT_EQ(int(s.Cell(c.row, c.column).kind), int(c.kind)) << s.name.toStdString() << " " << c.row << "," << c.column;
        EXPECT_EQ(s.Text(c.row, c.column), c.text) << s.name.toStdString() << " " << c.row << "," << c.column;
    }
}
} // namespace

// Every kind of cell record of an Excel 97-2003 workbook small enough for the mini stream: the
// shared strings cut by CONTINUE records (also inside a string, where the rest of its characters
// changes from one byte to two, and where the cut falls right before them), formatting runs and
// extended data skipped, numbers in every RK form, formulas' last results, dates told by built-in
// and written formats, a chart inside a sheet, and the sheet the workbook opens on.
TEST(SheetReader, ReadsEveryKindOfXlsCell)
{
    // The globals hold the code page, then a window record whose sixth field, the active tab, is
    // 1. Three formats are written: 164 a time, 165 a date and time with quoted 年月日, and 166 a
    // number with quoted text, stored in one-byte characters. Then seven XF records: style 1 is
    // format 14, style 2 is format 22, styles 3 to 5 are the written formats, and style 6 is
    // built-in 20.
    const QByteArray globals =
        record(0x0042, u16(1200)) + record(0x003D, u16(0) + u16(0) + u16(0) + u16(0) + u16(0) + u16(1) + u16(0) + u16(1) + u16(600))
        + record(0x041E, u16(164) + longString(u"hh:mm:ss"_s))
        + record(0x041E, u16(165) + longString(u"yyyy\"年\"m\"月\"d\"日\" hh:mm"_s))
        + record(0x041E, u16(166) + u16(9) + QByteArray(1, 0) + QByteArray("0.00\"day\""))
        + xf(0) + xf(14) + xf(22) + xf(164) + xf(165) + xf(166) + xf(20);
    // Six strings in one SST and three CONTINUE records. abc is three of five one-byte characters;
    // the next CONTINUE starts with flag 1, so 中文 follows in two bytes. 粗体 has the rich flag and
    // two 4-byte runs. ext has the extended flag and 6 bytes of data, 2 here and 4 opening the
    // next record with no flag byte. ok's header ends a record, and the next starts with flag 0.
    const QByteArray sst =
        record(0x00FC, u32(6) + u32(6) + longString(u"红楼梦"_s) + u16(5) + QByteArray(1, 0) + QByteArray("abc"))
        + record(0x003C, QByteArray(1, 1) + utf16(u"中文"_s)                                   // the rest in two bytes
                             + u16(2) + QByteArray(1, 0x09) + u16(2) + utf16(u"粗体"_s) + QByteArray(8, 'r')   // two runs
                             + u16(3) + QByteArray(1, 0x04) + u32(6) + QByteArray("ext") + QByteArray(2, 'e'))
        + record(0x003C, QByteArray(4, 'e') + u16(5) + QByteArray(1, 0) + QByteArray("after") + u16(2) + QByteArray(1, 1))
        + record(0x003C, QByteArray(1, 0) + QByteArray("ok"));
    // Row 1 holds the six shared strings in columns A to F.
    QByteArray first;
    for (quint32 i = 0; i < 6; ++i)
        first += labelSst(0, quint16(i), i);
    // Row 2: a LABEL with its own string, a NUMBER, and RKs for 42, 12.34, 1.5 (a double's upper
    // 32 bits, no integer bit) and -7. Row 3 is one MULRK over A to C, the last cell style 1. Row
    // 4 holds BOOLERR cells; flag 1 marks an error code. Row 5 holds formula results, the text one
    // taken from the STRING after an unrelated record and cut from two-byte to one. Row 6 holds a
    // serial or time under each style.
    first += record(0x0204, at(1, 0) + longString(u"标签"_s)) + number(1, 1, 3.25)
             + record(0x027E, at(1, 2) + u32(rkInteger(42))) + record(0x027E, at(1, 3) + u32(rkInteger(1234, true)))
             + record(0x027E, at(1, 4) + u32(0x3FF80000)) + record(0x027E, at(1, 5) + u32(rkInteger(-7)))
             + record(0x00BD, u16(2) + u16(0) + u16(0) + u32(rkInteger(7)) + u16(0) + u32(rkInteger(8)) + u16(1)
                                  + u32(rkInteger(46174)) + u16(2))
             + record(0x0205, at(3, 0) + QByteArray(1, 1) + QByteArray(1, 0)) + record(0x0205, at(3, 1) + QByteArray(2, 0))
             + record(0x0205, at(3, 2) + QByteArray(1, 0x07) + QByteArray(1, 1))
             + formula(4, 0, f64(14)) + formula(4, 1, special(0)) + record(0x04BC, QByteArray(8, 's'))
             + record(0x0207, u16(3) + QByteArray(1, 1) + utf16(u"公"_s)) + record(0x003C, QByteArray(1, 0) + QByteArray("ab"))
             + formula(4, 2, special(1, 1)) + formula(4, 3, special(2, 0x2A)) + formula(4, 4, special(3))
             + number(5, 0, 46174, 1) + number(5, 1, 46174.5, 1) + number(5, 2, 46174.5, 2) + number(5, 3, 46174, 2)
             + number(5, 4, 0.75, 3) + number(5, 5, 46174.25, 4) + number(5, 6, 12.5, 5) + number(5, 7, 0.5, 6)
             + number(5, 8, -1, 1)
             + bof(0x0020) + number(9, 0, 99) + eof();   // a chart inside the sheet
    // The second sheet reuses shared string 0.
    const QByteArray second = labelSst(0, 0, 0) + number(0, 1, 2);
    const QByteArray stream = workbookStream(
        globals, {{shortString(u"书目"_s), first}, {shortString(u"第二页"_s), second}, {shortString(u"图表"_s), {}, 2}}, sst);
    ASSERT_LT(stream.size(), 4096);   // in the mini stream

    QTemporaryDir dir;
    const QString path = writeFile(dir, u"kinds.xls"_s, compoundFile(stream));
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 3);
    // The window record named tab 1, the second sheet.
    EXPECT_EQ(book.activeSheet, 1);
    EXPECT_EQ(book.sheets[0].name, u"书目"_s);
    EXPECT_EQ(book.sheets[1].name, u"第二页"_s);
    EXPECT_EQ(book.sheets[2].name, u"图表"_s);
    EXPECT_TRUE(book.sheets[2].cells.empty());
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.rows, 6);   // nothing from the chart's row 10
    EXPECT_EQ(s.columns, 9);
    using K = TSheetCellKind;
    expectCells(s, {{1, 1, K::Text, u"红楼梦"_s},
                    {1, 2, K::Text, u"abc中文"_s},
                    {1, 3, K::Text, u"粗体"_s},
                    {1, 4, K::Text, u"ext"_s},
                    {1, 5, K::Text, u"after"_s},
                    {1, 6, K::Text, u"ok"_s},
                    {2, 1, K::Text, u"标签"_s},
                    {2, 2, K::Number, u"3.25"_s},
                    {2, 3, K::Number, u"42"_s},
                    {2, 4, K::Number, u"12.34"_s},
                    {2, 5, K::Number, u"1.5"_s},
                    {2, 6, K::Number, u"-7"_s},
                    {3, 1, K::Number, u"7"_s},
                    {3, 2, K::Number, u"8"_s},
                    {3, 3, K::Date, u"2026-06-01"_s},
                    {4, 1, K::Boolean, u"TRUE"_s},
                    {4, 2, K::Boolean, u"FALSE"_s},
                    {4, 3, K::Error, u"#DIV/0!"_s},
                    {5, 1, K::Number, u"14"_s},
                    {5, 2, K::Text, u"公ab"_s},
                    {5, 3, K::Boolean, u"TRUE"_s},
                    {5, 4, K::Error, u"#N/A"_s},
                    {5, 5, K::Text, QString()},
                    {6, 1, K::Date, u"2026-06-01"_s},
                    {6, 2, K::Date, u"2026-06-01"_s},   // a date format shows the day only
                    {6, 3, K::DateTime, u"2026-06-01 12:00:00"_s},
                    {6, 4, K::Date, u"2026-06-01"_s},   // midnight
                    {6, 5, K::Text, u"18:00:00"_s},     // a time alone
                    {6, 6, K::DateTime, u"2026-06-01 06:00:00"_s},
                    {6, 7, K::Number, u"12.5"_s},       // letters in quotes make no date
                    {6, 8, K::Text, u"12:00:00"_s},
                    {6, 9, K::Number, u"-1"_s},         // before the first day
                    {10, 1, K::Empty, QString()}});
    EXPECT_EQ(s.Cell(3, 3).value.toDate(), QDate(2026, 6, 1));
    EXPECT_EQ(s.Cell(6, 6).numberFormat, u"yyyy\"年\"m\"月\"d\"日\" hh:mm"_s);
    // The second sheet is found through the offset in its own sheet record, and its string
    // resolves against the same table.
    expectCells(book.sheets[1], {{1, 1, K::Text, u"红楼梦"_s}, {1, 2, K::Number, u"2"_s}});
}

// An Excel 5.0/95 workbook ("Book" stream, text in the code page it names, here GBK), with
// dates counted from 1904.
TEST(SheetReader, ReadsAnExcel95WorkbookInItsCodePage)
{
    // Excel 95 strings have no flag byte: a length of one or two bytes, then bytes in the code
    // page.
    const auto bytes8 = [](const QByteArray& b) { return QByteArray(1, char(b.size())) + b; };
    const auto bytes16 = [](const QByteArray& b) { return u16(quint16(b.size())) + b; };
    // The code-page record, then the record marking 1904 dates. Format 164 is given with a
    // one-byte length, so style 1 is yyyy-mm-dd.
    const QByteArray globals = record(0x0042, u16(936)) + record(0x0022, u16(1))
                               + record(0x041E, u16(164) + bytes8("yyyy-mm-dd")) + xf(0) + xf(164);
    // With 1904 dates, 44712 is 46174 minus the 1462 days between the two systems' first days,
    // hence 2026-06-01; 0 is 1904-01-01 itself. The formula's text comes from the STRING record.
    // The RSTRING record gives its text, and its one two-byte run is skipped.
    const QByteArray sheet = record(0x0204, at(0, 0) + bytes16(gbk(u"西游记"_s))) + number(1, 0, 44712, 1) + number(1, 1, 0, 1)
                             + formula(2, 0, special(0)) + record(0x0207, bytes16(gbk(u"公式"_s)))
                             + record(0x00D6, at(3, 0) + bytes16(gbk(u"富文本"_s)) + QByteArray(1, 1) + u16(0));
    QByteArray stream = workbookStream(globals, {{bytes8(gbk(u"书目"_s)), sheet}}, {}, 0x0500);
    // Padded to 4096 bytes, the stream goes into big sectors, under the name Book.
    stream.append(QByteArray(4096 - stream.size(), '\0'));
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"excel95.xls"_s, compoundFile(stream, u"Book"_s));
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].name, u"书目"_s);
    using K = TSheetCellKind;
    expectCells(book.sheets[0], {{1, 1, K::Text, u"西游记"_s},
                                 {2, 1, K::Date, u"2026-06-01"_s},
                                 {2, 2, K::Date, u"1904-01-01"_s},
                                 {3, 1, K::Text, u"公式"_s},
                                 {4, 1, K::Text, u"富文本"_s}});
}

// Workbooks from a real writer (Perl's Spreadsheet::WriteExcel): shared strings long and many
// enough to be cut across CONTINUE records, some inside a string; dates from 1904; the second
// sheet active.
TEST(SheetReader, ReadsStringsCutAcrossRecordsByPerl)
{
    // Only perl itself is looked for. If Spreadsheet::WriteExcel is missing, the script's exit
    // code fails the test.
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    ASSERT_FALSE(perl.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"strings.xls"_s);
    // Column A gets 600 strings of varied lengths in three scripts, enough to fill the
    // shared-string table past one record. Column B gets three very long strings: one-byte
    // characters, two-byte characters, and both in one string.
    const QString script = uR"(
use strict; use utf8; use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die;
$wb->set_1904();
my $ws = $wb->add_worksheet('Strings');
for my $i (0..599) {
  my $s = ($i % 3 == 0) ? ('图书馆' x (1 + $i % 40)) . $i : ($i % 3 == 1 ? ('abc' x (1 + $i % 60)) . $i : "混合mixed$i" . ('x' x ($i % 90)));
  $ws->write_string($i, 0, $s);
}
$ws->write_string(0, 1, 'a' x 5000);
$ws->write_string(1, 1, '长' x 5000);
$ws->write_string(2, 1, ('a' x 3000) . ('长' x 3000));
my $second = $wb->add_worksheet('日期');
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
$second->write_date_time(0, 0, '2026-03-04T', $date);
$second->write_date_time(1, 0, '1904-01-02T', $date);
$second->activate();
$wb->close();
)"_s;
    QProcess p;
    p.start(perl, {u"-e"_s, script, path});
    // Waits with no time limit; if the script fails, its error output is shown.
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.activeSheet, 1);
    const TSheetData& s = book.sheets[0];
    // The expected text of each row i is rebuilt with the script's own formula.
    for (int i = 0; i < 600; ++i) {
        const QString expected = i % 3 == 0   ? u"图书馆"_s.repeated(1 + i % 40) + QString::number(i)
                                 : i % 3 == 1 ? u"abc"_s.repeated(1 + i % 60) + QString::number(i)
                                              : u"混合mixed"_s + QString::number(i) + QString(i % 90, u'x');
        ASSERT_EQ(s.Text(i + 1, 1), expected) << i;
    }
    EXPECT_EQ(s.Text(1, 2), QString(5000, u'a'));
    EXPECT_EQ(s.Text(2, 2), QString(5000, u'长'));
    EXPECT_EQ(s.Text(3, 2), QString(3000, u'a') + QString(3000, u'长'));
    // The 1904 dates come back as the days the script wrote, 1904-01-02 being serial 1.
    EXPECT_EQ(book.sheets[1].Text(1, 1), u"2026-03-04"_s);
    EXPECT_EQ(book.sheets[1].Text(2, 1), u"1904-01-02"_s);
}

namespace {
QByteArray patched(QByteArray b, qsizetype at, const QByteArray& bytes)
{
    // Overwrites as many bytes as given, starting at the offset, and leaves the size as it was
    // when the offset lies inside the array.
    b.replace(at, bytes.size(), bytes);
    return b;
}
} // namespace

// Damaged .xls files are refused with the reason, never read outside their bytes: chains and
// directory trees that loop or leave the file, streams longer than what holds them, records and
// strings longer than their data, references to strings or sheets that are not there. The
// sample damaged.xls has a directory sector holding other data.
TEST(SheetReader, DamagedXlsFilesAreRefusedWithTheReason)
{
    // One small sheet: shared string 0 in A1 and the number 1 in A2. The whole files built from it
    // are read at the end, so each failure comes from its one change.
    const QByteArray sheet = labelSst(0, 0, 0) + number(1, 0, 1);
    const QByteArray sst = record(0x00FC, u32(1) + u32(1) + longString(u"书"_s));
    const QByteArray stream = workbookStream(xf(0), {{shortString(u"表"_s), sheet}}, sst);
    // Padded to 4096 bytes, eight sectors of 512, the stream lies in sectors 2 to 9 of big. The
    // short stream lies in mini.
    QByteArray bigStream = stream;
    bigStream.append(QByteArray(4096 - bigStream.size(), '\0'));
    const QByteArray big = compoundFile(bigStream);
    const QByteArray mini = compoundFile(stream);
    // Builds a mini-stream file with one sheet holding the records given. after follows the sheet
    // records (usually the shared strings), and globals follow the globals' BOF.
    const auto withSheet = [](const QByteArray& records, const QByteArray& after = {}, const QByteArray& globals = xf(0)) {
        return compoundFile(workbookStream(globals, {{shortString(u"表"_s), records}}, after));
    };
    // Where the sheet record keeps the offset of the sheet's records.
    const qsizetype sheetOffsetAt = bof(0x0005).size() + xf(0).size() + 4;
    ASSERT_EQ(stream.mid(sheetOffsetAt - 4, 2), u16(0x0085));
    // A file of 240 sectors whose DIFAT sector names itself as the next one.
    QByteArray difatLoop = patched(big, 0x2C, u32(240));
    difatLoop = patched(difatLoop, 0x44, u32(1));
    for (int i = 0; i < 109; ++i)
        difatLoop = patched(difatLoop, 0x4C + 4 * i, u32(0));
    // The file grows to the header plus 240 sectors. The last four bytes of sector 1, which a
    // DIFAT sector uses to name the next one, name sector 1 again.
    difatLoop.append(QByteArray(241 * 512 - difatLoop.size(), '\0'));
    difatLoop = patched(difatLoop, DirectoryAt + 508, u32(1));
    QFile sample(damagedXls());
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray damaged = sample.readAll();

    // The offsets follow compoundFile's layout. FatAt + 4 × n is sector n's entry in the stream
    // chain 2 → 3. StreamEntryAt + 120 is the stream's size and StreamEntryAt + 68 its left
    // sibling (set to itself). DirectoryAt + 66, + 76 and + 120 are the root's type, child and
    // mini-stream size. MiniFatAt + 4 is mini sector 1's entry, and BigStreamAt + 2 is the length
    // of the first record.
    const struct {
        const char* what;
        QByteArray file;
        QString reason;
    } cases[] = {
        {"the sample", damaged, u"文件已损坏: 复合文档的目录"_s},
        {"cut short", big.left(big.size() - 700), u"文件已损坏: 工作簿流的扇区链"_s},
        {"header only", big.left(512), u"文件已损坏: 复合文档的扇区分配表"_s},
        {"wrong byte order", patched(big, 0x1C, u16(0xFEFF)), u"文件已损坏: 复合文档的文件头"_s},
        {"more allocation sectors than the file", patched(big, 0x2C, u32(50)), u"文件已损坏: 复合文档的扇区分配表"_s},
        {"allocation table beyond the file", patched(big, 0x4C, u32(99)), u"文件已损坏: 复合文档的扇区分配表"_s},
        {"DIFAT chain in a loop", difatLoop, u"文件已损坏: 复合文档的扇区分配表"_s},
        {"stream chain in a loop", patched(big, FatAt + 4 * 3, u32(2)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"stream chain leaving the table", patched(big, FatAt + 4 * 2, u32(5000)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"stream chain ending early", patched(big, FatAt + 4 * 2, u32(End)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"stream longer than the file", patched(big, StreamEntryAt + 120, u32(0x7FFFFFF0)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"directory chain in a loop", patched(big, FatAt + 4 * 1, u32(1)), u"文件已损坏: 复合文档的目录"_s},
        {"directory tree in a loop", patched(big, StreamEntryAt + 68, u32(1)), u"文件已损坏: 复合文档的目录"_s},
        {"directory entry beyond the directory", patched(big, DirectoryAt + 76, u32(77)), u"文件已损坏: 复合文档的目录"_s},
        {"no root entry", patched(big, DirectoryAt + 66, QByteArray(1, 1)), u"文件已损坏: 复合文档的目录"_s},
        {"mini chain in a loop", patched(mini, MiniFatAt + 4, u32(1)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"mini stream shorter than the stream", patched(mini, DirectoryAt + 120, u32(64)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"no mini allocation table", patched(mini, 0x3C, u32(End)), u"文件已损坏: 工作簿流的扇区链"_s},
        {"no workbook stream", compoundFile(stream, u"Other"_s), u"不是有效的 Excel 文件: 文件中没有工作簿"_s},
        {"record longer than the stream", patched(big, BigStreamAt + 2, u16(0xFFF0)), u"文件已损坏: 工作簿的记录 (第 0 字节处)"_s},
        {"no end of the globals", compoundFile(stream.left(stream.indexOf(record(0x000A, {})))), u"文件已损坏: 工作簿的全局记录不完整"_s},
        {"shared string longer than its data",
         withSheet(sheet, record(0x00FC, u32(1) + u32(1) + u16(200) + QByteArray(1, 0) + QByteArray("abc"))), u"文件已损坏: 工作簿的记录"_s},
        {"half a character before a cut",
         withSheet(sheet, record(0x00FC, u32(1) + u32(1) + u16(2) + QByteArray(1, 1) + QByteArray("a")) + record(0x003C, QByteArray(1, 1) + QByteArray("bcd"))),
         u"文件已损坏: 工作簿的记录"_s},
        {"shared string that is not there", withSheet(labelSst(0, 0, 5), sst), u"文件已损坏: 工作表“表”的共享字符串序号"_s},
        {"cell record too short", withSheet(record(0x0203, at(0, 0)), sst), u"文件已损坏: 工作簿的记录"_s},
        {"MULRK of an odd length", withSheet(record(0x00BD, u16(0) + u16(0) + u16(0) + u32(2) + u16(0) + u16(0)), sst), u"文件已损坏: 工作簿的记录"_s},
        {"column beyond the sheet", withSheet(number(0, 20000, 1), sst), u"文件已损坏: 工作表“表”的单元格位置"_s},
        {"sheet beyond the stream", compoundFile(patched(stream, sheetOffsetAt, u32(90000))), u"文件已损坏: 工作表“表”的位置"_s},
        {"sheet inside the globals", compoundFile(patched(stream, sheetOffsetAt, u32(0))), u"文件已损坏: 工作表“表”的位置"_s},
        {"sheet not at its BOF",
         compoundFile(patched(stream, sheetOffsetAt, u32(quint32(stream.lastIndexOf(bof(0x0010)) + 4)))),
         u"文件已损坏: 工作表“表”的起始记录"_s},
        {"password", withSheet(sheet, sst, record(0x002F, u16(0))), u"文件设有密码保护, 不能读取"_s},
        {"Excel 4.0", compoundFile(record(0x0409, u16(0) + u16(0x0010) + u16(0))), u"不支持 Excel 5.0 以前的文件格式"_s},
        {"unknown version", compoundFile(workbookStream({}, {}, {}, 0x0400)), u"不支持的 Excel 文件版本"_s},
        {"unknown code page", compoundFile(workbookStream(record(0x0042, u16(1361)), {}, {}, 0x0500)), u"不支持的代码页 1361"_s},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, u"case.xls"_s, c.file);
        ASSERT_FALSE(path.isEmpty());
        TWorkbookData book;
        QString error;
        EXPECT_FALSE(ReadWorkbook(path, &book, &error));
        // Reasons are compared by how they start, so a refusal may add details after that.
        EXPECT_TRUE(error.startsWith(c.reason)) << error.toStdString();
        EXPECT_TRUE(book.sheets.isEmpty());
    }
    // The whole files these cases were made from are read.
    for (const QByteArray& whole : {big, mini}) {
        // The unchanged big and mini files are read, so each case above fails because of its one
        // change.
        TWorkbookData book;
        QString error;
        ASSERT_TRUE(ReadWorkbook(writeFile(dir, u"whole.xls"_s, whole), &book, &error)) << error.toStdString();
        EXPECT_EQ(book.sheets.value(0).Text(1, 1), u"书"_s);
    }
    // A byte changed anywhere: read or refused with a reason.
    for (const QByteArray& whole : {big.left(BigStreamAt + bigStream.size()), mini}) {
        // Each byte of both files, the big one being 1536 + 4096 bytes, is XORed with 0x01, 0x80
        // and 0xFF, each in a fresh copy. The copy is read from memory with ReadXlsWorkbook, and a
        // refusal must give text and no sheets.
        for (qsizetype i = 0; i < whole.size(); ++i) {
            for (const char x : {'\x01', '\x80', '\xFF'}) {
                QByteArray b = whole;
                b[i] = char(b[i] ^ x);
                TWorkbookData book;
                TFormatRefusal refusal;
                if (!ReadXlsWorkbook(b, &book, &refusal)) {
                    EXPECT_FALSE(refusal.text.isEmpty()) << i;
                    EXPECT_TRUE(book.sheets.isEmpty()) << i;
                }
            }
        }
    }
}

// A refusal names the sheet and the cell being read when the fault lies in one; a fault outside
// the sheets names none.
TEST(SheetReader, ARefusalNamesItsSheetAndCell)
{
    QTemporaryDir dir;
    const QByteArray sst = record(0x00FC, u32(1) + u32(1) + longString(u"书"_s));
    int files = 0;   // each case a file of its own
    // Each xls case is a file with one sheet, 表, holding the records given. The refusal counts
    // rows and columns from 1, so the record's row 3 and column 1 are reported as 4 and 2.
    const auto xls = [&](const QByteArray& records) {
        return writeFile(dir, u"case%1.xls"_s.arg(++files),
                         compoundFile(workbookStream(xf(0), {{shortString(u"表"_s), records}}, sst)));
    };
    const auto xlsx = [&](const QByteArray& rows) {
        const QString path = dir.filePath(u"case%1.xlsx"_s.arg(++files));
        EXPECT_TRUE(writeZip(path, {{u"xl/workbook.xml"_s, Workbook},
                                    {u"xl/_rels/workbook.xml.rels"_s, Rels},
                                    {u"xl/styles.xml"_s, Styles},
                                    {u"xl/sharedStrings.xml"_s, Strings},
                                    {u"xl/worksheets/data.xml"_s, sheetXml(rows)}}));
        return path;
    };
    // Row and column 0 mean none. A record too short to hold a position names no cell, and the
    // password names no sheet. Broken XML names no row, and a bad xlsx reference names only its
    // row.
    const struct {
        const char* what;
        QString path;
        QString sheet;
        int row;
        int column;
    } cases[] = {
        {"xls shared string that is not there", xls(number(0, 0, 1) + labelSst(3, 1, 5)), u"表"_s, 4, 2},
        {"xls column beyond the sheet", xls(number(6, 20000, 1)), u"表"_s, 7, 20001},
        {"xls cell record too short", xls(record(0x0203, at(2, 4))), u"表"_s, 3, 5},
        {"xls record beyond a cell", xls(record(0x0203, QByteArray(2, '\0'))), u"表"_s, 0, 0},
        {"xls password", writeFile(dir, u"password.xls"_s, compoundFile(workbookStream(xf(0), {}, record(0x002F, u16(0))))),
         QString(), 0, 0},
        {"xlsx shared string out of range",
         xlsx(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="C2" t="s"><v>9</v></c></row>)"), u"第一页"_s, 2, 3},
        {"xlsx bad cell reference", xlsx(R"(<row r="5"><c r="ZZZZ5"><v>1</v></c></row>)"), u"第一页"_s, 5, 0},
        {"xlsx broken XML", xlsx(R"(<row r="1"><c r="A1"><v>1</v></row>)"), u"第一页"_s, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbookData book;
        TFormatRefusal refusal;
        // With a TFormatRefusal, ReadWorkbook gives the sheet, row and column besides the text.
        ASSERT_FALSE(ReadWorkbook(c.path, &book, &refusal));
        EXPECT_FALSE(refusal.text.isEmpty());
        EXPECT_EQ(refusal.sheet, c.sheet);
        EXPECT_EQ(refusal.row, c.row);
        EXPECT_EQ(refusal.column, c.column);
    }
}

namespace {
// ---------------------------------------------------------------------------------------------
// The active sheet into a memory table

QStringList rowTexts(TVxMemTable& t)
{
    // The current record's fields as text, with null fields shown as <null> so that empty text and
    // null can be told apart.
    QStringList out;
    for (int i = 0; i < t.FieldCount(); ++i)
        out << (t.Fields(i)->IsNull() ? u"<null>"_s : t.Fields(i)->AsString());
    return out;
}

TEST(ImportExcelSheet, ReadsTheActiveSheetOfAnXlsx)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"书目.xlsx"_s);
    {
        // libxlsxwriter writes two sheets with the second one active, so the import must take the
        // active sheet rather than the first.
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* first = workbook_add_worksheet(wb, "Other");
        worksheet_write_string(first, 0, 0, "not this one", nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Books");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        // Row 1 is above the titles; column A is before 开始列.
        worksheet_write_string(ws, 0, 0, "ignored", nullptr);
        // Titles in row 2, from column B: three 书名 that need new names, an empty title in column
        // F, and 长 over a 300-character value.
        const char* titles[] = {"书名", "书名", "价格", "书名", "", "日期", "长"};
        for (int c = 0; c < 7; ++c)
            if (*titles[c])
                worksheet_write_string(ws, 1, lxw_col_t(c + 1), titles[c], nullptr);
        worksheet_write_string(ws, 1, 0, "left of the start", nullptr);
        // In the first data row, the spaces around 红楼梦 are kept and the formula gives its cached
        // 25.
        worksheet_write_string(ws, 2, 1, "  红楼梦 ", nullptr);
        worksheet_write_number(ws, 2, 3, 12.5, nullptr);
        worksheet_write_formula_num(ws, 2, 4, "=D3*2", nullptr, 25);
        lxw_datetime d = {2026, 12, 12, 0, 0, 0};
        worksheet_write_datetime(ws, 2, 6, &d, date);
        const std::string longText(300, 'x');
        worksheet_write_string(ws, 2, 7, longText.c_str(), nullptr);
        worksheet_write_string(ws, 3, 2, "   ", nullptr);   // blank: null
        worksheet_write_string(ws, 4, 2, "三", nullptr);
        for (int r = 5; r < 9; ++r)   // formatted but empty rows at the end
            worksheet_write_blank(ws, lxw_row_t(r), 1, date);
        worksheet_activate(ws);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    TScriptedSeam seam;
    TVxMemTable t;
    // Title row 2 and start column 2 put the titles at B2, and ColCount 6 covers the seven columns
    // B to H.
    EXPECT_EQ(ImportExcelSheet(path, 2, 2, 6, 65535, &t), QString());
    EXPECT_TRUE(seam.shown.isEmpty());
    QStringList names;
    for (int i = 0; i < t.FieldCount(); ++i)
        names << t.Fields(i)->FieldName();
    // A duplicate title gets 1 appended until the name is free. The second 书名 becomes 书名1; the
    // third finds 书名1 taken and becomes 书名11. The empty title gives no field.
    EXPECT_EQ(names, (QStringList{u"书名"_s, u"书名1"_s, u"价格"_s, u"书名11"_s, u"日期"_s, u"长"_s}));
    // The 书名 field is 100 wide, while 长 widens to hold its 300 characters.
    EXPECT_EQ(t.FieldByName(u"书名"_s)->Size(), 100);
    EXPECT_GE(t.FieldByName(u"长"_s)->Size(), 300);
    ASSERT_EQ(t.RecordCount(), 3);   // up to the last row with data
    t.First();
    EXPECT_EQ(rowTexts(t), (QStringList{u"  红楼梦 "_s, u"<null>"_s, u"12.5"_s, u"25"_s, u"2026-12-12"_s, QString(300, u'x')}));
    t.Next();
    // Row 4's only cell is spaces and reads null. The row is still counted because the row holding
    // 三 follows it.
    EXPECT_EQ(rowTexts(t), (QStringList(6, u"<null>"_s)));
    t.Next();
    EXPECT_EQ(rowTexts(t), (QStringList{u"<null>"_s, u"三"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s}));

    // ColCount counts one column more than it says: with 1, two titles are read.
    EXPECT_EQ(ImportExcelSheet(path, 2, 2, 1, 10, &t), QString());
    EXPECT_EQ(t.FieldCount(), 2);

    // A row without titles: the table is closed, without fields.
    EXPECT_EQ(ImportExcelSheet(path, 20, 2, 6, 10, &t), QString());
    // Title row 20 holds no titles, so no field is made and the table is left closed, with no
    // error.
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldDefs().Count(), 0);
}

TEST(ImportExcelSheet, ReadsAnXlsWrittenByPerl)
{
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    ASSERT_FALSE(perl.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.xls"_s);
    const QString script = uR"(
use strict; use utf8; use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die;
my $ws = $wb->add_worksheet('Sheet1');
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
$ws->write_string(0, 0, '条码'); $ws->write_string(0, 1, '条码'); $ws->write_string(0, 2, '日期');
$ws->write_string(1, 0, 'TS0001'); $ws->write_number(1, 1, 42); $ws->write_date_time(1, 2, '2026-03-04T', $date);
$ws->write_string(2, 0, '中文');
$wb->close();
)"_s;
    QProcess p;
    p.start(perl, {u"-e"_s, script, path});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    TScriptedSeam seam;
    TVxMemTable t;
    // Titles are on row 1 from column A. ColCount 5 reaches past the three titles, and the columns
    // with no title give no fields.
    EXPECT_EQ(ImportExcelSheet(path, 1, 1, 5, 100, &t), QString());
    EXPECT_TRUE(seam.shown.isEmpty());
    ASSERT_EQ(t.FieldCount(), 3);
    // The two 条码 titles become 条码 and 条码1, and the number 42 under the second reads as 42.
    EXPECT_EQ(t.Fields(1)->FieldName(), u"条码1"_s);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(rowTexts(t), (QStringList{u"TS0001"_s, u"42"_s, u"2026-03-04"_s}));
    t.Next();
    // Row 3 has only column A, so the other two fields are null.
    EXPECT_EQ(rowTexts(t), (QStringList{u"中文"_s, u"<null>"_s, u"<null>"_s}));
}

TEST(ImportExcelSheet, AFileThatCannotBeReadIsReported)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"broken.xlsx"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A zip signature with nothing valid after it.
    f.write("PK\x03\x04 damaged");
    f.close();
    // A damaged zip, a missing file and the damaged .xls sample must each give a message that
    // starts the same way and contains the file's name.
    for (const QString& path : {f.fileName(), dir.filePath(u"missing.xls"_s), damagedXls()}) {
        TScriptedSeam seam;
        TVxMemTable t;
        // A field defined before the call must still be there after each failed import.
        t.FieldDefs().Add(u"Kept"_s, ftInteger);
        const QString error = ImportExcelSheet(path, 1, 1, 5, 10, &t);
        EXPECT_TRUE(error.startsWith(u"没有发现Excel,或是设置有误!"_s)) << qPrintable(error);
        EXPECT_TRUE(error.contains(QFileInfo(path).fileName())) << qPrintable(error);
        // The window shows it; the table is as it was.
        EXPECT_TRUE(seam.shown.isEmpty());
        EXPECT_EQ(t.FieldDefs().Count(), 1);
        EXPECT_EQ(t.FieldDefs().IndexOf(u"Kept"_s), 0);
    }
}
} // namespace

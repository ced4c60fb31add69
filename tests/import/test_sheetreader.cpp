// Workbooks read from packages built part by part: shared and inline strings, numbers,
// Booleans and dates told by their number format; and damaged files, which give an error
// text and never a crash. Then a sheet into a memory table, from workbooks written by
// libxlsxwriter and by Perl's Spreadsheet::WriteExcel.

#include "ScriptedSeam.h"
#include "uSheetReader.h"
#include "uVxMemTable.h"
#include "ZoneScope.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
using TParts = QList<QPair<QString, QByteArray>>;

// Builds a zip at path with each part deflated at level 9 under its given name, in the list's
// order. Only a failed open of the archive or of an entry, or a failed final close, gives false,
// so the tests can assemble packages with missing or damaged parts.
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

// Names one sheet with a non-ASCII name and points through rId1 at the relationship in Rels. Its
// target worksheets/data.xml is relative to xl/, which matches the part name the tests write.
const QByteArray Workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="第一页" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="worksheet" Target="worksheets/data.xml"/></Relationships>)";
// A cell's s picks the xf at that position in cellXfs. s=1 uses built-in format 14, a date, and
// s=2 uses custom 164 with quoted 年月日 text. s=3 uses custom 165, whose only letters sit inside
// quotes beside a colour, and s=4 uses built-in 22, date and time.
const QByteArray Styles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
<numFmt numFmtId="165" formatCode="[Red]0.00;&quot;day&quot;"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/></cellXfs>
</styleSheet>)";
// The second item is split into two rich-text runs, the second keeping its leading space, and it
// carries a phonetic rPh run. The expected "粗 细" shows that runs are joined and the phonetic text
// is left out.
const QByteArray Strings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>图书</t></si>
<si><r><t>粗</t></r><r><t xml:space="preserve"> 细</t></r><rPh><t>CU</t></rPh></si>
</sst>)";

// Wraps the given rows in a worksheet whose columns B to C are 20.5 wide and whose A5:C5 merge
// lies below the four data rows, so merges and widths are checked apart from cell data.
QByteArray sheetXml(const QByteArray& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<cols><col min="2" max="3" width="20.5"/></cols><sheetData>)"
           + rows + R"(</sheetData><mergeCells><mergeCell ref="A5:C5"/></mergeCells></worksheet>)";
}

// Row 4 and its cells carry no r attributes, so their positions come from order alone: the row
// after 3 is 4, and its cells fall in A, B and C. The str cell's cached result 14 is expected as
// text. D4 is never written but lies inside the four columns set by rows 2 and 3.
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
    const QString path = dir.filePath(u"book.bin"_s);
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
    // Rows count to 4 from the data rows, not to 5 from the merge in row 5.
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.columns, 4);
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
        // Cell counts both row and column from 1, so (1, 1) is A1.
        const TSheetCell& cell = s.Cell(c.row, c.column);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << c.row << "," << c.column;
        EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
    }
    EXPECT_EQ(s.Cell(3, 1).value.toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(s.Cell(3, 2).numberFormat, u"yyyy\"年\"m\"月\"d\"日\""_s);
    EXPECT_EQ(s.Cell(2, 3).value, QVariant(true));
    // TSheetRange holds first row, first column, last row and last column, so A5:C5 becomes {5, 1,
    // 5, 3}.
    EXPECT_EQ(s.merges, QList<TSheetRange>({TSheetRange{5, 1, 5, 3}}));
    // columnWidths is keyed by 1-based column number, and column 3 lies inside the min 2 to max 3
    // span.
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
    // No sharedStrings part is written here, so a package without one must still read when no cell
    // refers to it.
    ASSERT_TRUE(writeZip(path, {{u"xl/workbook.xml"_s, Workbook},
                                {u"xl/_rels/workbook.xml.rels"_s, Rels},
                                {u"xl/styles.xml"_s, Styles},
                                {u"xl/worksheets/data.xml"_s, sheetXml(rows)}}));
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    const TSheetData& s = book.sheets[0];
    EXPECT_EQ(s.Cell(1, 1).text, u"2026-03-08 02:30:00"_s);
    EXPECT_EQ(s.Cell(1, 1).value.toDateTime().date(), QDate(2026, 3, 8));
    EXPECT_EQ(s.Cell(1, 1).value.toDateTime().time(), QTime(2, 30));
    EXPECT_EQ(s.Cell(1, 2).text, u"2026-03-08"_s);
    EXPECT_EQ(s.Cell(1, 2).value.toDate(), QDate(2026, 3, 8));
}

TEST(SheetReader, DamagedFilesGiveAnError)
{
    QTemporaryDir dir;
    // The base package has no styles part. Each case below differs from a readable package only in
    // the part it changes.
    const TParts good = {{u"xl/workbook.xml"_s, Workbook},
                         {u"xl/_rels/workbook.xml.rels"_s, Rels},
                         {u"xl/sharedStrings.xml"_s, Strings},
                         {u"xl/worksheets/data.xml"_s, sheetXml(GoodRows)}};
    // Returns a copy of the base package with the named part's data replaced, or with the part
    // added at the end when no part has that name.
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
    auto without = [&](const QString& name) {
        TParts parts = good;
        parts.removeIf([&](const auto& p) { return p.first == name; });
        return parts;
    };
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
        // A failed read must leave no partly filled sheets behind.
        EXPECT_TRUE(book.sheets.isEmpty()) << p.what;
    }

    // Files that are no package at all, or a cut one.
    const QString whole = dir.filePath(u"whole.xlsx"_s);
    ASSERT_TRUE(writeZip(whole, good));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // bytes holds a whole readable package, used below both for the cut file and for the bit
    // flips.
    const QByteArray bytes = f.readAll();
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
    // Every fifth byte in turn gets bit 4 flipped, one byte per pass, across headers, compressed
    // data and central directory alike. A read that succeeds is accepted; a refusal must give a
    // reason.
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
    // A path that does not exist must also give a reason.
    EXPECT_FALSE(ReadWorkbook(dir.filePath(u"absent.xlsx"_s), &book, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// A BIFF8 workbook in a compound file, as small as freexl accepts: one sheet with a shared
// string, an integer, a number and a date.
class TXlsBuilder {
public:
    // Lays out the globals and then one sheet as a single stream of records, each a type, a length
    // and data. compoundFile then wraps that stream as the file's only Workbook stream.
    QByteArray build()
    {
        QByteArray globals;
        bof(globals, 0x0005);
        record(globals, 0x0042, u16(1200));                              // code page: UTF-16
        record(globals, 0x00E0, xf(0));                                  // General
        record(globals, 0x00E0, xf(14));                                 // a built-in date format
        // Each record opens with a two-byte type and a two-byte length, so the four-byte offset
        // that starts the sheet record's data lies 4 bytes past the current end of globals. It is
        // written as 0 and patched once the globals' final size is known.
        const qsizetype sheetOffsetAt = globals.size() + 4;
        // After the offset placeholder come two zero bytes and then the sheet name with a one-byte
        // length.
        record(globals, 0x0085, u32(0) + QByteArray(1, 0) + QByteArray(1, 0) + shortString(u"书目"_s));
        // Two counts, both 2, precede the strings. Each string has a two-byte length and flag 1
        // for UTF-16 characters.
        QByteArray sst = u32(2) + u32(2) + longString(u"红楼梦"_s) + longString(u"=1+1"_s);
        record(globals, 0x00FC, sst);
        record(globals, 0x000A, {});
        // The sheet follows the globals; its offset goes into the sheet record.
        const QByteArray offset = u32(quint32(globals.size()));
        globals.replace(sheetOffsetAt, 4, offset);

        QByteArray sheet;
        bof(sheet, 0x0010);
        // Rows 0 up to 2 and columns 0 up to 3, each end one past the last used, bound A1:C2.
        record(sheet, 0x0200, u32(0) + u32(2) + u16(0) + u16(3) + u16(0));
        // Each of these cells gives a 0-based row, a 0-based column and an xf index, then an index
        // into the shared strings: 0 for A1 and 1 for B1.
        record(sheet, 0x00FD, u16(0) + u16(0) + u16(0) + u32(0));      // A1 红楼梦
        record(sheet, 0x00FD, u16(0) + u16(1) + u16(0) + u32(1));      // B1 =1+1
        // The integer sits above two low flag bits, and flag 2 marks it as an integer rather than
        // an IEEE value, so 42 is stored as 170.
        record(sheet, 0x027E, u16(1) + u16(0) + u16(0) + u32((42u << 2) | 2u));   // A2 42
        double v = 3.25;
        record(sheet, 0x0203, u16(1) + u16(1) + u16(0) + QByteArray(reinterpret_cast<const char*>(&v), 8));   // B2
        double d = 46174;   // 2026-06-01
        // xf index 1 is the second xf record, the one with format 14. So C2 reads as a date, while
        // B2 with xf index 0 stays a number.
        record(sheet, 0x0203, u16(1) + u16(2) + u16(1) + QByteArray(reinterpret_cast<const char*>(&d), 8));   // C2
        record(sheet, 0x000A, {});

        QByteArray stream = globals + sheet;
        // Streams under 4096 bytes would go to the mini stream; this one stays in big sectors.
        stream.append(QByteArray(std::max<qsizetype>(0, 4096 - stream.size()), '\0'));
        return compoundFile(stream);
    }

private:
    static QByteArray u16(quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }
    static QByteArray u32(quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
    // Copies the string's UTF-16 code units, two bytes each, with no terminator.
    static QByteArray utf16(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }
    static QByteArray shortString(const QString& s) { return QByteArray(1, char(s.size())) + QByteArray(1, 1) + utf16(s); }
    static QByteArray longString(const QString& s) { return u16(quint16(s.size())) + QByteArray(1, 1) + utf16(s); }
    // Font 0, the given format and a flags word, then zeros fill the record data to 20 bytes.
    static QByteArray xf(quint16 format) { return u16(0) + u16(format) + u16(0x0001) + QByteArray(14, '\0'); }
    static void record(QByteArray& out, quint16 type, const QByteArray& data)
    {
        // The length is cut to 16 bits, so each record's data must stay under 65536 bytes.
        out += u16(type) + u16(quint16(data.size())) + data;
    }
    static void bof(QByteArray& out, quint16 kind)
    {
        // Every BOF carries version 0x0600 and the kind of substream that follows, here either the
        // globals or a sheet.
        record(out, 0x0809, u16(0x0600) + u16(kind) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6));
    }
    static QByteArray compoundFile(const QByteArray& stream)
    {
        constexpr quint32 Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD;
        // Sectors are 512 bytes; the padded stream is at least 4096 bytes, so it fills at least 8.
        const quint32 sectors = quint32((stream.size() + 511) / 512);
        // After the signature come the header fields. The FAT sits in sector 0 and the directory
        // in sector 1, and 4096 is the mini stream cut-off. There is no mini FAT and no DIFAT. The
        // last u32, the first FAT slot, names sector 0.
        QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') + u16(0x003E) + u16(3)
                            + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0') + u32(0) + u32(1) + u32(1) + u32(0)
                            + u32(4096) + u32(End) + u32(0) + u32(End) + u32(0) + u32(0);
        // The header holds 109 FAT sector slots. The first was written above, and the rest are
        // marked free.
        for (int i = 1; i < 109; ++i)
            header += u32(Free);
        // Entry 0 marks sector 0 as FAT, and entry 1 ends the one-sector directory chain, so the
        // stream starts at sector 2.
        QByteArray fat = u32(FatSector) + u32(End);
        for (quint32 i = 0; i < sectors; ++i)
            fat += u32(i + 1 < sectors ? 3 + i : End);
        // One FAT sector holds 128 entries, so the stream can span at most 126 sectors; unused
        // entries are marked free.
        while (fat.size() < 512)
            fat += u32(Free);
        // Builds one 128-byte directory entry. The UTF-16 name with its terminator is padded to 64
        // bytes, followed by its byte length counting the terminator, the type, colour 1, no
        // siblings and the child. Zeroed class id, state and times come next, then start sector
        // and size.
        auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
            QByteArray e = utf16(name) + QByteArray(2, '\0');
            const quint16 nameBytes = quint16(e.size());
            e.append(QByteArray(64 - e.size(), '\0'));
            e += u16(nameBytes) + QByteArray(1, char(type)) + QByteArray(1, 1) + u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(child)
                 + QByteArray(16 + 4 + 16, '\0') + u32(start) + u32(size) + u32(0);
            return e;
        };
        // The root, type 5, has entry 1 as its child and no mini stream. The Workbook stream, type
        // 2, starts at sector 2 with its padded size.
        QByteArray directory = entry(u"Root Entry"_s, 5, 1, End, 0) + entry(u"Workbook"_s, 2, 0xFFFFFFFF, 2, quint32(stream.size()));
        directory.append(QByteArray(512 - directory.size(), '\0'));
        QByteArray body = stream;
        // The body is padded to whole sectors so the file ends on a sector boundary.
        body.append(QByteArray(qsizetype(sectors) * 512 - body.size(), '\0'));
        return header + fat + directory + body;
    }
};
} // namespace

TEST(SheetReader, ReadsAnXlsWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.xls"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
// ---------------------------------------------------------------------------------------------
// The active sheet into a memory table

QStringList rowTexts(TVxMemTable& t)
{
    // Gives the current record's values in field order, with null shown as <null> so it stands
    // apart from an empty string.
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
        // libxlsxwriter counts rows and columns from 0, while ImportExcelSheet counts from 1, so
        // row 1 and column 1 here are its row 2 and column B.
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* first = workbook_add_worksheet(wb, "Other");
        worksheet_write_string(first, 0, 0, "not this one", nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Books");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        // Row 1 is above the titles; column A is before 开始列.
        worksheet_write_string(ws, 0, 0, "ignored", nullptr);
        // The titles fill row 2 from column B onward. The fifth is empty and never written, so
        // column F has no title.
        const char* titles[] = {"书名", "书名", "价格", "书名", "", "日期", "长"};
        for (int c = 0; c < 7; ++c)
            if (*titles[c])
                worksheet_write_string(ws, 1, lxw_col_t(c + 1), titles[c], nullptr);
        worksheet_write_string(ws, 1, 0, "left of the start", nullptr);
        worksheet_write_string(ws, 2, 1, "  红楼梦 ", nullptr);
        worksheet_write_number(ws, 2, 3, 12.5, nullptr);
        // The formula is stored with its cached result 25, which is what the import is expected to
        // give.
        worksheet_write_formula_num(ws, 2, 4, "=D3*2", nullptr, 25);
        lxw_datetime d = {2026, 12, 12, 0, 0, 0};
        worksheet_write_datetime(ws, 2, 6, &d, date);
        const std::string longText(300, 'x');
        worksheet_write_string(ws, 2, 7, longText.c_str(), nullptr);
        worksheet_write_string(ws, 3, 2, "   ", nullptr);   // blank: null
        worksheet_write_string(ws, 4, 2, "三", nullptr);
        for (int r = 5; r < 9; ++r)   // formatted but empty rows at the end
            worksheet_write_blank(ws, lxw_row_t(r), 1, date);
        // Books, not the first sheet, is made active, so the import must follow the active sheet.
        worksheet_activate(ws);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    TScriptedSeam seam;
    TVxMemTable t;
    // The titles are in row 2 and start in column B. By the note below, ColCount 6 reads the seven
    // columns B to H.
    EXPECT_EQ(ImportExcelSheet(path, 2, 2, 6, 65535, &t), QString());
    EXPECT_TRUE(seam.shown.isEmpty());
    QStringList names;
    for (int i = 0; i < t.FieldCount(); ++i)
        names << t.Fields(i)->FieldName();
    // Untitled column F yields no field. Duplicates get 1 appended until the name is free: the
    // second 书名 becomes 书名1, and the third finds 书名1 taken and becomes 书名11.
    EXPECT_EQ(names, (QStringList{u"书名"_s, u"书名1"_s, u"价格"_s, u"书名11"_s, u"日期"_s, u"长"_s}));
    EXPECT_EQ(t.FieldByName(u"书名"_s)->Size(), 100);
    EXPECT_GE(t.FieldByName(u"长"_s)->Size(), 300);
    // Rows 3 to 5 hold data, and the formatted blank rows 6 to 9 add no records.
    ASSERT_EQ(t.RecordCount(), 3);   // up to the last row with data
    t.First();
    // Text keeps its spaces, the number and the cached formula result come back as text, and the
    // date comes as yyyy-mm-dd.
    EXPECT_EQ(rowTexts(t), (QStringList{u"  红楼梦 "_s, u"<null>"_s, u"12.5"_s, u"25"_s, u"2026-12-12"_s, QString(300, u'x')}));
    t.Next();
    // Row 4's only cell holds spaces, which count as null. So every field is null, yet the row
    // still counts.
    EXPECT_EQ(rowTexts(t), (QStringList(6, u"<null>"_s)));
    t.Next();
    EXPECT_EQ(rowTexts(t), (QStringList{u"<null>"_s, u"三"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s}));

    // ColCount counts one column more than it says: with 1, two titles are read.
    EXPECT_EQ(ImportExcelSheet(path, 2, 2, 1, 10, &t), QString());
    EXPECT_EQ(t.FieldCount(), 2);

    // A row without titles: the table is closed, without fields.
    EXPECT_EQ(ImportExcelSheet(path, 20, 2, 6, 10, &t), QString());
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldDefs().Count(), 0);
}

TEST(ImportExcelSheet, ReadsAnXlsWrittenByPerl)
{
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    // Needs perl with Spreadsheet::WriteExcel installed, and fails rather than skips without it.
    ASSERT_FALSE(perl.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.xls"_s);
    // Row 1 holds titles with a duplicate. Row 2 holds text, a number and a date, and row 3 fills
    // only column A. The output path is the script's first argument.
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
    // -1 waits with no time limit.
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    TScriptedSeam seam;
    TVxMemTable t;
    // The titles are in row 1 from column A. ColCount 5 reaches six columns, but only three have
    // titles.
    EXPECT_EQ(ImportExcelSheet(path, 1, 1, 5, 100, &t), QString());
    EXPECT_TRUE(seam.shown.isEmpty());
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields(1)->FieldName(), u"条码1"_s);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(rowTexts(t), (QStringList{u"TS0001"_s, u"42"_s, u"2026-03-04"_s}));
    t.Next();
    // A short last row gives nulls for the columns it lacks.
    EXPECT_EQ(rowTexts(t), (QStringList{u"中文"_s, u"<null>"_s, u"<null>"_s}));
}

TEST(ImportExcelSheet, AFileThatCannotBeReadIsReported)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"broken.xlsx"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The zip local header signature followed by junk, so the file starts like a package but
    // cannot be read.
    f.write("PK\x03\x04 damaged");
    f.close();
    // The damaged file and the missing one must both give this message and name the file.
    for (const QString& path : {f.fileName(), dir.filePath(u"missing.xls"_s)}) {
        TScriptedSeam seam;
        TVxMemTable t;
        // A field defined beforehand must still be there after the failed import.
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

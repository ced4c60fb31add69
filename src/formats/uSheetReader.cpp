/*
 * Reads an .xlsx or .xls workbook into TWorkbookData, one TSheetData per sheet holding typed
 * TSheetCell values with their display text, and loads the opened sheet into a memory table.
 * ReadWorkbook picks the reader by the file's first bytes. For .xlsx it opens the zip package with
 * TZip, reads the sheet list from xl/workbook.xml, then shared strings and styles, and then each
 * worksheet in workbook order. Each worksheet needs the shared strings and styles read before it.
 * The first error ends the read, and the book is left empty with the cause in TFormatRefusal.
 */
#include "uSheetReader.h"

#include "uVxMemTable.h"
#include "uXlsReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// An .xlsx part larger than this, or inflating more than this many times its packed size, is
// not read: a package built to exhaust memory is refused before it is inflated.
constexpr quint64 MaxPartSize = MaxWorkbookPartSize;
// With MaxRatio 200, a part packed into 10 bytes may still inflate to 204800 bytes, because packed
// sizes below 1024 count as 1024; a part packed into 1 MB may inflate to 200 MB unless MaxPartSize
// is lower.
constexpr quint64 MaxRatio = 200;
// Rows and columns of a worksheet.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

bool isDateFormat(const QString& code)
{
    return !DateFormatLetters(code).isEmpty();
}

// Built-in number format ids that this reader takes as dates; any other built-in id gives a
// number.
bool isBuiltinDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

// Letters build a base-26 column and digits the row: "B3" gives row 3, column 2, and "AA10" gives
// row 10, column 27. Lower-case letters count alike. Text with no letters, no digits, a row
// outside 1..MaxRows or trailing non-digits is rejected.
bool parseCellRef(QStringView ref, int* row, int* column)
{
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Checked after each letter, so a long run of letters is rejected before the column can
        // overflow.
        if (c > MaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > MaxRows)
        return false;
    *row = r;
    *column = c;
    return true;
}

// ---------------------------------------------------------------------------- .xlsx

class TZip {
public:
    explicit TZip(const QString& fileName) : m_zip(unzOpen64(QFile::encodeName(fileName).constData())) {}
    ~TZip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;
    bool isOpen() const { return m_zip != nullptr; }
    // unzLocateFile also makes the found entry the current one, which read relies on when it takes
    // the entry's info and opens it right after.
    bool has(const QString& name) const { return m_zip && unzLocateFile(m_zip, name.toUtf8().constData(), 0) == UNZ_OK; }

    // The inflated part; false when it is missing, too large, damaged or packed too tightly.
    bool read(const QString& name, QByteArray* out, QString* error)
    {
        const QString damaged = u"文件已损坏: "_s + name;
        if (!has(name)) {
            *error = damaged;
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *error = damaged;
            return false;
        }
        // Both limits come from the zip directory before anything is inflated, so a refused part
        // costs no memory.
        if (info.uncompressed_size > MaxPartSize
            || info.uncompressed_size > std::max<quint64>(info.compressed_size, 1024) * MaxRatio) {
            *error = u"文件过大或压缩比异常: "_s + name;
            return false;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = damaged;
            return false;
        }
        // The buffer is sized once from the declared size and filled in chunks of at most 1 MiB. A
        // read that stops short, or returns an error, fails the part.
        out->resize(qsizetype(info.uncompressed_size));
        qsizetype got = 0;
        bool ok = true;
        while (got < out->size()) {
            const int n = unzReadCurrentFile(m_zip, out->data() + got, unsigned(std::min<qsizetype>(out->size() - got, 1 << 20)));
            if (n <= 0) {
                ok = n == 0 && got == out->size();
                break;
            }
            got += n;
        }
        // More data than the directory declared, or a bad checksum, is damage.
        char extra;
        // Once the declared size is filled, a further read must report end of data.
        if (ok && unzReadCurrentFile(m_zip, &extra, 1) != 0)
            ok = false;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            ok = false;
        if (!ok) {
            *error = damaged;
            return false;
        }
        return true;
    }

private:
    unzFile m_zip;
};

QString xmlError(const QString& part, const QXmlStreamReader& x)
{
    return u"文件已损坏: %1 (%2)"_s.arg(part, x.errorString());
}

// The text of an <si> or <is> element: every <t> inside it, phonetic runs left out.
QString richText(QXmlStreamReader& x)
{
    QString out;
    // The element's name is kept so reading stops at its own end tag. Every <t> inside it is
    // joined, including those inside rich-text runs, so "<r><t>ab</t></r><r><t>c</t></r>" gives
    // "abc".
    const QString endName = x.name().toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == endName)
            break;
        if (x.isStartElement()) {
            if (x.name() == u"rPh") {
                x.skipCurrentElement();
            } else if (x.name() == u"t") {
                out += x.readElementText();
            }
        }
    }
    return out;
}

bool readSharedStrings(TZip& zip, QStringList* strings, QString* error)
{
    const QString part = u"xl/sharedStrings.xml"_s;
    // A package without shared strings is valid; a cell that then names a shared string fails in
    // readWorksheet.
    if (!zip.has(part))
        return true;
    QByteArray data;
    if (!zip.read(part, &data, error))
        return false;
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si")
            strings->append(richText(x));
    }
    if (x.hasError()) {
        *error = xmlError(part, x);
        return false;
    }
    return true;
}

// The number format code of every cell style (by its index in cellXfs), and whether it is a date.
struct TStyles {
    QStringList codes;
    QList<bool> dates;
};

// Format codes for the built-in ids the reader knows; any other built-in id gives an empty code.
QString builtinCode(int id)
{
    switch (id) {
    case 1: return u"0"_s;
    case 2: return u"0.00"_s;
    case 3: return u"#,##0"_s;
    case 4: return u"#,##0.00"_s;
    case 9: return u"0%"_s;
    case 10: return u"0.00%"_s;
    case 14: return u"mm-dd-yy"_s;
    case 22: return u"m/d/yy h:mm"_s;
    case 49: return u"@"_s;
    default: return {};
    }
}

bool readStyles(TZip& zip, TStyles* styles, QString* error)
{
    const QString part = u"xl/styles.xml"_s;
    if (!zip.has(part))
        return true;
    QByteArray data;
    if (!zip.read(part, &data, error))
        return false;
    QHash<int, QString> custom;
    QXmlStreamReader x(data);
    // Only <xf> inside <cellXfs> are styles that cells name, so the <xf> of <cellStyleXfs> are
    // passed over. The n-th such <xf> is style n of a cell's s attribute.
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"numFmt") {
                // Custom formats are declared before cellXfs in styles.xml, so each is known when
                // an <xf> names it.
                custom.insert(x.attributes().value("numFmtId"_L1).toInt(), x.attributes().value("formatCode"_L1).toString());
            } else if (x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == u"xf") {
                const int id = x.attributes().value("numFmtId"_L1).toInt();
                const QString code = custom.contains(id) ? custom.value(id) : builtinCode(id);
                styles->codes.append(code);
                // A custom code is a date when DateFormatLetters finds date or time letters in it;
                // a built-in id uses the fixed list.
                styles->dates.append(custom.contains(id) ? isDateFormat(code) : isBuiltinDate(id));
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (x.hasError()) {
        *error = xmlError(part, x);
        return false;
    }
    return true;
}

struct TSheetPart {
    QString name;
    QString path;
};

// The sheets in workbook order with the parts that hold them, and the sheet the workbook opens on.
bool readSheetList(TZip& zip, QList<TSheetPart>* sheets, int* activeSheet, QString* error)
{
    QByteArray data;
    if (!zip.read(u"xl/workbook.xml"_s, &data, error))
        return false;
    // Maps each relationship Id to its target, so a <sheet> can be tied to the part that holds it.
    QHash<QString, QString> targets;
    QByteArray rels;
    if (zip.has(u"xl/_rels/workbook.xml.rels"_s)) {
        if (!zip.read(u"xl/_rels/workbook.xml.rels"_s, &rels, error))
            return false;
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"Relationship")
                targets.insert(r.attributes().value("Id"_L1).toString(), r.attributes().value("Target"_L1).toString());
        }
    }
    QXmlStreamReader x(data);
    int n = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"workbookView") {
            const QStringView tab = x.attributes().value("activeTab"_L1);
            // Only a workbookView seen before any <sheet> sets the opening sheet; an activeTab of
            // 2 opens the third sheet.
            if (!tab.isEmpty() && n == 0)
                *activeSheet = tab.toInt();
        } else if (x.isStartElement() && x.name() == u"sheet") {
            ++n;
            TSheetPart s;
            s.name = x.attributes().value("name"_L1).toString();
            QString target;
            // The relationship id is matched by its local name, whatever prefix the workbook binds
            // to it.
            for (const auto& a : x.attributes())
                if (a.name() == u"id")
                    target = targets.value(a.value().toString());
            // Without a relationship the n-th sheet is looked for in the conventional part, for
            // example xl/worksheets/sheet2.xml for the second.
            if (target.isEmpty())
                target = u"worksheets/sheet%1.xml"_s.arg(n);
            // A target beginning with '/' is from the package root; any other is relative to xl/,
            // so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
            s.path = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
            sheets->append(s);
        }
    }
    if (x.hasError()) {
        *error = xmlError(u"xl/workbook.xml"_s, x);
        return false;
    }
    return true;
}

bool readWorksheet(TZip& zip, const TSheetPart& part, const QStringList& strings, const TStyles& styles,
                   TSheetData* sheet, TFormatRefusal* refusal)
{
    // Refuses the file at this sheet, and at the cell when it is known.
    const auto refuse = [&](const QString& text, int row = 0, int column = 0) {
        refusal->text = text;
        refusal->sheet = part.name;
        refusal->row = row;
        refusal->column = column;
        return false;
    };
    QByteArray data;
    if (QString error; !zip.read(part.path, &data, &error))
        return refuse(error);
    sheet->name = part.name;
    QXmlStreamReader x(data);
    // Rows and cells may leave out their r attribute. A row then follows the one before it and a
    // cell the cell before it: two bare <c> in row 4 become D4's neighbours A4 and B4.
    int nextRow = 1;
    int row = 0, nextColumn = 1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            const QStringView r = x.attributes().value("r"_L1);
            row = r.isEmpty() ? nextRow : r.toInt();
            if (row < 1 || row > MaxRows)
                return refuse(u"文件已损坏: "_s + part.path);
            nextRow = row + 1;
            nextColumn = 1;
        } else if (x.name() == u"col") {
            const int min = x.attributes().value("min"_L1).toInt();
            const int max = std::min(x.attributes().value("max"_L1).toInt(), MaxColumns);
            const double width = x.attributes().value("width"_L1).toDouble();
            // Each <col> records at most 64 columns: min 1 with max 16384 sets widths for columns
            // 1 to 64 only.
            for (int c = std::max(min, 1); c <= max && c - min < 64; ++c)
                sheet->columnWidths.insert(c, width);
        } else if (x.name() == u"mergeCell") {
            const QStringList ends = x.attributes().value("ref"_L1).toString().split(u':');
            TSheetRange m;
            if (ends.size() == 2 && parseCellRef(ends[0], &m.top, &m.left) && parseCellRef(ends[1], &m.bottom, &m.right))
                sheet->merges.append(m);
        } else if (x.name() == u"c") {
            // A cell before any <row> has no row to belong to.
            if (row == 0)
                return refuse(u"文件已损坏: "_s + part.path);
            const auto attrs = x.attributes();
            int r = row, c = nextColumn;
            if (const QStringView ref = attrs.value("r"_L1); !ref.isEmpty() && !parseCellRef(ref, &r, &c))
                return refuse(u"文件已损坏: "_s + part.path, row);
            nextColumn = c + 1;
            const QString type = attrs.value("t"_L1).toString();
            const int style = attrs.value("s"_L1).toInt();
            // A style index outside the styles read gives neither a date nor a number format.
            const bool isDate = style >= 0 && style < styles.dates.size() && styles.dates.at(style);
            QString raw;
            bool hasValue = false;
            QString inlineText;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == u"c")
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == u"v") {
                    raw = x.readElementText();
                    hasValue = true;
                } else if (x.name() == u"is") {
                    inlineText = richText(x);
                    hasValue = true;
                } else {
                    x.skipCurrentElement();
                }
            }
            // A <c> with neither <v> nor <is> carries only a style and becomes no cell.
            if (!hasValue)
                continue;
            TSheetCell cell;
            if (type == u"s") {
                bool ok = false;
                const int i = raw.toInt(&ok);
                // The shared-string index must be a whole number within the table read by
                // readSharedStrings.
                if (!ok || i < 0 || i >= strings.size())
                    return refuse(u"文件已损坏: "_s + part.path, r, c);
                cell = TextCell(strings.at(i));
            } else if (type == u"inlineStr") {
                cell = TextCell(inlineText);
            } else if (type == u"str") {
                cell = TextCell(raw);
            } else if (type == u"b") {
                cell = BooleanCell(raw.trimmed() == u"1");
            } else if (type == u"e") {
                cell = ErrorCell(raw);
            } else {
                bool ok = false;
                const double v = raw.toDouble(&ok);
                // A numeric cell whose value is not a number is left out rather than refusing the
                // file.
                if (!ok)
                    continue;
                // Only values from 0 up to, but not including, 2958466 become dates; larger or
                // negative values in date styles stay numbers.
                cell = isDate && v >= 0 && v < 2958466 ? SerialDateCell(v) : NumberCell(v);
            }
            if (style >= 0 && style < styles.codes.size())
                cell.numberFormat = styles.codes.at(style);
            // The sheet's extent grows to its farthest stored cell, so rows and columns count from
            // A1 whatever cells are empty.
            sheet->rows = std::max(sheet->rows, r);
            sheet->columns = std::max(sheet->columns, c);
            sheet->cells[{r, c}] = cell;
        }
    }
    if (x.hasError())
        return refuse(xmlError(part.path, x));
    return true;
}

bool readXlsx(const QString& fileName, TWorkbookData* book, TFormatRefusal* refusal)
{
    QString* error = &refusal->text;
    TZip zip(fileName);
    if (!zip.isOpen()) {
        *error = u"不是有效的 Excel 文件"_s;
        return false;
    }
    QStringList strings;
    TStyles styles;
    QList<TSheetPart> parts;
    int active = 0;
    // workbook.xml is required, while shared strings and styles may be absent. The checks stop at
    // the first failure, whose message is already in refusal->text.
    if (!readSheetList(zip, &parts, &active, error) || !readSharedStrings(zip, &strings, error) || !readStyles(zip, &styles, error))
        return false;
    // An opening sheet outside the sheets found falls back to the first.
    book->activeSheet = active >= 0 && active < parts.size() ? active : 0;
    for (const TSheetPart& p : parts) {
        TSheetData sheet;
        if (!readWorksheet(zip, p, strings, styles, &sheet, refusal))
            return false;
        book->sheets.append(std::move(sheet));
    }
    return true;
}

} // namespace

TSheetCell NumberCell(double value)
{
    TSheetCell c;
    c.kind = TSheetCellKind::Number;
    c.value = value;
    // Whole values below 1e15 are written without a fraction: 3.0 gives "3". Others keep 15
    // significant digits: 0.1 gives "0.1" and 1e15 gives "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        c.text = QString::number(qlonglong(value));
    else
        c.text = QString::number(value, 'g', 15);
    return c;
}

TSheetCell SerialDateCell(double serial)
{
    const qint64 days = qint64(std::floor(serial));
    // Serials below 61 count from 1899-12-31 and the rest from 1899-12-30. Serial 1 is 1900-01-01
    // and 61 is 1900-03-01, while 60 lands on 1900-03-01 as well.
    const QDate base = serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    // The fraction of a day is rounded to whole milliseconds: 45000.5 adds 43200000 ms, that is
    // 12:00:00.
    const qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    // As written, in no time zone: a day whose clocks change keeps its times of day.
    const QDateTime t = WallDateTime(base.addDays(days), QTime(0, 0)).addMSecs(ms);
    TSheetCell c;
    // A serial with no time of day, such as 45000.0, becomes a Date; any time makes a DateTime
    // with seconds in its text.
    if (t.time() == QTime(0, 0)) {
        c.kind = TSheetCellKind::Date;
        c.value = t.date();
        c.text = t.date().toString(u"yyyy-MM-dd"_s);
    } else {
        c.kind = TSheetCellKind::DateTime;
        c.value = t;
        c.text = t.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    }
    return c;
}

TSheetCell TextCell(const QString& text)
{
    TSheetCell c;
    c.kind = TSheetCellKind::Text;
    c.value = text;
    c.text = text;
    return c;
}

TSheetCell BooleanCell(bool value)
{
    TSheetCell c;
    c.kind = TSheetCellKind::Boolean;
    c.value = value;
    c.text = value ? u"TRUE"_s : u"FALSE"_s;
    return c;
}

TSheetCell ErrorCell(const QString& text)
{
    TSheetCell c;
    c.kind = TSheetCellKind::Error;
    c.value = text;
    c.text = text;
    return c;
}

// Returns the distinct date and time letters outside quotes, brackets and escaped characters, in
// the order d, m, y, h, s. "yyyy-mm-dd" gives "dmy" and "hh:mm" gives "mh". "[Red]0.00" and
// "\"days\" 0" give an empty text, so they are not dates.
QString DateFormatLetters(const QString& code)
{
    bool quoted = false;
    int bracket = 0;
    QString seen;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            // The character after a backslash, '_' or '*' is literal or padding and is skipped.
            ++i;
        } else if (ch == u'[') {
            ++bracket;
        } else if (ch == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && QStringView(u"dmyhsDMYHS").contains(ch)) {
            seen += ch.toLower();
        }
    }
    QString out;
    for (const QChar letter : u"dmyhs"_s)
        if (seen.contains(letter))
            out += letter;
    return out;
}

const TSheetCell& TSheetData::Cell(int row, int column) const
{
    // A missing cell returns a reference to one shared empty cell, which stays valid for the
    // program's life.
    static const TSheetCell empty;
    const auto it = cells.find({row, column});
    return it == cells.end() ? empty : it->second;
}

bool ReadWorkbook(const QString& fileName, TWorkbookData* book, TFormatRefusal* refusal)
{
    // Callers may pass no refusal. The refusal and the book are reset first, so nothing from an
    // earlier read is left.
    TFormatRefusal dummy;
    if (!refusal)
        refusal = &dummy;
    *refusal = TFormatRefusal();
    QString* error = &refusal->text;
    *book = TWorkbookData();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = u"无法打开文件: "_s + fileName;
        return false;
    }
    const QByteArray magic = f.read(8);
    bool ok = false;
    // A zip package is opened again by name through minizip; the compound-file format is read from
    // bytes, whole and bounded by the part limit.
    if (magic.startsWith("PK\x03\x04")) {
        f.close();
        ok = readXlsx(fileName, book, refusal);
    } else if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // The compound file is read whole and taken apart in memory.
        if (f.size() > MaxWorkbookPartSize) {
            *error = u"文件过大"_s;
        } else if (!f.seek(0)) {
            *error = u"无法读取文件: "_s + fileName;
        } else {
            const QByteArray bytes = f.readAll();
            if (bytes.size() != f.size())
                *error = u"无法读取文件: "_s + fileName;
            else
                ok = ReadXlsWorkbook(bytes, book, refusal);
        }
    } else {
        *error = u"不是有效的 Excel 文件"_s;
    }
    // Any failure leaves an empty book, so a sheet read before the failing one never reaches the
    // caller.
    if (!ok)
        *book = TWorkbookData();
    return ok;
}

// The same read with only the refusal's text kept; error may be null.
bool ReadWorkbook(const QString& fileName, TWorkbookData* book, QString* error)
{
    TFormatRefusal refusal;
    const bool ok = ReadWorkbook(fileName, book, &refusal);
    if (error)
        *error = refusal.text;
    return ok;
}

QString ImportExcelSheet(const QString& fileName, int firstRow, int firstCol, int colCount, int rowCount,
                         TVXCustomMemTable* table)
{
    TWorkbookData book;
    QString error;
    if (!ReadWorkbook(fileName, &book, &error) || book.sheets.isEmpty())
        return u"没有发现Excel,或是设置有误!"_s + u'\n' + QDir::toNativeSeparators(fileName)
               + (error.isEmpty() ? QString() : u": "_s + error);
    // The sheet the workbook opens on is imported, clamped to the sheets present.
    const TSheetData& sheet = book.sheets.at(std::clamp(book.activeSheet, 0, int(book.sheets.size()) - 1));
    table->Close();
    table->FieldDefs().Clear();
    firstRow = std::max(firstRow, 1);
    firstCol = std::max(firstCol, 1);
    // The sum is taken in 64 bits so a large rowCount cannot overflow. Data rows run from firstRow
    // + 1 to lastRow, and firstRow supplies the field names.
    const int lastRow = std::min<qint64>(qint64(firstRow) + std::max(rowCount, 0), sheet.rows);
    std::vector<int> columns;
    // Columns run from firstCol through firstCol + colCount, stopping at the sheet's last column;
    // a column with an empty header gets no field.
    for (int c = firstCol; c <= firstCol + std::max(colCount, 0) && c <= sheet.columns; ++c) {
        QString name = sheet.Text(firstRow, c).trimmed();
        if (name.isEmpty())
            continue;
        // Repeated headers get '1' appended until unique: a second "Name" becomes "Name1" and a
        // third "Name11".
        while (table->FieldDefs().IndexOf(name) >= 0)
            name += u'1';
        // Long enough for the longest value of the column.
        qsizetype longest = 100;
        // The field width is the longest text in the column's data rows, and never less than 100.
        for (int r = firstRow + 1; r <= lastRow; ++r)
            longest = std::max(longest, sheet.Text(r, c).size());
        // A column whose longest text exceeds the table's string limit becomes a memo field.
        if (longest > TVXCustomMemTable::MaxStringSize)
            table->FieldDefs().Add(name, ftMemo);
        else
            table->FieldDefs().Add(name, ftString, int(longest));
        columns.push_back(c);
    }
    // With no named column, no table is created; the field definitions stay cleared and the table
    // stays closed, and an empty text still reports success.
    if (columns.empty())
        return {};
    table->CreateTable();
    table->Open();
    table->DisableControls();
    // Controls are enabled again when the scope ends, even if an append or post throws.
    struct Enable {
        TVXCustomMemTable* t;
        ~Enable() { t->EnableControls(); }
    } enable{table};
    for (int r = firstRow + 1; r <= lastRow; ++r) {
        table->Append();
        for (size_t k = 0; k < columns.size(); ++k) {
            const QString text = sheet.Text(r, columns[k]);
            // Blank or whitespace-only texts leave the field unset rather than storing spaces.
            if (!text.trimmed().isEmpty())
                table->Fields(int(k))->SetAsString(text);
        }
        table->Post();
    }
    table->First();
    // An empty text is success; a failure returns its message for the caller to show.
    return {};
}

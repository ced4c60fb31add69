/*
 * Reads MARC records from raw bytes. SplitRecords cuts the bytes at line breaks and record
 * terminators into chunks, each tagged with its line and its place on the line. ParseRecord takes
 * one chunk through the leader, the directory and the data area, collecting the subfields that
 * Mapping lists. Each found value must pass the GB18030 byte check before it is decoded. The price
 * subfield becomes TMarcBook::price, and the other values are stored in the order of Columns,
 * which is Mapping without BookPrice. Mapping, Columns and the place table of columnOf are each
 * built once on first use.
 */
#include "uMarcReader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// Any byte up to space, control bytes included, counts as blank. The cast keeps bytes of 0x80 and
// above from counting as blank.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// The byte structure of GB18030: ASCII, two bytes (lead 81-FE, trail 40-7E or 80-FE) or four
// (81-FE, 30-39, 81-FE, 30-39). Checked by hand, so one decoder serves every value and a bad
// byte is never turned into a replacement character.
bool isGb18030(QByteArrayView v)
{
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // 0x80 and 0xFF cannot lead a sequence, and a lead byte at the very end has no second
        // byte.
        if (c == 0x80 || c == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = p[i + 1];
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
            continue;
        }
        // A second byte outside both pair ranges must be a digit that starts a four-byte sequence,
        // and all four bytes must be present.
        if (t < 0x30 || t > 0x39 || i + 3 >= n)
            return false;
        if (p[i + 2] < 0x81 || p[i + 2] > 0xFE || p[i + 3] < 0x30 || p[i + 3] > 0x39)
            return false;
        i += 4;
    }
    return true;
}

bool isAscii(QByteArrayView v)
{
    for (const char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString decode(QByteArrayView v)
{
    // Pure ASCII skips the decoder, since Latin-1 gives the same characters for those bytes.
    if (isAscii(v))
        return QString::fromLatin1(v);
    // There is one stateful decoder per thread. ParseRecord passes only values that isGb18030
    // accepted, so each value ends on a whole sequence and leaves nothing pending in the decoder.
    thread_local QStringDecoder gb("GB18030");
    return gb.decode(v);
}

// Accepts only ASCII digits, and *out is left untouched on failure. An empty view gives 0 and
// true. The callers pass four- or five-byte slices, so the value stays at most 99999.
bool digitsOf(QByteArrayView v, int* out)
{
    int n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
}

// The subfield `code` of a field: the value after its first delimiter, up to the next delimiter,
// else the field terminator, else the field's end. Null view when the field has none.
QByteArrayView subfield(QByteArrayView field, char code)
{
    qsizetype i = 0;
    while ((i = field.indexOf(TMarcReader::SubfieldDelimiter, i)) >= 0) {
        // A delimiter that is the field's last byte has no code after it and is passed over.
        if (i + 1 < field.size() && field[i + 1] == code) {
            const qsizetype start = i + 2;
            qsizetype end = field.indexOf(TMarcReader::SubfieldDelimiter, start);
            // For example, asking for code a in a field holding delimiter-a-text-delimiter-b-text
            // returns the text between the two delimiters. Asking for b there returns its text up
            // to the field terminator, or to the field's end if there is none.
            if (end < 0)
                end = field.indexOf(TMarcReader::FieldTerminator, start);
            if (end < 0)
                end = field.size();
            return field.sliced(start, end - start);
        }
        ++i;
    }
    // A default view has null data, which callers tell apart from an empty subfield: a delimiter
    // and code with nothing after them still point into the field.
    return {};
}

// The place in TMarcReader::Columns() of mapping entry m (BookPrice: -1).
qsizetype columnOf(qsizetype m)
{
    // BookPrice is not in Columns, so indexOf gives it -1.
    static const QList<qsizetype> places = [] {
        QList<qsizetype> p;
        for (const TMarcMapping& entry : TMarcReader::Mapping())
            p << TMarcReader::Columns().indexOf(entry.column);
        return p;
    }();
    return places[m];
}

} // namespace

const QList<TMarcMapping>& TMarcReader::Mapping()
{
    // Each entry ties a field tag and a subfield code to a column. The order here fixes the order
    // of Columns and of a book's values, and several entries may share a tag.
    static const QList<TMarcMapping> mapping = {
        {"010", 'a', QStringLiteral("BookIsbn")},  {"010", 'b', QStringLiteral("Grade")},
        {"010", 'd', QStringLiteral("BookPrice")}, {"101", 'a', QStringLiteral("language")},
        {"200", 'a', QStringLiteral("Name")},      {"200", 'e', QStringLiteral("YName")},
        {"200", 'f', QStringLiteral("Writer")},    {"200", 'g', QStringLiteral("Translator")},
        {"210", 'c', QStringLiteral("Publisher")}, {"210", 'd', QStringLiteral("PubDate")},
        {"215", 'a', QStringLiteral("BookPage")},  {"215", 'd', QStringLiteral("Size")},
        {"215", 'e', QStringLiteral("Attach")},    {"330", 'a', QStringLiteral("Remarks1")},
        {"690", 'a', QStringLiteral("SortCode")},  {"690", 'v', QStringLiteral("PubNum")},
    };
    return mapping;
}

const QStringList& TMarcReader::Columns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const TMarcMapping& m : Mapping())
            if (m.column != QLatin1String("BookPrice"))
                c << m.column;
        return c;
    }();
    return columns;
}

void TMarcReader::SplitRecords(QByteArrayView bytes, const std::function<void(const TMarcChunk&)>& each)
{
    // Lines and the records within a line both count from 1. A '\r' just before '\n' is left out
    // of the line's content.
    int line = 1;
    qsizetype lineStart = 0;
    // The <= reads the text after the last newline too, even when it is empty; the last flag then
    // ends the loop.
    while (lineStart <= bytes.size()) {
        qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = bytes.size();
        qsizetype contentEnd = lineEnd;
        if (contentEnd > lineStart && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        int index = 1;
        qsizetype start = lineStart;
        // The <= also reads the piece after a line's final terminator. For example, with content
        // "AB]CD" (] as terminator), the first pass gives "AB" terminated and the second gives
        // "CD" unterminated. With "AB]", the second pass gives an empty piece, which is dropped.
        while (start <= contentEnd) {
            qsizetype end = bytes.indexOf(RecordTerminator, start);
            // A terminator found at or past the content end belongs to a later line, so the piece
            // stops at the line end and is marked unterminated.
            const bool terminated = end >= 0 && end < contentEnd;
            if (!terminated)
                end = contentEnd;
            const QByteArrayView piece = bytes.sliced(start, end - start);
            // Pieces made only of blanks are dropped without taking an index, so the indexes given
            // out stay consecutive.
            if (!std::all_of(piece.begin(), piece.end(), isBlank))
                each(TMarcChunk{piece, line, index++, terminated});
            start = end + 1;
        }
        if (last)
            break;
        lineStart = lineEnd + 1;
        ++line;
    }
}

// Keeps every digit and only the first dot, drops everything else, then reads the result as a
// number. For example, "CNY12.50" keeps "12.50" and gives 12.5, while "1.2.3" keeps "1.23". Text
// with no digit gives no price and is not an error.
bool TMarcReader::PriceOf(const QString& text, std::optional<TMoney>* price)
{
    price->reset();
    QString kept;
    bool dot = false;
    bool digit = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            kept += c;
            digit = true;
        } else if (c == u'.' && !dot) {
            kept += c;
            dot = true;
        }
    }
    if (!digit)
        return true;
    const double value = kept.toDouble();
    // Far beyond any price; also keeps the amount inside TMoney's range.
    if (!std::isfinite(value) || value >= 1e12)
        return false;
    *price = TMoney::fromDouble(value);
    return true;
}

bool TMarcReader::ParseRecord(const TMarcChunk& chunk, TMarcBook* book, QString* reason)
{
    const QByteArrayView record = chunk.bytes;
    // A chunk shorter than the leader has no room for a directory.
    if (record.size() < LeaderLength) {
        *reason = QStringLiteral("记录头不足24个字节");
        return false;
    }
    // Blanks are trimmed from both ends after the leader, so stray spaces before the directory are
    // tolerated.
    QByteArrayView rest = record.sliced(LeaderLength);
    while (!rest.isEmpty() && isBlank(rest.front()))
        rest = rest.sliced(1);
    // Bytes trimmed off the end (field and record terminators among them) may be part of the
    // last field: its length counts its terminator.
    qsizetype trimmedTail = chunk.terminated ? 1 : 0;
    // For example, a terminated chunk with two trailing spaces ends with trimmedTail 3, so the
    // last field's length may reach three bytes past the trimmed data.
    while (!rest.isEmpty() && isBlank(rest.back())) {
        rest.chop(1);
        ++trimmedTail;
    }
    // The first field terminator ends the directory. The data area starts right after it, and the
    // fields' start positions count from there.
    const qsizetype fieldStart = rest.indexOf(FieldTerminator);
    if (fieldStart < 0) {
        *reason = QStringLiteral("没有字段结束符");
        return false;
    }
    const QByteArrayView directory = rest.first(fieldStart);
    const QByteArrayView data = rest.sliced(fieldStart + 1);
    // The entry count rounds halves to even, like the directory's length / 12 always has.
    const auto entries = static_cast<qsizetype>(std::nearbyint(double(directory.size()) / EntryLength));

    const QList<TMarcMapping>& mapping = Mapping();
    QList<QByteArrayView> found(mapping.size());
    for (qsizetype e = 0; e < entries; ++e) {
        // With 12-byte entries, a 30-byte directory gives 2.5, which rounds to 2 and passes. An
        // 18-byte directory gives 1.5, which rounds to 2, and the second entry fails this check.
        if ((e + 1) * EntryLength > directory.size()) {
            *reason = QStringLiteral("目录不完整");
            return false;
        }
        const QByteArrayView entry = directory.sliced(e * EntryLength, EntryLength);
        int length = 0;
        int start = 0;
        if (!digitsOf(entry.sliced(3, 4), &length) || !digitsOf(entry.sliced(7, 5), &start)) {
            *reason = QStringLiteral("目录的字段长度或起始位置不是数字");
            return false;
        }
        // A field may run past the trimmed data only by the trimmed tail; anything further means
        // the record was cut short.
        if (qsizetype(start) + length > data.size() + trimmedTail) {
            *reason = QStringLiteral("字段超出数据区,记录不完整");
            return false;
        }
        const QByteArrayView tag = entry.first(3);
        // shown clips the field to the bytes still present. A start at or past the data end gives
        // a null view, and no subfield is found in it.
        const qsizetype shown = std::min<qsizetype>(length, std::max<qsizetype>(0, data.size() - start));
        const QByteArrayView field = start < data.size() ? data.sliced(start, shown) : QByteArrayView();
        // One field can fill several columns through entries that share its tag. A later directory
        // entry with the same tag overwrites an earlier find only when it holds that subfield.
        for (qsizetype m = 0; m < mapping.size(); ++m) {
            if (tag != QByteArrayView(mapping[m].tag))
                continue;
            const QByteArrayView value = subfield(field, mapping[m].code);
            if (value.data() != nullptr)
                found[m] = value;
        }
    }

    // The book is reset first, so a reused TMarcBook keeps nothing from an earlier record. Each
    // value starts as a null string, which the importer writes as a typed null.
    book->values.clear();
    book->price.reset();
    const QStringList& columns = Columns();
    book->values.resize(columns.size());
    for (qsizetype m = 0; m < mapping.size(); ++m) {
        if (found[m].data() == nullptr)
            continue;
        if (!isGb18030(found[m])) {
            *reason = QStringLiteral("%1 不是有效的GBK编码").arg(mapping[m].column);
            return false;
        }
        const QString text = decode(found[m]);
        if (mapping[m].column == QLatin1String("BookPrice")) {
            // A price that fails PriceOf fails the whole record. A price text with no digit just
            // leaves the price empty.
            if (!PriceOf(text, &book->price)) {
                *reason = QStringLiteral("价格超出范围");
                return false;
            }
            continue;
        }
        // A null decode is stored as an empty, non-null string. This keeps a subfield that is
        // present but empty apart from an absent one, which stays null.
        book->values[columnOf(m)] = text.isNull() ? QStringLiteral("") : text;
    }
    return true;
}

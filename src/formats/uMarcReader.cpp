#include "uMarcReader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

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
        if (c == 0x80 || c == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = p[i + 1];
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
            continue;
        }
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
    if (isAscii(v))
        return QString::fromLatin1(v);
    thread_local QStringDecoder gb("GB18030");
    return gb.decode(v);
}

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
        if (i + 1 < field.size() && field[i + 1] == code) {
            const qsizetype start = i + 2;
            qsizetype end = field.indexOf(TMarcReader::SubfieldDelimiter, start);
            if (end < 0)
                end = field.indexOf(TMarcReader::FieldTerminator, start);
            if (end < 0)
                end = field.size();
            return field.sliced(start, end - start);
        }
        ++i;
    }
    return {};
}

qsizetype trimmedSize(QByteArrayView v)
{
    qsizetype n = v.size();
    while (n > 0 && isBlank(v[n - 1]))
        --n;
    return n;
}

// The record length a leader states: its first five bytes as a number; 0 when they are zeros or
// not digits, as files of one record per line often leave them.
int statedLength(QByteArrayView record)
{
    int n = 0;
    return record.size() >= 5 && digitsOf(record.first(5), &n) ? n : 0;
}

// Whether a record's bytes agree with the length its leader states. A record ended by its record
// terminator has that many bytes with it. One that ends with its line may have lost its last
// terminators (the record's and its last field's) with the blanks trimmed off the line; no other
// byte may be missing or more. `kept`: the record's size without the blanks at its end.
bool lengthAgrees(QByteArrayView record, qsizetype kept, bool terminated, int stated)
{
    if (terminated)
        return record.size() + 1 == stated;
    return kept <= stated && stated <= record.size() + 2;
}

// The base address a leader states: the place of the directory's terminator plus one, from its
// bytes 12-16; 0 when they are zeros or not digits.
int statedBase(QByteArrayView record)
{
    int n = 0;
    return record.size() >= 17 && digitsOf(record.sliced(12, 5), &n) ? n : 0;
}

// Whether the walk checks only where a record's parts stand (enough to tell where a record ends
// in a file) or also that no terminator stands inside the directory or a field's data.
enum class TWalk { Structure, Whole };

// Walks one record: its leader, its length against the leader's, its directory (whole entries
// ending where the leader's base address says, when it states one; at least one entry), and its
// fields, each of which must end with the field terminator exactly where its directory entry says
// and, for a whole walk, hold no field or record terminator before that place. `field` hears
// each entry's tag and field, in directory order. False with the reason (the program's text) at
// the first fault. `kept`: the record's size without the blanks at its end.
template <class Field>
bool walkRecord(QByteArrayView record, qsizetype kept, bool terminated, TWalk walk, Field&& field, QString* reason)
{
    if (record.size() < TMarcReader::LeaderLength) {
        *reason = QStringLiteral("记录头不足24个字节");
        return false;
    }
    const int stated = statedLength(record);
    if (stated > 0 && !lengthAgrees(record, kept, terminated, stated)) {
        *reason = QStringLiteral("记录长度与记录头不符:应为 %1 个字节,实有 %2 个字节")
                      .arg(stated)
                      .arg(record.size() + (terminated ? 1 : 0));
        return false;
    }
    qsizetype from = TMarcReader::LeaderLength;
    while (from < kept && isBlank(record[from]))
        ++from;
    const QByteArrayView rest = record.sliced(from);
    // The blanks at the end (field and record terminators among them) are not read into values,
    // but the last field's terminator may stand among them.
    const qsizetype restKept = std::max<qsizetype>(0, kept - from);
    const qsizetype fieldStart = rest.first(restKept).indexOf(TMarcReader::FieldTerminator);
    if (fieldStart < 0) {
        *reason = QStringLiteral("没有字段结束符");
        return false;
    }
    const QByteArrayView directory = rest.first(fieldStart);
    // A leader that states its base address says where the directory ends: a terminator before
    // that place stands inside the directory, and the directory is whole entries.
    if (const int base = statedBase(record); base > 0) {
        if (from + fieldStart + 1 != base) {
            *reason = QStringLiteral("目录没有在记录头给出的数据起始位置结束");
            return false;
        }
        if (directory.size() % TMarcReader::EntryLength != 0) {
            *reason = QStringLiteral("目录不完整");
            return false;
        }
    }
    if (walk == TWalk::Whole && directory.contains(TMarcReader::RecordTerminator)) {
        *reason = QStringLiteral("目录中有记录结束符");
        return false;
    }
    // A subfield delimiter belongs to a field's data: in an entry's tag it would make the field
    // one of no known tag, passed over without a word.
    if (walk == TWalk::Whole && directory.contains(TMarcReader::SubfieldDelimiter)) {
        *reason = QStringLiteral("目录中有子字段分隔符");
        return false;
    }
    const QByteArrayView data = rest.sliced(fieldStart + 1);
    const qsizetype filled = restKept - fieldStart - 1;
    // The furthest place a field's terminator may stand: the data area's last byte, or just past
    // it, where the record terminator stands (or stood, when the record lost both terminators
    // with its line's end) and the last field lost its own.
    const qsizetype lastEnd = data.size();
    // The entry count rounds halves to even, like the directory's length / 12 always has.
    const auto entries = static_cast<qsizetype>(std::nearbyint(double(directory.size()) / TMarcReader::EntryLength));
    if (entries == 0) {
        *reason = QStringLiteral("目录中没有字段");
        return false;
    }
    qsizetype furthest = 0;
    for (qsizetype e = 0; e < entries; ++e) {
        if ((e + 1) * TMarcReader::EntryLength > directory.size()) {
            *reason = QStringLiteral("目录不完整");
            return false;
        }
        const QByteArrayView entry = directory.sliced(e * TMarcReader::EntryLength, TMarcReader::EntryLength);
        int length = 0;
        int start = 0;
        if (!digitsOf(entry.sliced(3, 4), &length) || !digitsOf(entry.sliced(7, 5), &start)) {
            *reason = QStringLiteral("目录的字段长度或起始位置不是数字");
            return false;
        }
        const qsizetype end = qsizetype(start) + length - 1;   // the field terminator's place
        if (end > lastEnd) {
            *reason = QStringLiteral("字段超出数据区,记录不完整");
            return false;
        }
        // A terminator missing at its place is a damaged record, unless the place lies in the
        // blanks at the record's end with no terminator before it there (it went with them).
        if (end >= 0 && !(end < data.size() && data[end] == TMarcReader::FieldTerminator)
            && (end < filled
                || data.sliced(filled, std::min(end, data.size()) - filled).contains(TMarcReader::FieldTerminator))) {
            *reason = QStringLiteral("%1 字段没有在目录给出的长度处结束").arg(QString::fromLatin1(entry.first(3)));
            return false;
        }
        // A terminator before that place: a byte of the field was overwritten, or the field was
        // cut and the directory no longer tells its bytes.
        if (walk == TWalk::Whole && end > start) {
            const QByteArrayView bytes = data.sliced(start, std::min(end, data.size()) - start);
            for (const char separator : {TMarcReader::FieldTerminator, TMarcReader::RecordTerminator})
                if (bytes.contains(separator)) {
                    *reason = QStringLiteral("%1 字段的数据中有%2")
                                  .arg(QString::fromLatin1(entry.first(3)), separator == TMarcReader::FieldTerminator
                                                                                ? QStringLiteral("字段结束符")
                                                                                : QStringLiteral("记录结束符"));
                    return false;
                }
        }
        furthest = std::max(furthest, end + 1);
        const qsizetype shown = std::min<qsizetype>(length, std::max<qsizetype>(0, filled - start));
        field(entry.first(3), start < filled ? data.sliced(start, shown) : QByteArrayView());
    }
    // Without a stated length the fields alone tell where the record ends: bytes after the last
    // of them belong to no field of this record.
    if (stated == 0 && furthest < filled) {
        *reason = QStringLiteral("数据区末尾有目录之外的内容");
        return false;
    }
    return true;
}

// For walks that only check a record.
void ignoreField(QByteArrayView, QByteArrayView)
{
}

// Whether `piece` holds one record and no more: the length its leader states, or, when it states
// none, its fields.
bool holdsOneRecord(QByteArrayView piece, bool terminated)
{
    const qsizetype kept = trimmedSize(piece);
    if (const int stated = statedLength(piece); stated > 0)
        return lengthAgrees(piece, kept, terminated, stated);
    QString reason;
    return walkRecord(piece, kept, terminated, TWalk::Structure, ignoreField, &reason);
}

// Whether `v` starts with a leader as ISO 2709 writes it: the record length (five digits),
// indicator and subfield code counts of 2, the base address (five digits, the place after the
// directory's terminator when it is not 0) and the entry map's lengths 4 and 5.
bool looksLikeLeader(QByteArrayView v)
{
    if (v.size() < TMarcReader::LeaderLength || v[10] != '2' || v[11] != '2' || v[20] != '4' || v[21] != '5')
        return false;
    int length = 0;
    int base = 0;
    if (!digitsOf(v.first(5), &length) || !digitsOf(v.sliced(12, 5), &base))
        return false;
    return base == 0
           || (base > TMarcReader::LeaderLength && base <= v.size() && v[base - 1] == TMarcReader::FieldTerminator);
}

// No record is longer than its leader's five digits can say.
constexpr qsizetype LongestRecord = 99999;

// Where, inside a damaged piece, a whole record starts at its own leader and runs to the piece's
// end; 0 when none does. Only the piece's last LongestRecord bytes (its trailing blanks aside) are
// searched, however long it is.
qsizetype nextRecordIn(QByteArrayView piece, bool terminated)
{
    const qsizetype kept = trimmedSize(piece);
    QString reason;
    for (qsizetype at = std::max<qsizetype>(1, kept - LongestRecord); at + TMarcReader::LeaderLength <= kept; ++at) {
        const QByteArrayView candidate = piece.sliced(at);
        if (looksLikeLeader(candidate)
            && walkRecord(candidate, kept - at, terminated, TWalk::Structure, ignoreField, &reason))
            return at;
    }
    return 0;
}

// The place in TMarcReader::Columns() of mapping entry m (BookPrice: -1).
qsizetype columnOf(qsizetype m)
{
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
    qint64 records = 0;
    const auto chunk = [&](QByteArrayView record, int line, int index, bool terminated) {
        each(TMarcChunk{record, line, index, terminated, ++records, record.data() - bytes.data()});
    };
    int line = 1;
    qsizetype lineStart = 0;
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
        while (start <= contentEnd) {
            qsizetype end = bytes.indexOf(RecordTerminator, start);
            bool terminated = end >= 0 && end < contentEnd;
            if (!terminated)
                end = contentEnd;
            const QByteArrayView piece = bytes.sliced(start, end - start);
            if (std::all_of(piece.begin(), piece.end(), isBlank)) {
                start = end + 1;
                continue;
            }
            // A record that lost its end (its terminator among it) runs into the next one: the
            // damaged part is a record of its own, and the next starts at its leader.
            if (!holdsOneRecord(piece, terminated)) {
                if (const qsizetype next = nextRecordIn(piece, terminated); next > 0) {
                    chunk(piece.first(next), line, index++, false);
                    start += next;
                    continue;
                }
                // A record terminator where another byte of the record stood cuts the record in
                // pieces: they are one damaged record, read (and refused) as one. The piece after
                // the terminator is more of it when it holds something, starts no record of its
                // own and either completes the record or holds none by itself.
                while (terminated) {
                    qsizetype nextEnd = bytes.indexOf(RecordTerminator, end + 1);
                    const bool nextTerminated = nextEnd >= 0 && nextEnd < contentEnd;
                    if (!nextTerminated)
                        nextEnd = contentEnd;
                    const QByteArrayView next = bytes.sliced(end + 1, nextEnd - end - 1);
                    const QByteArrayView joined = bytes.sliced(start, nextEnd - start);
                    if (joined.size() > LongestRecord || std::all_of(next.begin(), next.end(), isBlank)
                        || looksLikeLeader(next))
                        break;
                    const bool whole = holdsOneRecord(joined, nextTerminated);
                    if (!whole && holdsOneRecord(next, nextTerminated))
                        break;
                    end = nextEnd;
                    terminated = nextTerminated;
                    if (whole)
                        break;
                }
            }
            chunk(bytes.sliced(start, end - start), line, index++, terminated);
            start = end + 1;
        }
        if (last)
            break;
        lineStart = lineEnd + 1;
        ++line;
    }
}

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

namespace {

// ParseRecord's reading: false with the reason.
bool readRecord(const TMarcChunk& chunk, TMarcBook* book, QString* reason)
{
    const QList<TMarcMapping>& mapping = TMarcReader::Mapping();
    QList<QByteArrayView> found(mapping.size());
    const auto field = [&](QByteArrayView tag, QByteArrayView bytes) {
        // Tags are three bytes: compared in place, which reading a large file notices.
        for (qsizetype m = 0; m < mapping.size(); ++m) {
            const char* mapped = mapping[m].tag;
            if (tag[0] != mapped[0] || tag[1] != mapped[1] || tag[2] != mapped[2])
                continue;
            const QByteArrayView value = subfield(bytes, mapping[m].code);
            if (value.data() != nullptr)
                found[m] = value;
        }
    };
    if (!walkRecord(chunk.bytes, trimmedSize(chunk.bytes), chunk.terminated, TWalk::Whole, field, reason))
        return false;

    book->values.clear();
    book->price.reset();
    const QStringList& columns = TMarcReader::Columns();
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
            if (!TMarcReader::PriceOf(text, &book->price)) {
                *reason = QStringLiteral("价格超出范围");
                return false;
            }
            continue;
        }
        book->values[columnOf(m)] = text.isNull() ? QStringLiteral("") : text;
    }
    return true;
}

} // namespace

bool TMarcReader::ParseRecord(const TMarcChunk& chunk, TMarcBook* book, TFormatRefusal* refusal)
{
    QString reason;
    if (readRecord(chunk, book, &reason))
        return true;
    *refusal = TFormatRefusal();
    refusal->text = reason;
    refusal->record = chunk.record;
    refusal->offset = chunk.offset;
    return false;
}

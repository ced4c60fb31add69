#include "uXlsReader.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Why a file is not read: the text the reader gives, with the sheet and cell being read when it
// lies in one (added on the way out of the sheet's reading). Thrown from wherever the reading
// finds it and caught once, in ReadXlsWorkbook.
struct TXlsRefusal {
    TFormatRefusal refusal;
};

[[noreturn]] void refuse(const QString& text)
{
    TXlsRefusal r;
    r.refusal.text = text;
    throw r;
}

[[noreturn]] void damaged(const QString& what)
{
    refuse(u"文件已损坏: "_s + what);
}

// Bytes whose every read is checked: a read that would leave them refuses the file as damaged,
// naming what was being read (and where, for a record of the workbook stream).
class TBytes {
public:
    TBytes() = default;
    TBytes(QByteArrayView bytes, const QString& what, qint64 at = -1) : m_bytes(bytes), m_what(what), m_at(at) {}

    qint64 size() const { return m_bytes.size(); }
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= m_bytes.size() && n <= m_bytes.size() - at; }
    QByteArrayView view(qint64 at, qint64 n) const
    {
        need(at, n);
        return m_bytes.sliced(qsizetype(at), qsizetype(n));
    }
    // Bytes at..at + n, read with the same name.
    TBytes part(qint64 at, qint64 n) const { return TBytes(view(at, n), m_what, m_at); }
    TBytes from(qint64 at) const { return part(at, size() - at); }
    quint8 u8(qint64 at) const
    {
        need(at, 1);
        return quint8(m_bytes[qsizetype(at)]);
    }
    quint16 u16(qint64 at) const
    {
        need(at, 2);
        return qFromLittleEndian<quint16>(m_bytes.data() + at);
    }
    quint32 u32(qint64 at) const
    {
        need(at, 4);
        return qFromLittleEndian<quint32>(m_bytes.data() + at);
    }
    quint64 u64(qint64 at) const
    {
        need(at, 8);
        return qFromLittleEndian<quint64>(m_bytes.data() + at);
    }
    double f64(qint64 at) const { return std::bit_cast<double>(u64(at)); }
    [[noreturn]] void fail() const
    {
        damaged(m_at < 0 ? m_what : u"%1 (第 %2 字节处)"_s.arg(m_what).arg(m_at));
    }

private:
    void need(qint64 at, qint64 n) const
    {
        if (!has(at, n))
            fail();
    }

    QByteArrayView m_bytes;
    QString m_what;
    qint64 m_at = -1;
};

// ---------------------------------------------------------------------------- compound file

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 NoEntry = 0xFFFFFFFF;
constexpr quint32 MiniSectorSize = 64;

// A compound file held in memory: its header, its sector allocation tables and its directory,
// each checked against the file before it is used.
class TCompoundFile {
public:
    explicit TCompoundFile(const QByteArray& file);

    // The stream among the root storage's children named one of names (compared ignoring
    // case; an earlier name wins); none when there is no such stream.
    std::optional<QByteArray> stream(const QStringList& names);

private:
    struct TEntry {
        QString name;
        quint8 type = 0;   // 1 storage, 2 stream, 5 root
        quint32 left = NoEntry, right = NoEntry, child = NoEntry;
        quint32 start = 0;
        quint64 size = 0;
    };

    // The bytes of a sector; the file's last sector may be cut short.
    QByteArrayView sector(quint32 n, const QString& what) const;
    // The sectors of a chain of the allocation table, from start to its end.
    std::vector<quint32> chain(quint32 start, const QString& what) const;
    // The entries of an allocation table held in the sectors given.
    std::vector<quint32> table(const std::vector<quint32>& sectors, const QString& what) const;
    // size bytes from a chain of sectors (the allocation table's) or of mini sectors.
    QByteArray read(quint32 start, quint64 size, bool mini, const QString& what) const;
    void loadMiniStream();

    QByteArrayView m_file;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;   // sectors after the header, the last perhaps cut short
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = EndOfChain;
    std::vector<quint32> m_fat;
    bool m_miniLoaded = false;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    std::vector<TEntry> m_entries;
};

const QString HeaderWhat = u"复合文档的文件头"_s;
const QString FatWhat = u"复合文档的扇区分配表"_s;
const QString DirectoryWhat = u"复合文档的目录"_s;
const QString MiniWhat = u"复合文档的小扇区"_s;
const QString StreamWhat = u"工作簿流的扇区链"_s;

TCompoundFile::TCompoundFile(const QByteArray& file) : m_file(file)
{
    const TBytes header(file, HeaderWhat);
    if (file.size() < 512 || header.view(0, 8) != QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        refuse(u"不是有效的 Excel 文件"_s);
    const quint16 major = header.u16(0x1A);
    const quint16 shift = header.u16(0x1E);
    if ((major != 3 && major != 4) || header.u16(0x1C) != 0xFFFE || (shift != 9 && shift != 12) || header.u16(0x20) != 6)
        damaged(HeaderWhat);
    m_sectorSize = 1u << shift;
    if (file.size() < qsizetype(m_sectorSize))
        damaged(HeaderWhat);
    m_sectorCount = quint32((quint64(file.size()) + m_sectorSize - 1) / m_sectorSize - 1);
    const quint32 fatCount = header.u32(0x2C);
    const quint32 firstDirectory = header.u32(0x30);
    m_miniCutoff = header.u32(0x38);
    m_firstMiniFat = header.u32(0x3C);
    quint32 difat = header.u32(0x44);
    if (fatCount == 0 || fatCount > m_sectorCount)
        damaged(FatWhat);

    // The sectors of the allocation table: the first 109 named in the header, the others in
    // the chain of DIFAT sectors, each ending with the next one's number.
    std::vector<quint32> fatSectors;
    for (quint32 i = 0; i < std::min<quint32>(fatCount, 109); ++i)
        fatSectors.push_back(header.u32(0x4C + 4 * qint64(i)));
    std::vector<bool> seen(m_sectorCount);
    const quint32 perSector = m_sectorSize / 4 - 1;
    while (fatSectors.size() < fatCount) {
        if (difat >= m_sectorCount || seen[difat])
            damaged(FatWhat);
        seen[difat] = true;
        const TBytes d(sector(difat, FatWhat), FatWhat);
        for (quint32 i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(d.u32(4 * qint64(i)));
        difat = d.u32(4 * qint64(perSector));
    }
    m_fat = table(fatSectors, FatWhat);

    // The directory: 128-byte entries, the root storage first.
    for (const quint32 s : chain(firstDirectory, DirectoryWhat)) {
        const TBytes d(sector(s, DirectoryWhat), DirectoryWhat);
        if (d.size() != m_sectorSize)
            damaged(DirectoryWhat);
        for (qint64 at = 0; at < d.size(); at += 128) {
            const TBytes e = d.part(at, 128);
            TEntry entry;
            const quint16 nameBytes = e.u16(64);
            if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0)
                for (qint64 i = 0; i < nameBytes / 2 - 1; ++i)
                    entry.name += QChar(e.u16(2 * i));
            entry.type = e.u8(66);
            entry.left = e.u32(68);
            entry.right = e.u32(72);
            entry.child = e.u32(76);
            entry.start = e.u32(116);
            // Files of version 3 keep only the size's low half; the high half may hold anything.
            entry.size = major == 3 ? e.u32(120) : e.u64(120);
            m_entries.push_back(entry);
        }
    }
    if (m_entries.empty() || m_entries[0].type != 5)
        damaged(DirectoryWhat);
}

QByteArrayView TCompoundFile::sector(quint32 n, const QString& what) const
{
    if (n >= m_sectorCount)
        damaged(what);
    const qint64 at = (qint64(n) + 1) * m_sectorSize;
    return TBytes(m_file, what).view(at, std::min<qint64>(m_sectorSize, m_file.size() - at));
}

std::vector<quint32> TCompoundFile::chain(quint32 start, const QString& what) const
{
    std::vector<quint32> out;
    std::vector<bool> seen(m_fat.size());
    for (quint32 s = start; s != EndOfChain; s = m_fat[s]) {
        if (s >= m_fat.size() || seen[s])
            damaged(what);
        seen[s] = true;
        out.push_back(s);
    }
    return out;
}

std::vector<quint32> TCompoundFile::table(const std::vector<quint32>& sectors, const QString& what) const
{
    std::vector<quint32> out;
    out.reserve(sectors.size() * (m_sectorSize / 4));
    for (const quint32 s : sectors) {
        const TBytes d(sector(s, what), what);
        if (d.size() != m_sectorSize)
            damaged(what);
        for (qint64 at = 0; at < d.size(); at += 4)
            out.push_back(d.u32(at));
    }
    return out;
}

QByteArray TCompoundFile::read(quint32 start, quint64 size, bool mini, const QString& what) const
{
    const std::vector<quint32>& links = mini ? m_miniFat : m_fat;
    const quint32 unit = mini ? MiniSectorSize : m_sectorSize;
    // A stream cannot be longer than what holds it; checked before anything is reserved.
    if (size > quint64(mini ? m_miniStream.size() : m_file.size()))
        damaged(what);
    QByteArray out;
    out.reserve(qsizetype(size));
    std::vector<bool> seen(links.size());
    quint32 s = start;
    while (quint64(out.size()) < size) {
        if (s >= links.size() || seen[s])
            damaged(what);
        seen[s] = true;
        const quint64 take = std::min<quint64>(unit, size - quint64(out.size()));
        if (mini)
            out.append(TBytes(m_miniStream, what).view(qint64(s) * unit, qint64(take)));
        else
            out.append(TBytes(sector(s, what), what).view(0, qint64(take)));
        s = links[s];
    }
    return out;
}

void TCompoundFile::loadMiniStream()
{
    if (m_miniLoaded)
        return;
    m_miniLoaded = true;
    m_miniFat = table(chain(m_firstMiniFat, MiniWhat), MiniWhat);
    m_miniStream = read(m_entries[0].start, m_entries[0].size, false, MiniWhat);
}

std::optional<QByteArray> TCompoundFile::stream(const QStringList& names)
{
    // The root's children: a tree through the entries' left and right links from the root's child.
    std::vector<quint32> children;
    std::vector<bool> seen(m_entries.size());
    std::vector<quint32> todo{m_entries[0].child};
    while (!todo.empty()) {
        const quint32 e = todo.back();
        todo.pop_back();
        if (e == NoEntry)
            continue;
        if (e >= m_entries.size() || seen[e])
            damaged(DirectoryWhat);
        seen[e] = true;
        children.push_back(e);
        todo.push_back(m_entries[e].left);
        todo.push_back(m_entries[e].right);
    }
    for (const QString& name : names)
        for (const quint32 e : children) {
            const TEntry& entry = m_entries[e];
            if (entry.type != 2 || entry.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Streams shorter than the cutoff live in the mini stream, in 64-byte sectors.
            const bool mini = entry.size < m_miniCutoff;
            if (mini)
                loadMiniStream();
            return read(entry.start, entry.size, mini, StreamWhat);
        }
    return std::nullopt;
}

// ---------------------------------------------------------------------------- records

namespace rt {
constexpr quint16 Formula = 0x0006;
constexpr quint16 Eof = 0x000A;
constexpr quint16 DateMode = 0x0022;
constexpr quint16 FilePass = 0x002F;
constexpr quint16 Continue = 0x003C;
constexpr quint16 Window1 = 0x003D;
constexpr quint16 CodePage = 0x0042;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 MulRk = 0x00BD;
constexpr quint16 RString = 0x00D6;
constexpr quint16 Xf = 0x00E0;
constexpr quint16 Sst = 0x00FC;
constexpr quint16 LabelSst = 0x00FD;
constexpr quint16 Number = 0x0203;
constexpr quint16 Label = 0x0204;
constexpr quint16 BoolErr = 0x0205;
constexpr quint16 String = 0x0207;
constexpr quint16 Rk = 0x027E;
constexpr quint16 Format = 0x041E;
constexpr quint16 Bof = 0x0809;
} // namespace rt

const QString RecordWhat = u"工作簿的记录"_s;

struct TRecord {
    quint16 type = 0;
    TBytes data;
};

// The records of the workbook stream from one offset up to an end, each a type, a length and
// that many bytes.
class TRecords {
public:
    TRecords(const QByteArray& stream, qint64 from, qint64 end) : m_stream(stream, RecordWhat), m_pos(from), m_end(end) {}

    bool atEnd() const { return m_pos >= m_end; }
    qint64 pos() const { return m_pos; }
    TRecord next()
    {
        const TBytes limit(m_stream.view(0, m_end), RecordWhat, m_pos);
        const quint16 type = limit.u16(m_pos);
        const quint16 length = limit.u16(m_pos + 2);
        TRecord r{type, TBytes(limit.view(m_pos + 4, length), RecordWhat, m_pos)};
        m_pos += 4 + qint64(length);
        return r;
    }
    bool nextIs(quint16 type) const
    {
        return m_pos + 4 <= m_end && m_stream.u16(m_pos) == type;
    }

private:
    TBytes m_stream;
    qint64 m_pos;
    qint64 m_end;
};

// The data of a record and of the CONTINUE records that follow it, read as one. Where a
// CONTINUE cuts the characters of a string, it begins with a byte telling whether the rest of
// them take one byte each or two.
class TPieces {
public:
    explicit TPieces(const TBytes& first) { m_pieces.push_back(first); }
    void add(const TBytes& piece) { m_pieces.push_back(piece); }

    bool atEnd()
    {
        skipEmpty();
        return m_piece >= m_pieces.size();
    }
    quint8 u8()
    {
        skipEmpty();
        const quint8 v = current().u8(m_pos);
        ++m_pos;
        return v;
    }
    quint16 u16()
    {
        const quint16 low = u8();
        return quint16(low | quint16(u8()) << 8);
    }
    quint32 u32()
    {
        const quint32 low = u16();
        return low | quint32(u16()) << 16;
    }
    void skip(quint64 n)
    {
        while (n > 0) {
            skipEmpty();
            const qint64 take = qint64(std::min<quint64>(n, quint64(current().size() - m_pos)));
            m_pos += take;
            n -= quint64(take);
        }
    }
    // count characters, one byte (Latin-1) or two (UTF-16) each.
    QString chars(quint32 count, bool wide)
    {
        QString out;
        if (count == 0)
            return out;
        out.reserve(qsizetype(std::min<quint64>(count, quint64(current().size()))));
        while (count > 0) {
            if (m_pos == current().size()) {
                ++m_piece;
                m_pos = 0;
                wide = current().u8(0) & 0x01;
                m_pos = 1;
                continue;
            }
            const qint64 left = current().size() - m_pos;
            const quint32 n = quint32(std::min<qint64>(count, wide ? left / 2 : left));
            if (n == 0)   // half a character before the cut
                current().fail();
            const QByteArrayView bytes = current().view(m_pos, qint64(n) * (wide ? 2 : 1));
            if (wide) {
                for (quint32 i = 0; i < n; ++i)
                    out += QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
            } else {
                out += QString::fromLatin1(bytes);
            }
            m_pos += bytes.size();
            count -= n;
        }
        return out;
    }

private:
    const TBytes& current() const
    {
        if (m_piece >= m_pieces.size())
            m_pieces.back().fail();
        return m_pieces[m_piece];
    }
    void skipEmpty()
    {
        while (m_piece < m_pieces.size() && m_pos >= m_pieces[m_piece].size()) {
            ++m_piece;
            m_pos = 0;
        }
    }

    std::vector<TBytes> m_pieces;
    size_t m_piece = 0;
    qint64 m_pos = 0;
};

// A string of a BIFF8 record: its length in characters (one byte or two), a byte of flags, and
// for the shared strings the counts of formatting runs and of extended data, which follow the
// characters and are skipped.
QString unicodeString(TPieces& p, bool shortLength, bool rich)
{
    const quint32 count = shortLength ? p.u8() : p.u16();
    const quint8 flags = p.u8();
    const quint32 runs = rich && (flags & 0x08) ? p.u16() : 0;
    const quint32 extended = rich && (flags & 0x04) ? p.u32() : 0;
    const QString s = p.chars(count, flags & 0x01);
    p.skip(quint64(runs) * 4);
    p.skip(extended);
    return s;
}

QString unicodeString(const TBytes& bytes, bool shortLength)
{
    TPieces p(bytes);
    return unicodeString(p, shortLength, false);
}

// A number in 30 bits: an integer or the high half of a double, perhaps a hundredth of it.
double rkValue(quint32 rk)
{
    double v = rk & 0x02 ? double(qint32(rk) >> 2) : std::bit_cast<double>(quint64(rk & 0xFFFFFFFC) << 32);
    if (rk & 0x01)
        v /= 100;
    return v;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return u"#NULL!"_s;
    case 0x07: return u"#DIV/0!"_s;
    case 0x0F: return u"#VALUE!"_s;
    case 0x17: return u"#REF!"_s;
    case 0x1D: return u"#NAME?"_s;
    case 0x24: return u"#NUM!"_s;
    default: return u"#N/A"_s;
    }
}

// The text encoding of a BIFF5 workbook's code page.
const char* codePageName(quint16 codePage)
{
    switch (codePage) {
    case 367: return "US-ASCII";
    case 437: return "IBM437";
    case 720: return "IBM720";
    case 737: return "IBM737";
    case 775: return "IBM775";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 855: return "IBM855";
    case 857: return "IBM857";
    case 858: return "IBM858";
    case 860: return "IBM860";
    case 861: return "IBM861";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 864: return "IBM864";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 869: return "IBM869";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "GB18030";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1200: return "UTF-16LE";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: case 0x8001: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: case 0x8000: return "macintosh";
    default: return nullptr;
    }
}

enum class TDateKind { None, Date, DateTime, Time };

// What a number format shows of a date: the built-in formats by their number, the others by
// the letters of their code.
TDateKind dateKindOf(quint16 id, const QHash<quint16, QString>& codes)
{
    switch (id) {
    case 14: case 15: case 16: case 17: return TDateKind::Date;
    case 18: case 19: case 20: case 21: case 45: case 46: case 47: return TDateKind::Time;
    case 22: return TDateKind::DateTime;
    default: break;
    }
    const auto it = codes.find(id);
    if (it == codes.end())
        return TDateKind::None;
    const QString letters = DateFormatLetters(*it);
    if (letters.isEmpty())
        return TDateKind::None;
    const bool d = letters.contains(u'd'), m = letters.contains(u'm'), y = letters.contains(u'y');
    const bool h = letters.contains(u'h'), s = letters.contains(u's');
    if (y && m && d && h)
        return TDateKind::DateTime;
    if ((y && m) || (m && d))
        return TDateKind::Date;
    if (h || s || m)
        return TDateKind::Time;
    return TDateKind::Date;
}

struct TSheetEntry {
    qint64 offset = 0;
    quint8 type = 0;     // 0 worksheet; charts, macro sheets and modules hold no cells read here
    QByteArray rawName;  // BIFF5: in the code page, decoded once it is known
};

class TBiffReader {
public:
    explicit TBiffReader(const QByteArray& stream) : m_stream(stream) {}
    void read(TWorkbookData* book);

private:
    qint64 readGlobals(std::vector<TSheetEntry>* entries, TWorkbookData* book);
    void readSheet(qint64 from, qint64 end, TSheetData* sheet);
    // The sheet's records; *row and *column follow the cell being read.
    void readSheetRecords(qint64 from, qint64 end, TSheetData* sheet, int* row, int* column);
    QString decode(QByteArrayView bytes);
    TSheetCell valueCell(double v, quint16 xf) const;
    static void put(TSheetData* sheet, quint16 row, quint32 column, const TSheetCell& cell);

    const QByteArray& m_stream;
    bool m_biff8 = true;
    bool m_1904 = false;
    QStringDecoder m_decoder;
    QStringList m_strings;
    std::vector<TDateKind> m_xfDates;
    std::vector<QString> m_xfCodes;
};

QString TBiffReader::decode(QByteArrayView bytes)
{
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

void TBiffReader::read(TWorkbookData* book)
{
    std::vector<TSheetEntry> entries;
    const qint64 globalsEnd = readGlobals(&entries, book);
    // Each worksheet's records run from its offset up to the next sheet's (or the stream's end),
    // so no byte is read for two sheets.
    std::vector<size_t> order;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != 0)
            continue;
        if (entries[i].offset < globalsEnd || entries[i].offset >= m_stream.size())
            damaged(u"工作表“%1”的位置"_s.arg(book->sheets[qsizetype(i)].name));
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].offset < entries[b].offset; });
    for (size_t k = 0; k < order.size(); ++k) {
        const qint64 end = k + 1 < order.size() ? entries[order[k + 1]].offset : m_stream.size();
        if (end == entries[order[k]].offset)
            damaged(u"工作表“%1”的位置"_s.arg(book->sheets[qsizetype(order[k])].name));
        readSheet(entries[order[k]].offset, end, &book->sheets[qsizetype(order[k])]);
    }
}

qint64 TBiffReader::readGlobals(std::vector<TSheetEntry>* entries, TWorkbookData* book)
{
    TRecords records(m_stream, 0, m_stream.size());
    if (records.atEnd())
        damaged(RecordWhat);
    const TRecord bof = records.next();
    if (bof.type == 0x0009 || bof.type == 0x0209 || bof.type == 0x0409)
        refuse(u"不支持 Excel 5.0 以前的文件格式"_s);
    if (bof.type != rt::Bof)
        damaged(u"工作簿的起始记录"_s);
    const quint16 version = bof.data.u16(0);
    if (version != 0x0600 && version != 0x0500)
        refuse(u"不支持的 Excel 文件版本"_s);
    m_biff8 = version == 0x0600;

    std::optional<quint16> codePage;
    std::vector<quint16> xfFormats;
    QHash<quint16, QString> codes;
    QHash<quint16, QByteArray> rawCodes;
    bool window = false;
    for (bool done = false; !done;) {
        if (records.atEnd())
            damaged(u"工作簿的全局记录不完整"_s);
        const TRecord r = records.next();
        switch (r.type) {
        case rt::Eof:
            done = true;
            break;
        case rt::FilePass:
            refuse(u"文件设有密码保护, 不能读取"_s);
        case rt::CodePage:
            codePage = r.data.u16(0);
            break;
        case rt::DateMode:
            m_1904 = r.data.u16(0) != 0;
            break;
        case rt::Window1:
            if (!window)
                book->activeSheet = r.data.u16(10);
            window = true;
            break;
        case rt::Xf:
            xfFormats.push_back(r.data.u16(2));
            break;
        case rt::Format:
            if (m_biff8)
                codes.insert(r.data.u16(0), unicodeString(r.data.from(2), false));
            else
                rawCodes.insert(r.data.u16(0), r.data.view(3, r.data.u8(2)).toByteArray());
            break;
        case rt::BoundSheet: {
            TSheetEntry e;
            e.offset = r.data.u32(0);
            e.type = r.data.u8(5);
            TSheetData sheet;
            if (m_biff8)
                sheet.name = unicodeString(r.data.from(6), true);
            else
                e.rawName = r.data.view(7, r.data.u8(6)).toByteArray();
            entries->push_back(e);
            book->sheets.append(sheet);
            break;
        }
        case rt::Sst: {
            if (!m_biff8)
                break;
            TPieces p(r.data.from(8));
            while (records.nextIs(rt::Continue))
                p.add(records.next().data);
            const quint32 count = r.data.u32(4);
            while (quint32(m_strings.size()) < count && !p.atEnd())
                m_strings.append(unicodeString(p, false, true));
            break;
        }
        default:
            break;
        }
    }

    // BIFF5 keeps its names and formats in the workbook's code page, which may come after them.
    if (!m_biff8) {
        const quint16 cp = codePage.value_or(936);
        const char* name = codePageName(cp);
        if (name)
            m_decoder = QStringDecoder(name);
        if (!name || !m_decoder.isValid())
            refuse(u"不支持的代码页 %1"_s.arg(cp));
        for (size_t i = 0; i < entries->size(); ++i)
            book->sheets[qsizetype(i)].name = decode((*entries)[i].rawName);
        for (auto it = rawCodes.cbegin(); it != rawCodes.cend(); ++it)
            codes.insert(it.key(), decode(it.value()));
    }
    for (const quint16 id : xfFormats) {
        m_xfDates.push_back(dateKindOf(id, codes));
        m_xfCodes.push_back(codes.value(id));
    }
    if (book->activeSheet >= book->sheets.size())
        book->activeSheet = 0;
    return records.pos();
}

TSheetCell TBiffReader::valueCell(double v, quint16 xf) const
{
    const TDateKind kind = xf < m_xfDates.size() ? m_xfDates[xf] : TDateKind::None;
    TSheetCell cell = NumberCell(v);
    // The last day the 1900 date system holds is 31 December 9999.
    const double serial = m_1904 ? v + 1462 : v;
    if (kind != TDateKind::None && std::isfinite(v) && serial >= 0 && serial < 2958466) {
        switch (kind) {
        case TDateKind::Date:
            cell = SerialDateCell(std::floor(serial));
            break;
        case TDateKind::DateTime:
            cell = SerialDateCell(std::round(serial * 86400) / 86400);
            break;
        case TDateKind::Time: {
            const qint64 seconds = std::llround((v - std::floor(v)) * 86400);
            const QChar zero(u'0');
            cell = TextCell(u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, zero)
                                .arg(seconds / 60 % 60, 2, 10, zero)
                                .arg(seconds % 60, 2, 10, zero));
            break;
        }
        case TDateKind::None:
            break;
        }
    }
    if (xf < m_xfCodes.size())
        cell.numberFormat = m_xfCodes[xf];
    return cell;
}

void TBiffReader::put(TSheetData* sheet, quint16 row, quint32 column, const TSheetCell& cell)
{
    // Columns of a worksheet: BIFF8 has 256, later formats 16,384.
    if (column >= 16384)
        damaged(u"工作表“%1”的单元格位置"_s.arg(sheet->name));
    const int r = int(row) + 1, c = int(column) + 1;
    sheet->rows = std::max(sheet->rows, r);
    sheet->columns = std::max(sheet->columns, c);
    sheet->cells[{r, c}] = cell;
}

void TBiffReader::readSheet(qint64 from, qint64 end, TSheetData* sheet)
{
    // The cell whose record is being read (from 1); 0 when none is.
    int row = 0, column = 0;
    try {
        readSheetRecords(from, end, sheet, &row, &column);
    } catch (TXlsRefusal& r) {
        r.refusal.sheet = sheet->name;
        r.refusal.row = row;
        r.refusal.column = column;
        throw;
    }
}

void TBiffReader::readSheetRecords(qint64 from, qint64 end, TSheetData* sheet, int* row, int* column)
{
    TRecords records(m_stream, from, end);
    if (records.next().type != rt::Bof)
        damaged(u"工作表“%1”的起始记录"_s.arg(sheet->name));
    // A chart inside the sheet is a stream of its own between a BOF and an EOF.
    int depth = 1;
    // A formula whose result is a text: the STRING record after it holds the text. Its row
    // and column; a row of -1 when there is none.
    struct {
        qint32 row = -1;
        quint16 column = 0;
        void reset() { row = -1; }
    } pendingText;
    while (depth > 0 && !records.atEnd()) {
        const TRecord r = records.next();
        if (r.type == rt::Bof) {
            ++depth;
            continue;
        }
        if (r.type == rt::Eof) {
            --depth;
            continue;
        }
        if (depth != 1)
            continue;
        const TBytes& d = r.data;
        // Every cell's record starts with its row and column; a STRING record belongs to the
        // formula before it.
        *row = *column = 0;
        if (r.type == rt::String && pendingText.row >= 0) {
            *row = pendingText.row + 1;
            *column = pendingText.column + 1;
        } else if (r.type != rt::String && d.has(0, 4)) {
            *row = d.u16(0) + 1;
            *column = d.u16(2) + 1;
        }
        switch (r.type) {
        case rt::LabelSst: {
            const quint32 index = d.u32(6);
            if (index >= quint32(m_strings.size()))
                damaged(u"工作表“%1”的共享字符串序号"_s.arg(sheet->name));
            put(sheet, d.u16(0), d.u16(2), TextCell(m_strings.at(qsizetype(index))));
            pendingText.reset();
            break;
        }
        case rt::Label:
        case rt::RString:
            put(sheet, d.u16(0), d.u16(2),
                TextCell(m_biff8 ? unicodeString(d.from(6), false) : decode(d.view(8, d.u16(6)))));
            pendingText.reset();
            break;
        case rt::Number:
            put(sheet, d.u16(0), d.u16(2), valueCell(d.f64(6), d.u16(4)));
            pendingText.reset();
            break;
        case rt::Rk:
            put(sheet, d.u16(0), d.u16(2), valueCell(rkValue(d.u32(6)), d.u16(4)));
            pendingText.reset();
            break;
        case rt::MulRk: {
            // The row, the first column, six bytes (format, value) a column, the last column.
            if (d.size() < 12 || (d.size() - 6) % 6 != 0)
                d.fail();
            const quint16 first = d.u16(2);
            for (qint64 i = 0; i < (d.size() - 6) / 6; ++i)
                put(sheet, d.u16(0), quint32(first) + quint32(i), valueCell(rkValue(d.u32(6 + 6 * i)), d.u16(4 + 6 * i)));
            pendingText.reset();
            break;
        }
        case rt::BoolErr:
            put(sheet, d.u16(0), d.u16(2), d.u8(7) ? ErrorCell(errorText(d.u8(6))) : BooleanCell(d.u8(6) != 0));
            pendingText.reset();
            break;
        case rt::Formula:
            // The last result: a number, or a kind in its first byte when the last two are 0xFFFF.
            pendingText.reset();
            if (d.u16(12) != 0xFFFF) {
                put(sheet, d.u16(0), d.u16(2), valueCell(d.f64(6), d.u16(4)));
                break;
            }
            switch (d.u8(6)) {
            case 0:
                pendingText.row = d.u16(0);
                pendingText.column = d.u16(2);
                break;
            case 1:
                put(sheet, d.u16(0), d.u16(2), BooleanCell(d.u8(8) != 0));
                break;
            case 2:
                put(sheet, d.u16(0), d.u16(2), ErrorCell(errorText(d.u8(8))));
                break;
            case 3:
                put(sheet, d.u16(0), d.u16(2), TextCell(QString()));
                break;
            default:
                break;
            }
            break;
        case rt::String: {
            TPieces p(d);
            while (records.nextIs(rt::Continue))
                p.add(records.next().data);
            if (pendingText.row < 0)
                break;
            put(sheet, quint16(pendingText.row), pendingText.column,
                TextCell(m_biff8 ? unicodeString(p, false, false) : decode(d.view(2, d.u16(0)))));
            pendingText.reset();
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

bool ReadXlsWorkbook(const QByteArray& file, TWorkbookData* book, TFormatRefusal* refusal)
{
    *book = TWorkbookData();
    try {
        TCompoundFile compound(file);
        const std::optional<QByteArray> stream = compound.stream({u"Workbook"_s, u"Book"_s});
        if (!stream)
            refuse(u"不是有效的 Excel 文件: 文件中没有工作簿"_s);
        TBiffReader(*stream).read(book);
        return true;
    } catch (const TXlsRefusal& r) {
        *book = TWorkbookData();
        if (refusal)
            *refusal = r.refusal;
        return false;
    }
}

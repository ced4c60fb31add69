/*
 * Reads a dBase table, with its memos, into a memory table and refuses damaged input instead of
 * reading it. LoadTableToMemTable calls readTable. readTable first checks the raw header against
 * the file's size in checkDbfHeader. It then opens the table through shapelib, rebuilds the field
 * definitions from the native field types, and appends one row per undeleted record. Every fault
 * goes through dbfError, which throws TDbfRefused; LoadTableToMemTable is the only place that
 * catches it and turns it into a false return. A row being filled when a fault arises is
 * cancelled, and controls are re-enabled by a scope guard even when an exception leaves.
 */
#include "uDbfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Thrown where the reading finds a fault and caught once, in LoadTableToMemTable.
struct TDbfRefused {
    TFormatRefusal refusal;
};

// Deleter for the unique_ptr in readTable, so DBFClose runs on every exit, including the throws
// from dbfError.
struct TDbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};

// The memo file of a table: dBase III (512-byte blocks, text up to 0x1A) or dBase IV (block size
// in the header, each memo with its length). Every offset and length is checked against the
// file's size.
class TMemoFile {
public:
    explicit TMemoFile(const QString& dbfPath)
    {
        const QFileInfo info(dbfPath);
        // The lower-case extension is tried first, and the first file that opens wins; when
        // neither opens, m_bytes stays empty and present() is false.
        for (const char* ext : {".dbt", ".DBT"}) {
            QFile f(info.path() + u'/' + info.completeBaseName() + QLatin1String(ext));
            if (f.open(QIODevice::ReadOnly)) {
                m_bytes = f.readAll();
                m_name = f.fileName();
                break;
            }
        }
        // The block size is little-endian at bytes 20-21: bytes 00 02 give 512. A value outside
        // 64..32768 keeps the 512 default.
        if (m_bytes.size() >= 22) {
            const int size = quint8(m_bytes[20]) | (quint8(m_bytes[21]) << 8);
            if (size >= 64 && size <= 32768)
                m_blockSize = size;
        }
    }
    bool present() const { return !m_bytes.isEmpty(); }
    const QString& name() const { return m_name; }

    // The memo of a block reference; false when it lies outside the file.
    bool read(const QString& ref, QByteArray* out) const
    {
        bool ok = false;
        const qint64 block = ref.trimmed().toLongLong(&ok);
        out->clear();
        // A blank reference or block 0 means the record has no memo: true with an empty result,
        // not a fault.
        if (ref.trimmed().isEmpty() || (ok && block == 0))
            return true;
        if (!ok || block < 0)
            return false;
        const auto* p = reinterpret_cast<const quint8*>(m_bytes.constData());
        const qint64 size = m_bytes.size();
        // dBase IV: each memo starts FF FF 08 00 and its length (header included).
        const qint64 at4 = block * m_blockSize;
        if (at4 + 8 <= size && p[at4] == 0xFF && p[at4 + 1] == 0xFF && p[at4 + 2] == 0x08 && p[at4 + 3] == 0x00) {
            const quint32 len = quint32(p[at4 + 4]) | (quint32(p[at4 + 5]) << 8) | (quint32(p[at4 + 6]) << 16) |
                                (quint32(p[at4 + 7]) << 24);
            // The stated length counts the 8-byte header, so a length of 20 yields 12 bytes of
            // text, which must all lie inside the file.
            if (len < 8 || qint64(len) > size - at4)
                return false;
            *out = m_bytes.mid(at4 + 8, len - 8);
            return true;
        }
        // Otherwise the dBase III layout is read: fixed 512-byte blocks, text up to the first 0x1A
        // or the file's end.
        const qint64 at3 = block * 512;
        if (at3 >= size)
            return false;
        qint64 end = at3;
        while (end < size && p[end] != 0x1A)
            ++end;
        *out = m_bytes.mid(at3, end - at3);
        return true;
    }

private:
    QByteArray m_bytes;
    QString m_name;
    int m_blockSize = 512;
};

// The file named and the reason; the record (from 1) and the byte it starts at, for a fault in one.
[[noreturn]] void dbfError(const QString& fileName, const QString& reason, qint64 record = 0, qint64 offset = -1)
{
    TFormatRefusal r;
    r.text = u"无法读取 dBase 文件 %1: %2"_s.arg(QDir::toNativeSeparators(fileName), reason);
    r.record = record;
    r.offset = offset;
    throw TDbfRefused{r};
}

// Where the records of a table start and how long each is, as its header says.
struct TDbfLayout {
    int headerLength = 0;
    int recordLength = 0;
    // The byte record r (from 0) starts at.
    qint64 offsetOf(int r) const { return headerLength + qint64(r) * recordLength; }
};

// The header's lengths and record count against the file's size: a header that claims more
// records than the file holds would have the reading make an empty row for each one missing.
TDbfLayout checkDbfHeader(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        dbfError(fileName, f.errorString());
    const QByteArray h = f.read(32);
    const qint64 size = f.size();
    if (h.size() < 32)
        dbfError(fileName, u"不是有效的 dBase 文件"_s);
    const auto* b = reinterpret_cast<const quint8*>(h.constData());
    // All of these are little-endian: record count at bytes 4-7, header length at 8-9, record
    // length at 10-11.
    const quint32 records = quint32(b[4]) | (quint32(b[5]) << 8) | (quint32(b[6]) << 16) | (quint32(b[7]) << 24);
    const int headerLength = b[8] | (b[9] << 8);
    const int recordLength = b[10] | (b[11] << 8);
    if (headerLength < 32 || headerLength > size)
        dbfError(fileName, u"文件头长度 %1 字节超出文件的 %2 字节"_s.arg(headerLength).arg(size));
    // For example, a 1097-byte file with header 97 and records of 100 bytes has room for 10; a
    // header claiming 11 is refused. A record length of 0 gives room 0, so any nonzero count is
    // then refused.
    const qint64 room = recordLength > 0 ? (size - headerLength) / recordLength : 0;
    if (records > 0 && qint64(records) > room)
        dbfError(fileName, u"文件头记载 %1 条记录，文件只容得下 %2 条"_s.arg(records).arg(room));
    return {headerLength, recordLength};
}

void readTable(const QString& fileName, TVXCustomMemTable* table)
{
    if (!QFileInfo(fileName).isFile())
        dbfError(fileName, u"文件不存在"_s);
    const TDbfLayout layout = checkDbfHeader(fileName);
    std::unique_ptr<DBFInfo, TDbfCloser> h(DBFOpen(QFile::encodeName(fileName).constData(), "rb"));
    if (!h)
        dbfError(fileName, u"不是有效的 dBase 文件"_s);
    const char* page = DBFGetCodePage(h.get());
    const QString codePage = page ? QString::fromLatin1(page) : QString();
    // The code page shapelib reports decides the text decoding for both field values and memos.
    const bool utf8 = codePage.contains(u"UTF-8"_s, Qt::CaseInsensitive) || codePage.contains(u"UTF8"_s, Qt::CaseInsensitive);
    auto decode = [utf8](const char* s) {
        if (!s)
            return QString();
        if (utf8)
            return QString::fromUtf8(s);
        // A fresh decoder per value, so no partial byte sequence carries over from one value into
        // the next.
        QStringDecoder gb("GB18030");
        return QString(gb.decode(QByteArrayView(s)));
    };
    auto decodeBytes = [utf8](const QByteArray& b) {
        if (utf8)
            return QString::fromUtf8(b);
        QStringDecoder gb("GB18030");
        return QString(gb.decode(b));
    };

    const int fieldCount = DBFGetFieldCount(h.get());
    const int recordCount = DBFGetRecordCount(h.get());
    if (fieldCount <= 0 || fieldCount > TVXCustomMemTable::MaxFieldDefs || recordCount < 0)
        dbfError(fileName, u"字段数不对"_s);
    struct Column {
        char native;
        TFieldType type;
    };
    std::vector<Column> columns;
    // The definitions are replaced only after the header checks, so a refusal raised before this
    // line leaves the table untouched.
    table->Close();
    table->FieldDefs().Clear();
    bool hasMemo = false;
    for (int i = 0; i < fieldCount; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h.get(), i, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(h.get(), i);
        TFieldType type = ftString;
        int size = 0;
        switch (native) {
        case 'N':
        case 'F':
            // For example, width 9 with no decimals gives Integer, width 12 gives LargeInt, and
            // width 20 or any decimals gives Float.
            type = decimals > 0 || width > 18 ? ftFloat : (width <= 9 ? ftInteger : ftLargeint);
            break;
        case 'D': type = ftDate; break;
        case 'L': type = ftBoolean; break;
        case 'M':
            type = ftMemo;
            hasMemo = true;
            break;
        default:
            type = ftString;
            size = std::clamp(width, 1, TVXCustomMemTable::MaxStringSize);
            break;
        }
        table->FieldDefs().Add(decode(name), type, size);
        columns.push_back({native, type});
    }
    const TMemoFile memo(fileName);
    // Checked before CreateTable, so a missing memo file is refused before any row is appended.
    if (hasMemo && !memo.present())
        dbfError(fileName, u"缺少备注文件 (.dbt)"_s);
    table->CreateTable();
    table->Open();
    table->DisableControls();
    // Guard whose destructor re-enables controls however the loop ends.
    struct Enable {
        TVXCustomMemTable* t;
        ~Enable() { t->EnableControls(); }
    } enable{table};
    for (int r = 0; r < recordCount; ++r) {
        if (DBFIsRecordDeleted(h.get(), r))
            continue;
        table->Append();
        try {
            for (int i = 0; i < fieldCount; ++i) {
                // A null attribute leaves the appended field empty.
                if (DBFIsAttributeNULL(h.get(), r, i))
                    continue;
                const Column& c = columns[size_t(i)];
                TField* f = table->Fields(i);
                const char* raw = DBFReadStringAttribute(h.get(), r, i);
                if (!raw)
                    dbfError(fileName, u"第 %1 条记录已损坏"_s.arg(r + 1), r + 1, layout.offsetOf(r));
                const QString text = decode(raw);
                switch (c.type) {
                case ftInteger:
                case ftLargeint:
                case ftFloat: {
                    bool ok = false;
                    const double v = text.trimmed().toDouble(&ok);
                    if (!ok)
                        break;   // a column of blanks or asterisks: no value
                    if (c.type == ftFloat)
                        f->SetAsFloat(v);
                    else if (std::fabs(v) < 9.2e18)
                        f->SetAsLargeInt(qint64(std::llround(v)));
                    break;
                }
                case ftDate: {
                    const QDate d = QDate::fromString(text.trimmed(), u"yyyyMMdd"_s);
                    if (d.isValid())
                        f->SetAsDate(d);
                    break;
                }
                case ftBoolean: {
                    // A blank value becomes '?', which matches none of the letters below, so the
                    // field stays empty.
                    const QChar ch = text.trimmed().isEmpty() ? QChar(u'?') : text.trimmed().at(0).toUpper();
                    if (ch == u'T' || ch == u'Y')
                        f->SetAsBoolean(true);
                    else if (ch == u'F' || ch == u'N')
                        f->SetAsBoolean(false);
                    break;
                }
                case ftMemo: {
                    QByteArray bytes;
                    // The field's raw text is the memo's block number. A reference outside the
                    // memo file is refused, naming the memo file instead of the table.
                    if (!memo.read(QString::fromLatin1(raw), &bytes))
                        dbfError(memo.name(), u"第 %1 条记录的备注已损坏"_s.arg(r + 1), r + 1, layout.offsetOf(r));
                    if (!bytes.isEmpty())
                        f->SetAsString(decodeBytes(bytes));
                    break;
                }
                default: f->SetAsString(text); break;
                }
            }
            table->Post();
        } catch (...) {
            table->Cancel();
            throw;
        }
    }
    // Leaves the cursor on the first row read.
    table->First();
}

} // namespace

// *refusal is written only on failure and only when a pointer is given. Exceptions other than
// TDbfRefused are not caught here.
bool LoadTableToMemTable(const QString& fileName, TVXCustomMemTable* table, TFormatRefusal* refusal)
{
    try {
        readTable(fileName, table);
        return true;
    } catch (const TDbfRefused& r) {
        if (refusal)
            *refusal = r.refusal;
        return false;
    }
}

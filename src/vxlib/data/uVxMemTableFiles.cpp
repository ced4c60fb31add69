// The memory table's files: the line-oriented text format and the binary component-stream
// format, their writers and readers, the file forms and the persistent file.

#include "uExtended80.h"
#include "uFieldValues_p.h"
#include "uSaveFile.h"
#include "uVxMemTable.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int FileVersion = 200;
const QDate DayZero(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Raised where the binary reader cannot take a tag or a value: an unexpected tag, a missing list
// mark, or a number out of range. It is also raised for rows in a file whose table has no fields.
[[noreturn]] void invalidValue()
{
    throw EMemTableError(u"Invalid property value"_s);
}

// ---------------------------------------------------------------------------------------------
// Which fields a save writes

bool isBlobFileType(TFieldType t)
{
    // Memo and FmtMemo count as blobs here, so the save flags decide them by mtfSaveBlobs. The
    // text format still writes them as escaped text (isTextFileType), not in the 6-bit encoding.
    switch (t) {
    case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
    case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: return true;
    default: return false;
    }
}

// Text kept as text in the text format ('%' escapes).
bool isTextFileType(TFieldType t)
{
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString;
}

// Bytes written in the 6-bit encoding in the text format.
bool isByteBlobFileType(TFieldType t)
{
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftParadoxOle || t == ftDBaseOle || t == ftTypedBinary;
}

// Type names the readers accept.
TFieldType acceptedType(const QString& name)
{
    // Any type outside the two accepted ranges of the enumeration comes back as ftUnknown. Both
    // readers turn ftUnknown into an "Unknown field type" error before any field is added.
    const TFieldType t = FieldTypeFromName(name);
    const int n = int(t);
    if ((n >= ftString && n <= ftTypedBinary) || (n >= ftFixedChar && n <= ftArray))
        return t;
    return ftUnknown;
}

// Gives one flag per field, in field order, and both writers index it by field number. Example:
// with the persistent default (mtfSaveData | mtfSaveNonVisible), an invisible data Integer field
// is saved. A calculated field is not saved, and neither is a Blob, because blobs need
// mtfSaveBlobs.
std::vector<bool> savedFields(const TDataSet& ds, TVxMemTableSaveFlags flags)
{
    std::vector<bool> saved;
    for (const TField* f : ds.FieldList()) {
        bool s;
        // The blob test comes first, so a blob's field kind never matters: a calculated blob
        // follows mtfSaveBlobs, not mtfSaveCalculated.
        if (isBlobFileType(f->DataType()))
            s = flags.testFlag(mtfSaveBlobs);
        else if (f->FieldKind() == fkData)
            s = flags.testFlag(mtfSaveData);
        else if (f->FieldKind() == fkCalculated)
            s = flags.testFlag(mtfSaveCalculated);
        else if (f->FieldKind() == fkLookup)
            s = flags.testFlag(mtfSaveLookup);
        else
            s = true;
        // Visibility can only remove a field. A hidden field stays saved only under
        // mtfSaveNonVisible, whichever rule above chose it.
        if (s && !f->Visible() && !flags.testFlag(mtfSaveNonVisible))
            s = false;
        saved.push_back(s);
    }
    return saved;
}

// ---------------------------------------------------------------------------------------------
// Day numbers: days since 30 December 1899, the time of day as the fraction (of the absolute
// value, for days before that).

double toDayNumber(const QDate& d, const QTime& t)
{
    // Example: 31 December 1899 at 18:00 gives 1 + 0.75 = 1.75. 29 December 1899 at 06:00 gives -1
    // - 0.25 = -1.25, because the fraction counts away from zero. An invalid time, as passed for
    // ftDate, adds nothing.
    const double days = double(DayZero.daysTo(d));
    const double frac = t.isValid() ? double(t.msecsSinceStartOfDay()) / MsPerDay : 0.0;
    return days >= 0 ? days + frac : days - frac;
}

// The inverse of toDayNumber: the integer part (toward zero) gives the day and the absolute
// fraction gives the time, so -1.25 gives 29 December 1899 at 06:00. Returns false for NaN, for
// infinity, above the bound, or for a date QDate rejects.
bool fromDayNumber(double v, QDate* d, QTime* t)
{
    // Years 1 to 9999 and a little beyond; anything else is damage, not a date.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        return false;
    qint64 days = qint64(std::trunc(v));
    qint64 ms = std::llround(std::fabs(v - double(days)) * MsPerDay);
    // Rounding can reach a whole day. For 0.99999999999 the milliseconds round to 86400000, so the
    // time becomes 00:00 and the day moves one away from zero, to 31 December 1899.
    if (ms >= qint64(MsPerDay)) {
        ms -= qint64(MsPerDay);
        days += v < 0 ? -1 : 1;
    }
    *d = DayZero.addDays(days);
    *t = QTime::fromMSecsSinceStartOfDay(int(ms));
    return d->isValid();
}

// ---------------------------------------------------------------------------------------------
// Text values under the fixed settings ('.' decimals, dd/mm/yyyy, hh:mm:ss), or the machine's

QString moneyText(TMoney m)
{
    // Four decimals are produced, then trailing zeros and a bare point are cut: a text 12.5000
    // becomes 12.5 and 3.0000 becomes 3. A text without a point keeps its zeros, so 100 stays 100.
    QString s = m.toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString timeText(const QTime& t)
{
    // Milliseconds appear only when there are some, giving 10:05:07 or 10:05:07.250. These are
    // exactly the two shapes quickTime reads back.
    return t.toString(t.msec() != 0 ? u"hh:mm:ss.zzz"_s : u"hh:mm:ss"_s);
}

// Builds the text of a value that is neither text nor blob; null gives an empty string. With local
// false, every form is fixed (C locale, dd/MM/yyyy), which is what valueFromText tries first. With
// local true, the system locale's forms are written, and the reader meets those only in its
// general conversion.
QString valueText(const TField* f, const QVariant& v, bool local)
{
    using namespace zdata;
    if (isNullValue(v))
        return {};
    const QLocale loc = local ? QLocale::system() : QLocale::c();
    switch (f->DataType()) {
    case ftFloat:
        // Writes the shortest text that reads back to the same double: 0.1 is written as 0.1, and
        // the C-locale parse in valueFromText returns that exact value.
        return local ? loc.toString(get<double>(v), 'g', QLocale::FloatingPointShortest)
                     : QString::number(get<double>(v), 'g', QLocale::FloatingPointShortest);
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        const QString s = moneyText(get<TMoney>(v));
        // Only the decimal point is replaced by the locale's; no group separators are added.
        return local ? QString(s).replace(u'.', loc.decimalPoint()) : s;
    }
    // True and False are used in both modes, and valueFromText compares these exact words.
    case ftBoolean: return get<bool>(v) ? u"True"_s : u"False"_s;
    case ftDate:
        return local ? loc.toString(get<QDate>(v), QLocale::ShortFormat) : get<QDate>(v).toString(u"dd/MM/yyyy"_s);
    case ftTime: return local ? loc.toString(get<QTime>(v), QLocale::LongFormat) : timeText(get<QTime>(v));
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = get<QDateTime>(v);
        if (local)
            return loc.toString(dt, QLocale::ShortFormat);
        const QString day = dt.date().toString(u"dd/MM/yyyy"_s);
        // A datetime at exactly midnight is written as its date alone, such as 05/03/2024. The
        // reader's quickDate path turns a date with nothing after it back into midnight.
        return dt.time() == QTime(0, 0) ? day : day + u' ' + timeText(dt.time());
    }
    default: return variantText(v);
    }
}

// Splits day/month/year at '/' and reads each part with toInt, so one-digit parts and leading
// zeros pass: 5/3/2024 and 05/03/2024 both give 5 March 2024. Exactly three parts are required,
// and QDate must accept the result, so 31/02/2024 is refused.
bool parseFixedDate(QStringView s, QDate* d)
{
    const auto parts = s.split(u'/');
    if (parts.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    const int day = parts[0].toInt(&ok1), month = parts[1].toInt(&ok2), year = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    *d = QDate(year, month, day);
    return d->isValid();
}

// Plain decimal digits, 1 to `most` of them, at s[*i]; moves *i past them.
bool digitsAt(QStringView s, qsizetype* i, int most, int* out)
{
    // At most `most` digits are taken. Further digits stay in place for the caller to reject, as
    // quickDate does with a fifth year digit.
    int v = 0, n = 0;
    while (*i < s.size() && n < most && s[*i] >= u'0' && s[*i] <= u'9') {
        v = v * 10 + (s[*i].unicode() - u'0');
        ++*i;
        ++n;
    }
    *out = v;
    return n > 0;
}

// The forms the writer uses, read without the general parsers: d/m/yyyy, and h:mm:ss or
// h:mm:ss.zzz after it. False for anything else, which the general readers then see as before.
bool quickDate(QStringView s, qsizetype* i, QDate* d)
{
    // Day and month take one or two digits, the year up to four; *i is left after the year so the
    // caller can check what follows. Example: 5/3/2024 10:00:00 stops at the space with 5 March
    // 2024, while 05/03/20245 fails on the fifth year digit.
    int day, month, year;
    if (!digitsAt(s, i, 2, &day) || *i >= s.size() || s[*i] != u'/')
        return false;
    ++*i;
    if (!digitsAt(s, i, 2, &month) || *i >= s.size() || s[*i] != u'/')
        return false;
    ++*i;
    if (!digitsAt(s, i, 4, &year) || (*i < s.size() && s[*i] >= u'0' && s[*i] <= u'9'))
        return false;
    *d = QDate(year, month, day);
    return d->isValid();
}

// Takes i by value, and the time must run to the end of s. Minutes and seconds need exactly two
// digits and milliseconds exactly three. So 9:05:07 and 09:05:07.250 pass, while 9:5:07 and
// 09:05:07.25 fall through to the general readers.
bool quickTime(QStringView s, qsizetype i, QTime* t)
{
    int h, m, sec, ms = 0;
    if (!digitsAt(s, &i, 2, &h) || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    const qsizetype mAt = i;
    if (!digitsAt(s, &i, 2, &m) || i - mAt != 2 || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    const qsizetype sAt = i;
    if (!digitsAt(s, &i, 2, &sec) || i - sAt != 2)
        return false;
    if (i < s.size()) {
        if (s[i] != u'.')
            return false;
        ++i;
        const qsizetype zAt = i;
        if (!digitsAt(s, &i, 3, &ms) || i - zAt != 3 || i != s.size())
            return false;
    }
    *t = QTime(h, m, sec, ms);
    return t->isValid();
}

// Plain decimal digits with an optional minus, as the writer puts integers.
bool quickInteger(QStringView s, qint64* out)
{
    // Accepts at most 18 digits, so v * 10 + digit always stays inside qint64 and needs no
    // overflow check. An empty text or a lone minus is refused. Example: -42 starts at i = 1,
    // builds v = 42 and returns -42. Longer numbers go on to the general conversion.
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    if (i == s.size() || s.size() - i > 18)
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        v = v * 10 + (s[i].unicode() - u'0');
    }
    *out = s.startsWith(u'-') ? -v : v;
    return true;
}

// The value of a text item for a field that is neither text nor blob: the writer's own forms
// first (read directly), then the fixed forms, then the dataset's own text forms (ISO dates
// and the like).
QVariant valueFromText(const TField* f, QStringView text)
{
    // The item is trimmed first, so spaces around a value never matter. Each case returns when its
    // fast form fits; otherwise it breaks to ConvertFieldValue at the end.
    const QStringView s = text.trimmed();
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
        qint64 n;
        // These are the bounds of the field's type: Smallint -32768..32767, Word 0..65535, Integer
        // and AutoInc the int range. Example: 70000 for a Smallint passes quickInteger but not the
        // bounds, so it goes on to ConvertFieldValue.
        const qint64 lo = f->DataType() == ftSmallint ? -32768 : f->DataType() == ftWord ? 0 : std::numeric_limits<int>::min();
        const qint64 hi = f->DataType() == ftSmallint ? 32767 : f->DataType() == ftWord ? 65535 : std::numeric_limits<int>::max();
        if (quickInteger(s, &n) && n >= lo && n <= hi)
            return int(n);
        break;
    }
    case ftLargeint: {
        qint64 n;
        if (quickInteger(s, &n))
            return qlonglong(n);
        break;
    }
    case ftBoolean:
        if (s == u"True")
            return true;
        if (s == u"False")
            return false;
        break;
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        TMoney m;
        if (TMoney::parse(s, &m))
            return QVariant::fromValue(m);
        break;
    }
    case ftFloat: {
        bool ok = false;
        // Always the C locale here, so 1.5 parses and 1,5 does not. Text written with
        // mtfSaveInLocalFormat reaches ConvertFieldValue instead.
        const double d = QLocale::c().toDouble(s, &ok);
        if (ok)
            return d;
        break;
    }
    case ftDate: {
        qsizetype i = 0;
        QDate d;
        // A date field also takes a datetime text. When the quick form finds more after the date,
        // parseFixedDate reads the part before the first space and the time is ignored.
        if (quickDate(s, &i, &d) && i == s.size())
            return d;
        const qsizetype sp = s.indexOf(u' ');
        if (parseFixedDate(s.left(sp < 0 ? s.size() : sp), &d))
            return d;
        break;
    }
    case ftDateTime:
    case ftTimeStamp: {
        qsizetype i = 0;
        QDate d;
        QTime t;
        // Fast path for the writer's own shapes. A date alone means midnight; a date, one space
        // and a time quickTime accepts give that moment.
        if (quickDate(s, &i, &d)) {
            if (i == s.size())
                return WallDateTime(d, QTime(0, 0));
            if (s[i] == u' ' && quickTime(s, i + 1, &t))
                return WallDateTime(d, t);
        }
        // Fallback: the text after the first space is trimmed and read as h:mm:ss or h:mm:ss.zzz,
        // then as h:mm. A date with an unreadable time falls through to ConvertFieldValue.
        const qsizetype sp = s.indexOf(u' ');
        if (parseFixedDate(s.left(sp < 0 ? s.size() : sp), &d)) {
            if (sp < 0)
                return WallDateTime(d, QTime(0, 0));
            const QString ts = s.mid(sp + 1).trimmed().toString();
            t = QTime::fromString(ts, ts.contains(u'.') ? u"h:mm:ss.zzz"_s : u"h:mm:ss"_s);
            if (!t.isValid())
                t = QTime::fromString(ts, u"h:mm"_s);
            if (t.isValid())
                return WallDateTime(d, t);
        }
        break;
    }
    default: break;
    }
    // Last resort for every type. When a blank item fails to convert, the result is the null out.
    // Any other failure raises an error quoting the untrimmed item and the field name.
    QVariant out;
    if (!ConvertFieldValue(f->DataType(), f->Size(), s.toString(), &out) && !s.isEmpty())
        throw EMemTableError(u"'%1' is not a valid value for field '%2'"_s.arg(text, f->FieldName()));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text format pieces

void appendQuoted(QString& out, QStringView text)
{
    // Doubles each quote, which TLineItems undoes: ab"c is written as "ab""c".
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

QString quoted(QStringView text)
{
    QString s;
    appendQuoted(s, text);
    return s;
}

// Line breaks, NUL and '%' are escaped because TTextLines ends a line at CR, LF or NUL. Example:
// a%b followed by a line feed becomes a%%b%n, kept on one line.
QString escapeText(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0: s += u"%0"; break;
        case '\n': s += u"%n"; break;
        case '\r': s += u"%c"; break;
        case '%': s += u"%%"; break;
        default: s += c;
        }
    }
    return s;
}

// A '%' before any other character, or at the end, stays as it is.
QString unescapeText(QStringView text)
{
    // Without any '%', the text is copied as it stands. Example: %%n gives %n, because the doubled
    // percent is read first, not a percent followed by a line break.
    if (!text.contains(u'%'))
        return text.toString();
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if (n == u'0') { s += QChar(0); ++i; continue; }
            if (n == u'n') { s += u'\n'; ++i; continue; }
            if (n == u'c') { s += u'\r'; ++i; continue; }
            if (n == u'%') { s += u'%'; ++i; continue; }
        }
        s += c;
    }
    return s;
}

// 6-bit groups of the bit stream (least significant bit of the first byte first), each
// written as the character group + 32.
QString encodeSixBit(const QByteArray& bytes)
{
    // Every output character is 32 to 95, so it is never a line break, a NUL or non-ASCII, and
    // passes the line splitting and GB18030 unchanged; a quote among them is doubled by
    // appendQuoted. Example: the byte 0x41 gives the group 1, then 1 again from the two leftover
    // bits, so the text is "!!". The reserve is ceil(8n/6) characters.
    QString s;
    s.reserve((4 * bytes.size() + 2) / 3);
    quint32 acc = 0;
    int bits = 0;
    for (const char b : bytes) {
        acc |= quint32(quint8(b)) << bits;
        bits += 8;
        while (bits >= 6) {
            s += QChar(char16_t((acc & 0x3F) + 32));
            acc >>= 6;
            bits -= 6;
        }
    }
    // The final partial group is written with its upper bits zero; the decoder drops those bits
    // again.
    if (bits > 0)
        s += QChar(char16_t((acc & 0x3F) + 32));
    return s;
}

// Gathers bits six per character and emits a byte whenever eight are held; fewer than eight
// leftover bits are dropped. Example: "!!" gives 1 | 1 << 6 = 65, the byte 0x41, with four zero
// bits left. A character outside 32..95 is masked to six bits, not refused.
QByteArray decodeSixBit(QStringView text)
{
    QByteArray b;
    b.reserve(3 * text.size() / 4);
    quint32 acc = 0;
    int bits = 0;
    for (const QChar c : text) {
        acc |= quint32((c.unicode() - 32) & 0x3F) << bits;
        bits += 6;
        if (bits >= 8) {
            b += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    return b;
}

// One item per call (see the text reader): a null item for a bare comma, else the quoted text.
class TLineItems {
public:
    // Only a view of the line is held, which works because TTextLines keeps the line's block until
    // its next call.
    explicit TLineItems(QStringView line) : m_line(line) {}
    // Characters are left before the line's last character.
    bool more() const { return m_p < m_line.size() - 1; }
    // False for a null item. The item's text is a part of the line, or of `*scratch` where
    // doubled quotes had to be undone; it stays valid until the next call.
    bool next(QStringView* out, QString* scratch)
    {
        *out = {};
        // The scan stops at the last character without testing it. Example line "1",,"x": the
        // first call returns 1 and steps past the closing quote and the comma. The second call
        // meets the bare comma and returns null, and the third returns x.
        const qsizetype last = m_line.size() - 1;
        while (m_p < last && m_line[m_p] != u'"' && m_line[m_p] != u',')
            ++m_p;
        // Reached when an earlier call has already moved to the end of the line.
        if (m_p >= m_line.size())
            return false;
        const QChar c = m_line[m_p];
        if (c == u',') {
            ++m_p;
            return false;
        }
        // Only reached at the last character: an unquoted character there ends the line as a null
        // item.
        if (c != u'"') {
            m_p = m_line.size();
            return false;
        }
        ++m_p;
        qsizetype q = m_line.indexOf(u'"', m_p);
        // An unclosed quote takes the rest of the line as the item.
        if (q < 0) {
            *out = m_line.mid(m_p);
            m_p = m_line.size();
            return true;
        }
        // The common case has no doubled quote: the item is a view into the line, and m_p skips
        // the closing quote and the comma after it.
        if (q + 1 >= m_line.size() || m_line[q + 1] != u'"') {
            *out = m_line.mid(m_p, q - m_p);
            m_p = std::min(q + 2, m_line.size());
            return true;
        }
        // For doubled quotes, the pieces between them are joined in scratch with one quote for
        // each pair, so "a""b" gives a"b; the returned view then points into scratch.
        scratch->clear();
        for (;;) {
            if (q < 0) {
                scratch->append(m_line.mid(m_p));
                m_p = m_line.size();
                break;
            }
            scratch->append(m_line.mid(m_p, q - m_p));
            if (q + 1 < m_line.size() && m_line[q + 1] == u'"') {
                scratch->append(u'"');
                m_p = q + 2;
                q = m_line.indexOf(u'"', m_p);
                continue;
            }
            m_p = std::min(q + 2, m_line.size());
            break;
        }
        *out = *scratch;
        return true;
    }

private:
    QStringView m_line;
    qsizetype m_p = 0;
};

// The lines of a text file in GB18030, decoded a block of whole lines at a time, so that the
// file's text is never held whole beside its bytes. No byte of a GB18030 character's second
// to fourth bytes is a line break or a NUL, so the blocks are cut at those bytes; blocks of
// plain ASCII are widened directly.
class TTextLines {
public:
    // Only a view of the bytes is kept, so the caller's array must live while lines are read.
    explicit TTextLines(const QByteArray& bytes) : m_bytes(bytes) {}

    // The next line, without its break; empty at the end. Valid until the next call.
    QStringView next()
    {
        // Breaks are skipped before each line, so CR LF pairs and empty lines never yield an item.
        // An empty view therefore means only that the bytes are used up.
        for (;;) {
            const char16_t* text = reinterpret_cast<const char16_t*>(m_text.constData());
            const qsizetype n = m_text.size();
            while (m_pos < n && isBreak(text[m_pos]))
                ++m_pos;
            if (m_pos < n) {
                const qsizetype start = m_pos;
                while (m_pos < n && !isBreak(text[m_pos]))
                    ++m_pos;
                return QStringView(text + start, m_pos - start);
            }
            if (!fill())
                return {};
        }
    }

private:
    // A block is 1 MiB of bytes, stretched on to the next break byte.
    static constexpr qsizetype BlockBytes = 1 << 20;
    static bool isBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0; }
    static bool isBreakByte(char c) { return c == '\r' || c == '\n' || c == 0; }
    // Any byte with its high bit set shows up in the OR of all words. Eight bytes are tested per
    // step, and the tail byte by byte.
    static bool isAscii(QByteArrayView bytes)
    {
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        quint64 high = 0;
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            high |= word;
        }
        for (; p < end; ++p)
            high |= quint8(*p);
        return (high & 0x8080808080808080ULL) == 0;
    }

    bool fill()
    {
        m_text.clear();
        m_pos = 0;
        if (m_at >= m_bytes.size())
            return false;
        qsizetype end = std::min(m_at + BlockBytes, m_bytes.size());
        // Stretches the block until its last byte is a break, so no line and no multi-byte
        // character is split between blocks. A file without any break becomes a single block.
        while (end < m_bytes.size() && !isBreakByte(m_bytes[end - 1]))
            ++end;
        const QByteArrayView block = m_bytes.sliced(m_at, end - m_at);
        m_at = end;
        // An ASCII block skips the decoder, because Latin-1 widening gives the same characters for
        // it.
        if (isAscii(block)) {
            m_text = QString::fromLatin1(block);
        } else {
            // requiredSpace is an upper bound, so the text is cut back to what the decoder
            // actually wrote.
            m_text.resize(m_gb.requiredSpace(block.size()));
            const QChar* out = m_gb.appendToBuffer(m_text.data(), block);
            m_text.truncate(out - m_text.constData());
        }
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    // One decoder serves the whole file. Since blocks end at breaks, it never carries a partial
    // character from one block to the next.
    QStringDecoder m_gb{"GB18030"};
    QString m_text;
    qsizetype m_pos = 0;
};

// Items of a definition: separated by commas, quoted items with doubled quotes inside,
// unquoted items ending at a comma or a space.
QStringList splitDefinitionItems(QStringView s)
{
    // Example: T,20,"Name","",10,REQ gives six items: T, 20, Name, an empty item, 10 and REQ.
    // Characters up to the space count as blanks and are skipped around items.
    QStringList items;
    qsizetype p = 0;
    auto skipBlank = [&] {
        while (p < s.size() && s[p].unicode() <= ' ')
            ++p;
    };
    skipBlank();
    while (p < s.size()) {
        QString item;
        if (s[p] == u'"') {
            ++p;
            while (p < s.size()) {
                if (s[p] == u'"') {
                    if (p + 1 < s.size() && s[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < s.size() && s[p].unicode() > ' ' && s[p] != u',')
                ++p;
            item = s.mid(start, p - start).toString();
        }
        items << item;
        skipBlank();
        // A comma after an item is consumed. Only a comma at the very end of the text adds an
        // empty last item, since otherwise the loop would end without one.
        if (p < s.size() && s[p] == u',') {
            if (p + 1 == s.size())
                items << QString();
            ++p;
            skipBlank();
        }
    }
    return items;
}

// Surrounding blanks are allowed, nothing else. An empty part, which is what part() gives past the
// list, raises the error, so every field definition needs a readable size and width.
int definitionInteger(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EMemTableError(u"'%1' is not a valid integer value"_s.arg(text));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Component stream: tags and their values, little-endian.

enum TValueTag : quint8 {
    // Only these tags are used. Reading any other where an integer, float, text or list mark is
    // expected raises invalidValue; boolean instead reads any tag but vaTrue as false.
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaFalse = 8, vaTrue = 9, vaLString = 12, vaWString = 18, vaUTF8String = 20
};

class TStreamWriter {
public:
    // Bytes collect in a buffer reserved a little above BufferSize, and raw flushes once the
    // buffer reaches BufferSize.
    explicit TStreamWriter(QIODevice* out) : m_out(out) { m_buf.reserve(BufferSize + 64); }
    // Nothing is flushed on destruction. Buffered bytes reach the device only through flush, which
    // writeBinary calls last, so an exception before it leaves them unwritten.
    ~TStreamWriter() = default;
    void raw(const char* p, qsizetype n)
    {
        m_buf.append(p, n);
        if (m_buf.size() >= BufferSize)
            flush();
    }
    // A tag never flushes by itself. The value bytes after it may, and a closing vaNull waits for
    // a later flush.
    void tag(quint8 t) { m_buf.append(char(t)); }
    void le(quint64 v, int bytes)
    {
        char b[8];
        for (int i = 0; i < bytes; ++i)
            b[i] = char(v >> (8 * i));
        raw(b, bytes);
    }
    // Uses the smallest tag that holds the value: 100 is vaInt8 with the byte 64 (hex), 200 is
    // vaInt16 with C8 00, and 40000 is vaInt32 with four bytes.
    void integer(qint32 v)
    {
        if (v >= -128 && v <= 127) {
            tag(vaInt8);
            le(quint64(quint8(qint8(v))), 1);
        } else if (v >= -32768 && v <= 32767) {
            tag(vaInt16);
            le(quint64(quint16(qint16(v))), 2);
        } else {
            tag(vaInt32);
            le(quint64(quint32(v)), 4);
        }
    }
    // Always the 10-byte extended form, even for whole numbers; the reader also accepts integer
    // tags where a float is read.
    void floating(double v)
    {
        unsigned char b[10];
        zdata::EncodeExtended80(v, b);
        tag(vaExtended);
        raw(reinterpret_cast<const char*>(b), 10);
    }
    void boolean(bool v) { tag(v ? vaTrue : vaFalse); }
    // Pure ASCII keeps one byte per character, with a one-byte length up to 255 characters and a
    // four-byte length beyond that. Any other character sends the whole string as UTF-8 with its
    // byte length; for example, é alone is vaUTF8String with length 2.
    void text(const QString& s)
    {
        bool ascii = true;
        for (const QChar c : s)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii) {
            const QByteArray u = s.toUtf8();
            tag(vaUTF8String);
            le(quint32(u.size()), 4);
            raw(u.constData(), u.size());
        } else if (s.size() <= 255) {
            tag(vaString);
            le(quint64(s.size()), 1);
            const QByteArray l = s.toLatin1();
            raw(l.constData(), l.size());
        } else {
            tag(vaLString);
            le(quint32(s.size()), 4);
            const QByteArray l = s.toLatin1();
            raw(l.constData(), l.size());
        }
    }
    void listBegin() { tag(vaList); }
    void listEnd() { tag(vaNull); }
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        // A short write raises Stream write error; saveFile replaces that with the file's own
        // cause when the file reports a failure.
        if (m_out->write(m_buf) != m_buf.size())
            throw EMemTableError(u"Stream write error"_s);
        m_buf.clear();
    }

private:
    static constexpr qsizetype BufferSize = 16384;
    QIODevice* m_out;
    QByteArray m_buf;
};

class TStreamReader {
public:
    // Reads straight from the array's bytes, so the array must stay alive and unchanged while the
    // reader is in use.
    explicit TStreamReader(const QByteArray& bytes)
        : m_p(reinterpret_cast<const quint8*>(bytes.constData())), m_end(m_p + bytes.size()) {}

    qsizetype left() const { return m_end - m_p; }
    // Every read goes through need, so a count larger than the bytes left raises Stream read error
    // before anything is copied or allocated. A negative count is refused too.
    void need(qsizetype n) const
    {
        if (n < 0 || left() < n)
            throw EMemTableError(u"Stream read error"_s);
    }
    quint8 readTag()
    {
        need(1);
        return *m_p++;
    }
    quint8 peekTag() const
    {
        need(1);
        return *m_p;
    }
    // Assembles the value little-endian: the bytes C8 00 give 200.
    quint64 le(int bytes)
    {
        need(bytes);
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(m_p[i]) << (8 * i);
        m_p += bytes;
        return v;
    }
    // The stream must open with the four signature bytes; a shorter or different start gives
    // Invalid stream format.
    void signature()
    {
        if (left() < 4 || std::memcmp(m_p, "TPF0", 4) != 0)
            throw EMemTableError(u"Invalid stream format"_s);
        m_p += 4;
    }
    // Sign-extends from the tag's width, so vaInt8 with the byte FF gives -1.
    qint32 integerOf(quint8 t)
    {
        switch (t) {
        case vaInt8: return qint8(quint8(le(1)));
        case vaInt16: return qint16(quint16(le(2)));
        case vaInt32: return qint32(quint32(le(4)));
        default: invalidValue();
        }
    }
    qint32 integer() { return integerOf(readTag()); }
    // An integer tag is also taken here and widened to double, so a number reads whichever way it
    // was written.
    double floating()
    {
        const quint8 t = readTag();
        if (t == vaExtended) {
            need(10);
            const double v = zdata::DecodeExtended80(m_p);
            m_p += 10;
            return v;
        }
        return double(integerOf(t));
    }
    // Consumes one tag; only vaTrue reads as true, and any other tag, vaFalse included, reads as
    // false.
    bool boolean() { return readTag() == vaTrue; }
    // The text of tags 6 and 12 as stored bytes (*wide false), of 20 and 18 decoded.
    QString text()
    {
        const quint8 t = readTag();
        switch (t) {
        case vaString: return narrow(qsizetype(le(1)));
        case vaLString: return narrow(qsizetype(le(4)));
        case vaUTF8String: {
            // need checks the byte length against the bytes left before decoding.
            const qsizetype n = qsizetype(le(4));
            need(n);
            const QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_p), n);
            m_p += n;
            return s;
        }
        case vaWString: {
            // Two bytes per unit, little-endian. The count is checked against half the bytes left
            // before the string is allocated, so a damaged count cannot ask for a huge buffer.
            const quint64 count = le(4);
            if (count > quint64(left()) / 2)
                throw EMemTableError(u"Stream read error"_s);
            QString s(qsizetype(count), Qt::Uninitialized);
            for (qsizetype i = 0; i < qsizetype(count); ++i)
                s[i] = QChar(char16_t(m_p[2 * i] | (m_p[2 * i + 1] << 8)));
            m_p += 2 * count;
            return s;
        }
        default: invalidValue();
        }
    }
    void listBegin()
    {
        if (readTag() != vaList)
            invalidValue();
    }
    bool endOfList() const { return peekTag() == vaNull; }
    void listEnd()
    {
        if (readTag() != vaNull)
            invalidValue();
    }

private:
    // Text of the single-byte tags: plain ASCII from this program; the legacy code page from
    // older ones.
    QString narrow(qsizetype n)
    {
        // Example: the bytes 41 42 read as AB through Latin-1. Any byte from 80 (hex) upward sends
        // all n bytes through a GB18030 decoder instead.
        need(n);
        const char* p = reinterpret_cast<const char*>(m_p);
        m_p += n;
        for (qsizetype i = 0; i < n; ++i)
            if (quint8(p[i]) >= 0x80) {
                QStringDecoder gb("GB18030");
                return gb.decode(QByteArrayView(p, n));
            }
        return QString::fromLatin1(p, n);
    }

    const quint8* m_p;
    const quint8* m_end;
};

// Reading takes the bytes of the source, or those a decompression handler gives.
QByteArray sourceBytes(QIODevice* stream, const TVXCustomMemTable::TSWOnDeCompress& decompress)
{
    // Without a handler, the rest of the stream is read into memory whole. With one, the handler
    // gets the source and an open memory buffer to fill, and that buffer's bytes are parsed.
    if (!decompress)
        return stream->readAll();
    QBuffer mem;
    mem.open(QIODevice::ReadWrite);
    decompress(stream, &mem);
    return mem.data();
}

// A blob or byte value read back from the binary format's text.
QByteArray bytesOfText(const QString& s)
{
    // Reverses the binary writer's QString::fromLatin1 by taking each character's low byte.
    // Example: the byte E9 is written as U+00E9 (C3 A9 in UTF-8), read back as U+00E9, and becomes
    // E9 again.
    return s.toLatin1();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Appending loaded records

// Appends loaded records: straight into the record store when nothing could observe or refuse
// a single append (no handlers, no required or calculated fields, no filter, master or
// attached tables), else through Append, the fields and Post, with OnLoadField and
// OnLoadRecord.
class TMemLoadSink {
public:
    // canAppendDirectly is asked once, at construction, so a sink keeps one mode for the whole
    // load. The value indexes are cached so that set can address the record's values by field
    // number.
    explicit TMemLoadSink(TVXCustomMemTable* t) : m_t(t), m_direct(t->canAppendDirectly())
    {
        m_valueIndex.reserve(size_t(t->FieldCount()));
        for (int i = 0; i < t->FieldCount(); ++i)
            m_valueIndex.push_back(t->Fields(i)->ValueIndex());
    }
    // A direct record that was begun but neither ended nor abandoned is given up here. This holds
    // even when an exception leaves outside the readers' try blocks.
    ~TMemLoadSink()
    {
        if (m_direct && m_values)
            m_t->abandonDirectRecord();
    }

    // Each begin needs an end or abandon before the next: the direct mode keeps one record
    // pointer, the other mode one Append in progress.
    void begin()
    {
        if (m_direct)
            m_values = m_t->beginDirectRecord();
        else
            m_t->Append();
    }
    // A value for field i (null: invalid QVariant), canonical for its type.
    void set(int i, QVariant&& value)
    {
        if (m_direct) {
            // Straight into the record's null value: nothing to give up first.
            QVariant* slot = m_values + m_valueIndex[size_t(i)];
            // Destroying the slot and constructing it in place moves the loaded value in, with no
            // field object, handler or validation involved.
            slot->~QVariant();
            new (slot) QVariant(std::move(value));
            return;
        }
        TField* f = m_t->Fields(i);
        // Only data fields take the value; calculated and lookup fields keep what the table
        // computes. OnLoadField is still called for every field, after any value is set.
        if (f->FieldKind() == fkData)
            f->SetValue(value);
        if (m_t->OnLoadField)
            m_t->OnLoadField(m_t, i, f);
    }
    void end()
    {
        if (m_direct) {
            m_values = nullptr;
            m_t->endDirectRecord();
            return;
        }
        // OnLoadRecord may refuse the record: accept set to false cancels the Append, so nothing
        // of the record is stored.
        bool accept = true;
        if (m_t->OnLoadRecord)
            m_t->OnLoadRecord(m_t, accept);
        if (accept)
            m_t->Post();
        else
            m_t->Cancel();
    }
    // Cancels only while an Append or edit is still open, since end may already have posted or
    // cancelled.
    void abandon()
    {
        if (m_direct) {
            if (m_values)
                m_t->abandonDirectRecord();
            m_values = nullptr;
        } else if (m_t->State() == dsInsert || m_t->State() == dsEdit) {
            m_t->Cancel();
        }
    }

private:
    TVXCustomMemTable* m_t;
    bool m_direct;
    std::vector<int> m_valueIndex;
    QVariant* m_values = nullptr;   // of the record being filled (direct)
};

namespace {

// Restores what a load or save switched, also when it fails.
struct TFileScope {
    TVXCustomMemTable* t;
    std::function<void()> restore;
    // restore runs once, when the scope ends by return or by exception. Its own exceptions are
    // swallowed, so the load's error reaches the caller; an exception leaving a destructor during
    // unwinding would end the program.
    ~TFileScope()
    {
        try {
            restore();
        } catch (...) {
        }
    }
};

// A save walks every row it writes behind the operator's back: the controls are held, a filter
// is lifted when the flags ask for all rows, and the display row, the filter, the cursor and the
// controls are as they were afterwards, also when writing fails.
class TSaveScope {
public:
    // The bookmark is taken before the filter is lifted, so it names the record that was current
    // under the filter.
    TSaveScope(TDataSet& t, TVxMemTableSaveFlags flags)
        : m_t(t), m_wasFiltered(t.Filtered()), m_keep(t.GetBookmark())
    {
        m_t.DisableControls();
        if (flags.testFlag(mtfSaveFiltered) && m_wasFiltered)
            m_t.SetFiltered(false);
    }
    ~TSaveScope()
    {
        try {
            // The restoring steps share one try block, and no exception leaves the destructor.
            m_t.SetDisplayRow(-1);
            if (m_t.Filtered() != m_wasFiltered)
                m_t.SetFiltered(m_wasFiltered);
            // The bookmark is only followed when it still names a record; NullBookmark is skipped.
            if (m_keep != NullBookmark && m_t.BookmarkValid(m_keep))
                m_t.GotoBookmark(m_keep);
            m_t.EnableControls();
        } catch (...) {
        }
    }
    TSaveScope(const TSaveScope&) = delete;
    TSaveScope& operator=(const TSaveScope&) = delete;

private:
    TDataSet& m_t;
    const bool m_wasFiltered;
    const TBookmark m_keep;
};

// Writes straight to the stream, or through the table's compressor where it has one.
template <class Write>
void saveCompressed(QIODevice* stream, const TVXCustomMemTable::TSWOnCompress& compress, Write&& write)
{
    // With a compressor, the whole output is first written to memory, and the compressor then
    // reads that buffer and writes the stream. Without one, writing goes straight to the stream.
    if (!compress) {
        write(stream);
        return;
    }
    QBuffer mem;
    mem.open(QIODevice::ReadWrite);
    write(&mem);
    compress(&mem, stream);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Text writer

void TVXCustomMemTable::SaveToStream(QIODevice* stream, TVxMemTableSaveFlags flags)
{
    saveCompressed(stream, OnCompressSave, [&](QIODevice* out) { writeText(out, flags); });
}

void TVXCustomMemTable::writeText(QIODevice* out, TVxMemTableSaveFlags flags)
{
    // The save scope is built first and destroyed last, so the row changes below are undone
    // afterwards and controls stay held while rows are walked.
    CheckActive();
    const TSaveScope scope(*this, flags);
    const std::vector<bool> saved = savedFields(*this, flags);
    const bool skipRest = flags.testFlag(mtfSkipRest);
    const bool local = flags.testFlag(mtfSaveInLocalFormat);
    // The text is built in a QString and encoded to GB18030 in chunks of about 64 Ki characters,
    // so the whole output never sits in memory twice. The encoder keeps its state between chunks.
    QStringEncoder gb("GB18030");
    QString text;
    // flush(false) writes only once the text has reached the chunk size; flush(true) writes
    // whatever is left.
    auto flush = [&](bool always) {
        if (!always && text.size() < 65536)
            return;
        const QByteArray bytes = gb.encode(text);
        if (out->write(bytes) != bytes.size())
            throw EMemTableError(u"Stream write error"_s);
        text.clear();
    };
    const QString crlf = u"\r\n"_s;
    // Under mtfSaveDef, each field becomes one quoted line: name=type,size,"label","mask",width,
    // with REQ and RO appended when set. The inner quotes are doubled by the outer quoting and
    // undone by TLineItems.
    if (flags.testFlag(mtfSaveDef)) {
        text += quoted(u"@@FILE VERSION@@") + u',' + quoted(QString::number(FileVersion)) + crlf;
        text += quoted(u"@@TABLEDEF START@@") + crlf;
        for (int i = 0; i < FieldCount(); ++i) {
            // FileVersion is written as the version item of both formats. Both readers read that
            // item and drop it, so its value changes nothing on loading.
            if (!saved[size_t(i)] && skipRest)
                continue;
            const TField* f = Fields(i);
            QString def = f->FieldName() + u'=' + FieldTypeName(f->DataType()) + u',' + QString::number(f->Size()) +
                          u',' + quoted(f->DisplayName()) + u',' + quoted(f->EditMask()) + u',' +
                          QString::number(f->DisplayWidth());
            if (f->Required())
                def += u",REQ"_s;
            if (f->ReadOnly())
                def += u",RO"_s;
            text += quoted(def) + crlf;
        }
        // Each index line is name="fields","display name", followed by DESC, CASE, NONMT and UNIQ
        // as set.
        if (flags.testFlag(mtfSaveIndexDef)) {
            text += quoted(u"@@INDEXDEF START@@") + crlf;
            for (const TIndexDef& d : m_indexDefs) {
                QString def = d.Name() + u'=' + quoted(d.Fields()) + u',' + quoted(d.DisplayName());
                if (d.Options().testFlag(ixDescending))
                    def += u",DESC"_s;
                if (d.Options().testFlag(ixCaseInsensitive))
                    def += u",CASE"_s;
                if (d.Options().testFlag(ixNonMaintained))
                    def += u",NONMT"_s;
                if (d.Options().testFlag(ixUnique))
                    def += u",UNIQ"_s;
                text += quoted(def) + crlf;
            }
            text += quoted(u"@@INDEXDEF END@@") + crlf;
        }
        text += quoted(u"@@TABLEDEF END@@") + crlf;
    }
    // The header line holds display names, each followed by a comma. The reader takes it as the
    // first line outside the definitions and skips it.
    for (int i = 0; i < FieldCount(); ++i)
        if (saved[size_t(i)] || !skipRest) {
            appendQuoted(text, Fields(i)->DisplayName());
            text += u',';
        }
    text += crlf;
    const int rows = RowCount();
    // Each row is made current through SetDisplayRow, so Fields() give that row's values and the
    // handlers see it as the current record.
    for (int row = 0; row < rows; ++row) {
        SetDisplayRow(row);
        bool accept = true;
        if (OnSaveRecord)
            OnSaveRecord(this, accept);
        if (!accept)
            continue;
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            // An unsaved field leaves an empty item unless mtfSkipRest is set, so item positions
            // still match field numbers for the reader.
            if (!saved[size_t(i)]) {
                if (!skipRest)
                    text += u',';
                continue;
            }
            // OnSaveField runs before the value is read, so a handler can change what is written.
            if (OnSaveField)
                OnSaveField(this, i, f);
            const QVariant v = f->Value();
            // A null value writes nothing between the commas, which the reader takes as a null
            // item.
            if (v.isValid()) {
                const TFieldType t = f->DataType();
                if (isTextFileType(t)) {
                    appendQuoted(text, escapeText(f->AsString()));
                } else if (isByteBlobFileType(t)) {
                    appendQuoted(text, encodeSixBit(f->AsBytes()));
                } else {
                    QString s = valueText(f, v, local);
                    // The text is cut at a NUL because TTextLines would end the line there; text
                    // types escape a NUL as %0 instead.
                    const qsizetype nul = s.indexOf(QChar(0));
                    if (nul >= 0)
                        s.truncate(nul);
                    appendQuoted(text, s);
                }
            }
            text += u',';
        }
        if (row == rows - 1 && text.endsWith(u','))
            text.chop(1);
        text += crlf;
        // Flushing after whole rows means each chunk handed to the encoder ends with a line break.
        flush(false);
    }
    flush(true);
}

// ---------------------------------------------------------------------------------------------
// Binary writer

void TVXCustomMemTable::SaveToBinaryStream(QIODevice* stream, TVxMemTableSaveFlags flags)
{
    saveCompressed(stream, OnCompressSave, [&](QIODevice* out) { writeBinary(out, flags); });
}

void TVXCustomMemTable::writeBinary(QIODevice* out, TVxMemTableSaveFlags flags)
{
    CheckActive();
    const TSaveScope scope(*this, flags);
    const std::vector<bool> saved = savedFields(*this, flags);
    // Layout: TPF0, the version integer, then three lists, each closed by vaNull: field
    // definitions, index definitions, and the rows' values one after another with no mark between
    // rows.
    TStreamWriter w(out);
    w.raw("TPF0", 4);
    w.integer(FileVersion);
    w.listBegin();
    if (flags.testFlag(mtfSaveDef)) {
        for (int i = 0; i < FieldCount(); ++i) {
            // Unlike the text writer, unsaved fields are always left out, both from the
            // definitions and from every row, whatever mtfSkipRest says.
            if (!saved[size_t(i)])
                continue;
            const TField* f = Fields(i);
            w.text(f->FieldName());
            w.text(FieldTypeName(f->DataType()));
            w.integer(f->Size());
            w.text(f->DisplayName());
            w.text(f->EditMask());
            w.integer(f->DisplayWidth());
            w.boolean(f->Required());
            w.boolean(f->ReadOnly());
        }
    }
    w.listEnd();
    w.listBegin();
    // Index definitions appear only under mtfSaveIndexDef; otherwise the list is written empty,
    // and the reader then keeps the table's indexes.
    if (flags.testFlag(mtfSaveIndexDef)) {
        for (const TIndexDef& d : m_indexDefs) {
            w.text(d.Name());
            w.text(d.Fields());
            w.text(d.DisplayName());
            w.boolean(d.Options().testFlag(ixDescending));
            w.boolean(d.Options().testFlag(ixCaseInsensitive));
            w.boolean(d.Options().testFlag(ixNonMaintained));
            w.boolean(d.Options().testFlag(ixUnique));
        }
    }
    w.listEnd();
    w.listBegin();
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        SetDisplayRow(row);
        bool accept = true;
        if (OnSaveRecord)
            OnSaveRecord(this, accept);
        if (!accept)
            continue;
        for (int i = 0; i < FieldCount(); ++i) {
            if (!saved[size_t(i)])
                continue;
            TField* f = Fields(i);
            if (OnSaveField)
                OnSaveField(this, i, f);
            const QVariant v = f->Value();
            using namespace zdata;
            // A null becomes 0, 0.0, false or an empty text, so null and zero look the same in
            // this format. The reader turns a date, time or datetime of exactly 0.0 back into null
            // but keeps other zeros as values.
            switch (f->DataType()) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc: w.integer(isNullValue(v) ? 0 : get<int>(v)); break;
            case ftBoolean: w.boolean(!isNullValue(v) && get<bool>(v)); break;
            case ftFloat: w.floating(isNullValue(v) ? 0.0 : get<double>(v)); break;
            case ftCurrency:
            // Money travels as a double here. FMTBcd is not listed, so it goes to the default
            // branch and is written as text.
            case ftBCD: w.floating(isNullValue(v) ? 0.0 : get<TMoney>(v).toDouble()); break;
            // A date is written as its day number, and a time alone as the fraction of a day, so
            // 06:00 is 0.25.
            case ftDate: w.floating(isNullValue(v) ? 0.0 : toDayNumber(get<QDate>(v), QTime())); break;
            case ftTime:
                w.floating(isNullValue(v) ? 0.0 : double(get<QTime>(v).msecsSinceStartOfDay()) / MsPerDay);
                break;
            case ftDateTime: {
                const QDateTime dt = isNullValue(v) ? QDateTime() : get<QDateTime>(v);
                w.floating(dt.isValid() ? toDayNumber(dt.date(), dt.time()) : 0.0);
                break;
            }
            case ftLargeint: w.floating(isNullValue(v) ? 0.0 : double(get<qlonglong>(v))); break;
            default:
                // Byte values are widened byte for byte into characters, which bytesOfText
                // restores; other values are written as the field's text.
                if (isNullValue(v))
                    w.text(QString());
                else if (v.typeId() == QMetaType::QByteArray)
                    w.text(QString::fromLatin1(v.toByteArray()));
                else
                    w.text(f->AsString());
                break;
            }
        }
    }
    w.listEnd();
    // The final flush pushes the buffered tail; without it, the end of the rows would never reach
    // the device.
    w.flush();
}

// ---------------------------------------------------------------------------------------------
// Readers

void TVXCustomMemTable::LoadFromStream(QIODevice* stream)
{
    // The whole source, or its decompressed bytes, is in memory before parsing starts.
    readText(sourceBytes(stream, OnDecompressLoad));
}

void TVXCustomMemTable::LoadFromBinaryStream(QIODevice* stream)
{
    readBinary(sourceBytes(stream, OnDecompressLoad));
}

void TVXCustomMemTable::readText(const QByteArray& bytes)
{
    // Persistent is switched off so that the Close and Open caused by a definition block skip the
    // persistent-file branches of DoBeforeClose and DoAfterOpen. EnableIndexes is off while
    // records arrive, and the scope restores it and calls UpdateIndexes.
    const bool persistent = m_persistent, enableIndexes = m_enableIndexes;
    m_persistent = false;
    m_enableIndexes = false;
    // Remembers the current record so the scope can return to it if it still exists after the
    // load.
    const TBookmark keep = Active() ? GetBookmark() : NullBookmark;
    SetLoading(true);
    DisableControls();
    // Restore order: loading mark off, resync and return to the kept record, settings back,
    // UpdateIndexes, controls on. The resync and UpdateIndexes are wrapped, so settings and
    // controls are restored even when they fail.
    TFileScope scope{this, [&] {
                         SetLoading(false);
                         try {
                             if (Active()) {
                                 Resync(NullBookmark);
                                 if (keep != NullBookmark && BookmarkValid(keep))
                                     GotoBookmark(keep);
                             }
                         } catch (...) {
                         }
                         m_persistent = persistent;
                         m_enableIndexes = enableIndexes;
                         try {
                             UpdateIndexes();
                         } catch (...) {
                         }
                         EnableControls();
                     }};

    TTextLines lines(bytes);
    // where tracks the block: Outside before and after the table definitions, InTable inside them,
    // InIndexes inside the index block.
    enum { Outside, InTable, InIndexes } where = Outside;
    int defCount = 0;
    QStringView item;
    QString scratch;
    // Definition phase.
    for (;;) {
        const QStringView line = lines.next();
        // An empty file, or one holding only definitions, ends here: the scope restores everything
        // and no record is read.
        if (line.isEmpty())
            return;
        TLineItems items(line);
        items.next(&item, &scratch);
        // The version item is read and ignored.
        if (item == u"@@FILE VERSION@@") {
            items.next(&item, &scratch);
        } else if (item == u"@@TABLEDEF START@@") {
            where = InTable;
            // Entering the definitions closes the table and forgets its fields, so the file's
            // structure replaces the old one; the end marker's Open builds it.
            Close();
            FieldDefs().Clear();
            DropFields();
        } else if (item == u"@@TABLEDEF END@@") {
            where = Outside;
            Open();
        } else if (item == u"@@INDEXDEF START@@") {
            // The index block drops the current indexes and their definitions; CreateIndexes at
            // the end marker builds the file's instead.
            DropIndexes();
            m_indexDefs.Clear();
            where = InIndexes;
        } else if (item == u"@@INDEXDEF END@@") {
            where = InTable;
            CreateIndexes();
        } else if (where == Outside) {
            // The first line outside any block that is not a marker is the header of display
            // names. With no definition block this is the very first line, and the table's own
            // open fields are used.
            break;   // the header line
        } else {
            // A definition line has the form name=rest; rest is split by splitDefinitionItems, and
            // part() gives an empty string for a missing position.
            const qsizetype eq = item.indexOf(u'=');
            const QString name = (eq < 0 ? item : item.left(eq)).toString();
            const QStringList parts = splitDefinitionItems(eq < 0 ? QStringView() : item.mid(eq + 1));
            auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
            auto flag = [&](int from, QStringView f) {
                for (int i = from; i < parts.size(); ++i)
                    if (parts[i] == f)
                        return true;
                return false;
            };
            // One counter covers field and index definitions together: the line after MaxFieldDefs
            // of them, in any mix, raises before it is added.
            if (++defCount > MaxFieldDefs)
                throw EMemTableError(u"Too many definitions in the file"_s);
            // Index flags are searched from position 2 onward, after the fields and the display
            // name, in any order.
            if (where == InIndexes) {
                TIndexOptions opts;
                if (flag(2, u"CASE"))
                    opts |= ixCaseInsensitive;
                if (flag(2, u"NONMT"))
                    opts |= ixNonMaintained;
                if (flag(2, u"DESC"))
                    opts |= ixDescending;
                if (flag(2, u"UNIQ"))
                    opts |= ixUnique;
                TIndexDef& d = m_indexDefs.Add(name, part(0), opts);
                d.SetName(part(1));
            } else {
                // A field needs a known type, an integer size and width, and a size within
                // 0..MaxBytesSize. All of these are checked before anything of the field is added.
                const TFieldType type = acceptedType(part(0));
                if (type == ftUnknown)
                    throw EMemTableError(u"Unknown field type (%1) in CSV file. (%2)"_s.arg(part(0), line.toString()));
                const int size = definitionInteger(part(1));
                const int width = definitionInteger(part(4));
                if (size < 0 || size > MaxBytesSize)
                    throw EMemTableError(u"Fielddef %1: size %2 is out of range"_s.arg(name).arg(size));
                // Flags are searched from position 5 on, after type, size, label, mask and width;
                // INV makes the field invisible.
                const bool required = flag(5, u"REQ");
                FieldDefs().Add(name, type, size, required);
                TField* f = AddField(name, type, size);
                f->SetRequired(required);
                f->SetDisplayLabel(part(2));
                f->SetEditMask(part(3));
                f->SetReadOnly(flag(5, u"RO"));
                f->SetDisplayWidth(width);
                f->SetVisible(!flag(5, u"INV"));
            }
        }
    }

    // Data phase.
    CheckActive();
    // The data phase needs an open table, built from the file's definitions or open before the
    // load. Each following line is one record.
    TMemLoadSink sink(this);
    for (;;) {
        const QStringView line = lines.next();
        if (line.isEmpty())
            break;
        TLineItems items(line);
        sink.begin();
        try {
            // Items are taken while the line has any and fields remain, so extra items are
            // ignored. Fields after the last item are not set and stay null (direct) or as Append
            // left them.
            for (int i = 0; items.more() && i < FieldCount(); ++i) {
                TField* f = Fields(i);
                QVariant v;
                if (items.next(&item, &scratch)) {
                    const TFieldType t = f->DataType();
                    if (isTextFileType(t)) {
                        QString s = unescapeText(item);
                        // String types with a size are cut to it: a 12-character text for a
                        // size-10 field keeps its first 10 characters.
                        if (IsStringType(t) && f->Size() > 0 && s.size() > f->Size())
                            s.truncate(f->Size());
                        v = s;
                    } else if (isByteBlobFileType(t)) {
                        const QByteArray b = decodeSixBit(item);
                        // An empty byte value stays null.
                        if (!b.isEmpty())
                            v = b;
                    } else {
                        v = valueFromText(f, item);
                    }
                }
                sink.set(i, std::move(v));
            }
            sink.end();
        } catch (...) {
            sink.abandon();
            throw;
        }
    }
}

void TVXCustomMemTable::readBinary(const QByteArray& bytes)
{
    // Settings are handled as in readText; this scope runs UpdateIndexes before the resync and
    // restores the settings after it.
    const bool persistent = m_persistent, enableIndexes = m_enableIndexes;
    m_persistent = false;
    m_enableIndexes = false;
    const TBookmark keep = Active() ? GetBookmark() : NullBookmark;
    SetLoading(true);
    DisableControls();
    TFileScope scope{this, [&] {
                         SetLoading(false);
                         try {
                             UpdateIndexes();
                         } catch (...) {
                         }
                         try {
                             if (Active()) {
                                 Resync(NullBookmark);
                                 if (keep != NullBookmark && BookmarkValid(keep))
                                     GotoBookmark(keep);
                             }
                         } catch (...) {
                         }
                         m_persistent = persistent;
                         m_enableIndexes = enableIndexes;
                         EnableControls();
                     }};

    TStreamReader r(bytes);
    // The signature comes first, then the version integer, which is read and dropped.
    r.signature();
    r.integer();
    bool haveFields = false, haveIndexes = false;
    try {
        r.listBegin();
        int count = 0;
        // The structure is replaced only when the list holds at least one definition; an empty
        // list keeps the open table's fields.
        while (!r.endOfList()) {
            if (!haveFields) {
                Close();
                FieldDefs().Clear();
                DropFields();
                haveFields = true;
            }
            // Counted per list here: up to MaxFieldDefs field definitions, and separately up to
            // MaxFieldDefs index definitions.
            if (++count > MaxFieldDefs)
                throw EMemTableError(u"Too many definitions in the file"_s);
            // All eight values of a definition are read in the writer's order before any check, so
            // a short stream fails before the field is added.
            const QString name = r.text();
            const QString typeName = r.text();
            const int size = r.integer();
            const QString label = r.text();
            const QString mask = r.text();
            const int width = r.integer();
            const bool required = r.boolean();
            const bool readOnly = r.boolean();
            const TFieldType type = acceptedType(typeName);
            if (type == ftUnknown)
                throw EMemTableError(u"Unknown field type (%1)"_s.arg(typeName));
            if (size < 0 || size > MaxBytesSize)
                throw EMemTableError(u"Fielddef %1: size %2 is out of range"_s.arg(name).arg(size));
            FieldDefs().Add(name, type, size, required);
            TField* f = AddField(name, type, size);
            f->SetRequired(required);
            f->SetDisplayLabel(label);
            f->SetEditMask(mask);
            f->SetReadOnly(readOnly);
            f->SetDisplayWidth(width);
        }
        r.listEnd();
        r.listBegin();
        count = 0;
        while (!r.endOfList()) {
            // As with fields, the indexes are dropped only once the list proves non-empty.
            if (!haveIndexes) {
                DropIndexes();
                m_indexDefs.Clear();
                haveIndexes = true;
            }
            if (++count > MaxFieldDefs)
                throw EMemTableError(u"Too many definitions in the file"_s);
            const QString name = r.text();
            const QString fields = r.text();
            const QString display = r.text();
            TIndexOptions opts;
            if (r.boolean())
                opts |= ixDescending;
            if (r.boolean())
                opts |= ixCaseInsensitive;
            if (r.boolean())
                opts |= ixNonMaintained;
            if (r.boolean())
                opts |= ixUnique;
            m_indexDefs.Add(name, fields, opts).SetName(display);
        }
        r.listEnd();
    } catch (...) {
        // When a definition list is damaged, whatever was dropped is rebuilt from what was read so
        // far. The table is thus open again before the error goes on.
        try {
            if (haveFields)
                Open();
            if (haveIndexes)
                CreateIndexes();
        } catch (...) {
        }
        throw;
    }
    if (haveFields)
        Open();
    if (haveIndexes)
        CreateIndexes();

    CheckActive();
    r.listBegin();
    const int n = FieldCount();
    // Rows cannot be read for a table without fields, since each row holds one value per field.
    if (n == 0 && !r.endOfList())
        invalidValue();
    TMemLoadSink sink(this);
    while (!r.endOfList()) {
        sink.begin();
        try {
            // Each row holds exactly one value per field, in field order, read in the form the
            // field's type calls for. So without definitions in the file, the file's fields must
            // match the table's.
            for (int i = 0; i < n; ++i) {
                const TField* f = Fields(i);
                QVariant v;
                switch (f->DataType()) {
                case ftSmallint:
                case ftWord: {
                    const qint32 x = r.integer();
                    // ConvertFieldValue decides whether the integer suits the type; a refused
                    // value counts as damage.
                    if (!ConvertFieldValue(f->DataType(), 0, x, &v))
                        invalidValue();
                    break;
                }
                case ftInteger:
                case ftAutoInc: v = int(r.integer()); break;
                case ftBoolean: v = r.boolean(); break;
                case ftFloat: v = r.floating(); break;
                case ftCurrency:
                case ftBCD: {
                    const double x = r.floating();
                    // Money that is not finite, or beyond 9.2e14 either way, is refused before
                    // conversion.
                    if (!std::isfinite(x) || std::fabs(x) > 9.2e14)
                        invalidValue();
                    v = QVariant::fromValue(TMoney::fromDouble(x));
                    break;
                }
                case ftDate:
                case ftTime:
                case ftDateTime: {
                    const double x = r.floating();
                    // Exactly 0.0 is how the writer stores null, so it reads back as null.
                    // Otherwise, 0.25 for a time field gives 06:00.
                    if (x == 0.0)
                        break;
                    QDate d;
                    QTime t;
                    if (!fromDayNumber(x, &d, &t))
                        invalidValue();
                    if (f->DataType() == ftDate)
                        v = d;
                    else if (f->DataType() == ftTime)
                        v = t;
                    else
                        v = WallDateTime(d, t);
                    break;
                }
                case ftLargeint: {
                    const double x = r.floating();
                    // Only finite values up to 9.2e18 either way are rounded, which keeps llround
                    // inside the qint64 range.
                    if (!std::isfinite(x) || std::fabs(x) > 9.2e18)
                        invalidValue();
                    v = qlonglong(std::llround(x));
                    break;
                }
                default: {
                    const QString s = r.text();
                    const TFieldType t = f->DataType();
                    // For bytes and byte blobs, an empty text is null; otherwise bytesOfText
                    // restores the bytes.
                    if (t == ftBytes || isByteBlobFileType(t)) {
                        if (!s.isEmpty())
                            v = bytesOfText(s);
                    } else if (IsStringType(t)) {
                        // String types are cut to their size as in the text reader, memos keep
                        // their whole text, and any other type must convert.
                        v = f->Size() > 0 && s.size() > f->Size() ? s.left(f->Size()) : s;
                    } else if (isTextFileType(t)) {
                        v = s;
                    } else if (!ConvertFieldValue(t, f->Size(), s, &v)) {
                        invalidValue();
                    }
                    break;
                }
                }
                sink.set(i, std::move(v));
            }
            sink.end();
        } catch (...) {
            sink.abandon();
            throw;
        }
    }
    r.listEnd();
}

// ---------------------------------------------------------------------------------------------
// File forms

namespace {

// The message names the file and the system's reason.
void openForReading(QFile& f)
{
    if (!f.open(QIODevice::ReadOnly))
        throw EMemTableError(u"Cannot open file \"%1\". %2"_s.arg(f.fileName(), f.errorString()));
}

// The table written whole beside the file, which it replaces only when every byte is on disk; a
// failure leaves the old file as it was and names the file with the cause.
template <typename Write>
void saveFile(const QString& fileName, Write&& write)
{
    TSaveFile f(fileName);
    if (!f.open())
        throw EMemTableError(f.error().text());
    try {
        write(&f);
    } catch (const EMemTableError&) {
        if (f.failed())   // the stream's "write error": the file's own cause instead
            throw EMemTableError(f.error().text());
        throw;
    }
    // commit runs only after every write succeeded, and its own failure also raises the file's
    // error.
    if (!f.commit())
        throw EMemTableError(f.error().text());
}

} // namespace

void TVXCustomMemTable::SaveToFile(const QString& fileName, TVxMemTableSaveFlags flags)
{
    // OnSave gets the file device first, so whatever it writes comes before the table's text.
    saveFile(fileName, [&](QIODevice* f) {
        if (OnSave)
            OnSave(this, mtstText, f);
        SaveToStream(f, flags);
    });
}

void TVXCustomMemTable::SaveToBinaryFile(const QString& fileName, TVxMemTableSaveFlags flags)
{
    saveFile(fileName, [&](QIODevice* f) {
        if (OnSave)
            OnSave(this, mtstBinary, f);
        SaveToBinaryStream(f, flags);
    });
}

void TVXCustomMemTable::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    openForReading(f);
    // OnLoad reads from the device before the table does; whatever it consumes is not parsed as
    // table data.
    if (OnLoad)
        OnLoad(this, mtstText, &f);
    LoadFromStream(&f);
}

void TVXCustomMemTable::LoadFromBinaryFile(const QString& fileName)
{
    QFile f(fileName);
    openForReading(f);
    if (OnLoad)
        OnLoad(this, mtstBinary, &f);
    LoadFromBinaryStream(&f);
}

// ---------------------------------------------------------------------------------------------
// Persistent file

void TVXCustomMemTable::DoAfterOpen()
{
    // The file is loaded only when persistence is on and the file exists; a missing file leaves
    // the table as opened. The reader switches Persistent off while it runs, so a Close or Open it
    // causes skips this branch.
    if (m_persistent && !m_persistentFile.isEmpty() && QFile::exists(m_persistentFile)) {
        if (m_persistentSaveFormat == mtsfBinary)
            LoadFromBinaryFile(m_persistentFile);
        else
            LoadFromFile(m_persistentFile);
        // Moves to the first record, because the load itself returns to the record that was
        // current before it.
        First();
    }
    TDataSet::DoAfterOpen();
}

void TVXCustomMemTable::DoBeforeClose()
{
    // The base handling runs first, then the rows are saved with the persistent options and
    // format.
    TDataSet::DoBeforeClose();
    if (!m_persistent || m_persistentFile.isEmpty())
        return;
    // Written whole to a temporary file and renamed: the old file stays until the new one is complete.
    if (m_persistentSaveFormat == mtsfBinary)
        SaveToBinaryFile(m_persistentFile, m_persistentSaveOptions);
    else
        SaveToFile(m_persistentFile, m_persistentSaveOptions);
}

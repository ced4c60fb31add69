/*
 * Turns arbitrary QVariant input into the canonical value each field type stores, and compares
 * such values. convertValue is the core: it passes through values isCanonical accepts and maps
 * null to null. For other input it dispatches on the field type to the parsers and numeric helpers
 * above it and reports Ok, Invalid or Range; ConvertFieldValue reduces that result to a bool.
 */
#include "uDataSet.h"
#include "uFieldValues_p.h"

#include <QStringView>

#include <cmath>
#include <limits>

using zdata::TConvertResult;

// ---------------------------------------------------------------------------------------------
// Types

namespace {
// Indexed by int(TFieldType): FieldTypeName reads entry t and FieldTypeFromName returns
// TFieldType(i), so the order here must follow the enum's order.
const char* const g_typeNames[] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
    "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
    "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "LargeInt", "ADT", "Array", "Reference",
    "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField"};
constexpr int g_typeCount = int(sizeof(g_typeNames) / sizeof(g_typeNames[0]));

} // namespace

namespace zdata {

// Trims and rejects empty text, then tries strict ISO for ten-character input and the other
// formats in order, keeping the first valid one. Failing that, it retries on the text before the
// first space (or else the first T), dropping a trailing time of day. Each retry is shorter, so
// the recursion ends; on false *out is untouched.
bool parseDate(const QString& text, QDate* out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    if (s.size() == 10) {
        const QDate iso = QDate::fromString(s, Qt::ISODate);
        if (iso.isValid()) {
            *out = iso;
            return true;
        }
    }
    static const char* const formats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"};
    for (const char* f : formats) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            *out = d;
            return true;
        }
    }
    // A date with a time of day after it.
    const int sp = s.indexOf(QLatin1Char(' ')) >= 0 ? s.indexOf(QLatin1Char(' ')) : s.indexOf(QLatin1Char('T'));
    if (sp > 0)
        return parseDate(s.left(sp), out);
    return false;
}

// Formats are tried in order and the first valid result wins, so milliseconds are read only by the
// last one; *out is untouched when none matches.
bool parseTime(const QString& text, QTime* out)
{
    const QString s = text.trimmed();
    static const char* const formats[] = {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HH:mm:ss.zzz"};
    for (const char* f : formats) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid()) {
            *out = t;
            return true;
        }
    }
    return false;
}

// Splits at the first space, or at the first T when there is none; text with neither is a date at
// midnight, otherwise both halves must parse.
bool parseDateTime(const QString& text, QDateTime* out)
{
    const QString s = text.trimmed();
    int sp = s.indexOf(QLatin1Char(' '));
    if (sp < 0)
        sp = s.indexOf(QLatin1Char('T'));
    QDate d;
    if (sp < 0) {
        if (!parseDate(s, &d))
            return false;
        *out = WallDateTime(d, QTime(0, 0));
        return true;
    }
    QTime t;
    if (!parseDate(s.left(sp), &d) || !parseTime(s.mid(sp + 1), &t))
        return false;
    *out = WallDateTime(d, t);
    return true;
}

// Compared after lowering, so TRUE and Yes match too; -1 counts as true, and any other text
// returns false with *out untouched.
bool parseBool(const QString& text, bool* out)
{
    const QString s = text.trimmed().toLower();
    if (s == u"true" || s == u"t" || s == u"yes" || s == u"y" || s == u"1" || s == u"-1" || s == u"是") {
        *out = true;
        return true;
    }
    if (s == u"false" || s == u"f" || s == u"no" || s == u"n" || s == u"0" || s == u"否") {
        *out = false;
        return true;
    }
    return false;
}

// Fixed, locale-independent text: date-times to the second with milliseconds and zone dropped,
// doubles to 15 significant digits, floats to 7, bytes as Latin-1.
QString variantText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Float: return QString::number(double(v.toFloat()), 'g', 7);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<TMoney>())
        return v.value<TMoney>().toString(4);
    return v.toString();
}

// Unsigned values above the qint64 maximum fail; doubles must be finite and at most 9.2e18 in
// size, which keeps llround inside qint64, and round half away from zero.
bool toInt64(const QVariant& v, qint64* out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long: *out = v.toLongLong(); return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(u);
        return true;
    }
    case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        *out = qint64(std::llround(d));
        return true;
    }
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<TMoney>()) {
        const TMoney m = v.value<TMoney>();
        *out = (m.units() >= 0 ? m.units() + TMoney::Scale / 2 : m.units() - TMoney::Scale / 2) / TMoney::Scale;
        return true;
    }
    // Other types are read through their text, which must be a whole integer, so 12.0 or 12abc
    // fails.
    const QString s = (v.typeId() == QMetaType::QString ? v.toString() : variantText(v)).trimmed();
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    if (ok) {
        *out = n;
        return true;
    }
    return false;
}

// TMoney is checked before the switch because it has no case there; strings must parse whole after
// trimming, and Booleans give 1 or 0.
bool toDouble(const QVariant& v, double* out)
{
    if (v.metaType() == QMetaType::fromType<TMoney>()) {
        *out = v.value<TMoney>().toDouble();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            return false;
        *out = d;
        return true;
    }
    case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
    default: break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return false;
    *out = d;
    return true;
}

// Null input gives Ok with a null *out, as does blank text for numbers, Booleans, money and dates;
// Range is used only for integers outside the type's bounds.
TConvertResult convertValue(TFieldType type, int size, const QVariant& value, QVariant* out)
{
    // Already canonical: the common case of keys and of values copied between datasets.
    if (isCanonical(type, size, value)) {
        *out = value;
        return TConvertResult::Ok;
    }
    *out = QVariant();
    if (zdata::isNullValue(value) || value.isNull())
        return TConvertResult::Ok;
    const bool isText = value.typeId() == QMetaType::QString;
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: {
        // A positive size truncates, so size 5 turns abcdefg into abcde; size 0 or less keeps any
        // length.
        QString s = isText ? value.toString() : variantText(value);
        if (size > 0 && s.size() > size)
            s.truncate(size);
        *out = s;
        return TConvertResult::Ok;
    }
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        *out = isText ? value.toString() : (value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : variantText(value));
        return TConvertResult::Ok;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        if (isText && value.toString().trimmed().isEmpty())
            return TConvertResult::Ok;
        qint64 n = 0;
        if (!toInt64(value, &n))
            return TConvertResult::Invalid;
        // ftInteger and ftAutoInc take the int range and ftLargeint returns before the check; so
        // 70000 or -1 for a Word field gives Range.
        qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        if (type == ftSmallint) {
            lo = -32768;
            hi = 32767;
        } else if (type == ftWord) {
            lo = 0;
            hi = 65535;
        } else if (type == ftLargeint) {
            *out = qlonglong(n);
            return TConvertResult::Ok;
        }
        if (n < lo || n > hi)
            return TConvertResult::Range;
        *out = int(n);
        return TConvertResult::Ok;
    }
    case ftBoolean: {
        if (value.typeId() == QMetaType::Bool) {
            *out = value.toBool();
            return TConvertResult::Ok;
        }
        // Text goes through parseBool, so 2 as text is Invalid, while a numeric 2 goes through
        // toInt64 and is true.
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return TConvertResult::Ok;
            bool b = false;
            if (!parseBool(value.toString(), &b))
                return TConvertResult::Invalid;
            *out = b;
            return TConvertResult::Ok;
        }
        qint64 n = 0;
        if (!toInt64(value, &n))
            return TConvertResult::Invalid;
        *out = n != 0;
        return TConvertResult::Ok;
    }
    case ftFloat: {
        if (isText && value.toString().trimmed().isEmpty())
            return TConvertResult::Ok;
        double d = 0;
        if (!toDouble(value, &d))
            return TConvertResult::Invalid;
        *out = d;
        return TConvertResult::Ok;
    }
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        // Text is tried first as TMoney text and only then as a double passed to
        // TMoney::fromDouble.
        if (value.metaType() == QMetaType::fromType<TMoney>()) {
            *out = value;
            return TConvertResult::Ok;
        }
        if (isText) {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return TConvertResult::Ok;
            TMoney m;
            if (TMoney::parse(s, &m)) {
                *out = QVariant::fromValue(m);
                return TConvertResult::Ok;
            }
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok)
                return TConvertResult::Invalid;
            *out = QVariant::fromValue(TMoney::fromDouble(d));
            return TConvertResult::Ok;
        }
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            *out = QVariant::fromValue(TMoney::fromUnits(value.toLongLong() * TMoney::Scale));
            return TConvertResult::Ok;
        default: break;
        }
        double d = 0;
        if (!toDouble(value, &d))
            return TConvertResult::Invalid;
        *out = QVariant::fromValue(TMoney::fromDouble(d));
        return TConvertResult::Ok;
    }
    // An invalid QDate yields null rather than an error; a QDateTime contributes only its date.
    case ftDate: {
        if (value.typeId() == QMetaType::QDate) {
            if (!value.toDate().isValid())
                return TConvertResult::Ok;
            *out = value;
            return TConvertResult::Ok;
        }
        if (value.typeId() == QMetaType::QDateTime) {
            const QDate d = value.toDateTime().date();
            if (d.isValid())
                *out = d;
            return TConvertResult::Ok;
        }
        const QString s = variantText(value).trimmed();
        if (s.isEmpty())
            return TConvertResult::Ok;
        QDate d;
        if (!parseDate(s, &d))
            return TConvertResult::Invalid;
        *out = d;
        return TConvertResult::Ok;
    }
    case ftTime: {
        if (value.typeId() == QMetaType::QTime) {
            if (value.toTime().isValid())
                *out = value;
            return TConvertResult::Ok;
        }
        if (value.typeId() == QMetaType::QDateTime) {
            *out = value.toDateTime().time();
            return TConvertResult::Ok;
        }
        const QString s = variantText(value).trimmed();
        if (s.isEmpty())
            return TConvertResult::Ok;
        QTime t;
        if (!parseTime(s, &t))
            return TConvertResult::Invalid;
        *out = t;
        return TConvertResult::Ok;
    }
    case ftDateTime:
    case ftTimeStamp: {
        // A non-UTC value is re-tagged as wall time with the same date and clock time, not
        // converted, so no zone shift applies; a plain date becomes midnight.
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (dt.isValid())
                *out = dt.timeSpec() == Qt::UTC ? value : QVariant(WallDateTime(dt.date(), dt.time()));
            return TConvertResult::Ok;
        }
        if (value.typeId() == QMetaType::QDate) {
            if (value.toDate().isValid())
                *out = WallDateTime(value.toDate(), QTime(0, 0));
            return TConvertResult::Ok;
        }
        const QString s = variantText(value).trimmed();
        if (s.isEmpty())
            return TConvertResult::Ok;
        QDateTime dt;
        if (!parseDateTime(s, &dt))
            return TConvertResult::Invalid;
        *out = dt;
        return TConvertResult::Ok;
    }
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: {
        // Text is encoded as Latin-1, one byte per character; only ftBytes is cut to size, the
        // variable and blob types keep every byte.
        QByteArray b = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                       : isText                                 ? value.toString().toLatin1()
                                                                : variantText(value).toLatin1();
        if (type == ftBytes && size > 0 && b.size() > size)
            b.truncate(size);
        *out = b;
        return TConvertResult::Ok;
    }
    // Types with no branch above are stored unchanged, in whatever type the value has.
    default:
        *out = value;
        return TConvertResult::Ok;
    }
}
} // namespace zdata

QString FieldTypeName(TFieldType type)
{
    const int t = int(type);
    return t >= 0 && t < g_typeCount ? QString::fromLatin1(g_typeNames[t]) : QString();
}

TFieldType FieldTypeFromName(const QString& name)
{
    for (int i = 0; i < g_typeCount; ++i)
        if (name == QLatin1String(g_typeNames[i]))
            return TFieldType(i);
    return ftUnknown;
}

// The same four types that convertValue truncates to the field size and isCanonical checks for a
// QString.
bool IsStringType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid;
}

// Memo and CLOB text types count as blobs, as does ftVarBytes, while fixed-size ftBytes does not.
bool IsBlobType(TFieldType type)
{
    switch (type) {
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob: return true;
    default: return false;
    }
}

bool IsNumericType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return true;
    default: return false;
    }
}

// Tagged UTC only so no zone or daylight rule can move the clock time; compareValues then orders
// two such values by epoch milliseconds.
QDateTime WallDateTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// Converting into a local means *out is written only after value has been fully read, so out may
// point at value.
bool ConvertFieldValue(TFieldType type, int size, const QVariant& value, QVariant* out)
{
    QVariant tmp;
    if (zdata::convertValue(type, size, value, &tmp) != TConvertResult::Ok) {
        *out = QVariant();
        return false;
    }
    *out = std::move(tmp);
    return true;
}

// Two QStrings are compared in place without copies. With coPartialKey, b is cut to a's length, so
// ab against abc compares equal but abc against ab does not.
int zdata::compareTextValues(const QVariant& a, const QVariant& b, TCompareOptions options)
{
    const Qt::CaseSensitivity cs = options.testFlag(coCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (holds<QString>(a) && holds<QString>(b)) {
        const QString& sa = *static_cast<const QString*>(a.data_ptr().storage());
        const QString& sb = *static_cast<const QString*>(b.data_ptr().storage());
        if (options.testFlag(coPartialKey))
            return QStringView(sa).compare(QStringView(sb).left(sa.size()), cs);
        return QStringView(sa).compare(QStringView(sb), cs);
    }
    const QString sa = a.toString(), sb = b.toString();
    if (options.testFlag(coPartialKey))
        return QStringView(sa).compare(QStringView(sb).left(sa.size()), cs);
    return sa.compare(sb, cs);
}

// Null sorts before any value and two nulls are equal; blobs and other unlisted types always
// compare equal.
int CompareFieldValues(TFieldType type, const QVariant& a, const QVariant& b, TCompareOptions options)
{
    return zdata::compareValues(type, a, b, options);
}

// Splits on semicolons, trims each name and drops empty parts, so ' a; ;b ' gives a and b.
QStringList SplitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

#pragma once

// Internal to the dataset layer (not an interface): inline access to canonical field values
// (see ConvertFieldValue) and their comparison, for the hot loops of searching and sorting, and
// the value conversions the fields share with ConvertFieldValue.
// QVariant's own metaType()/isValid() are out-of-line calls; its data_ptr() is not.

#include "uDataSet.h"

#include <QStringView>

namespace zdata {

inline const QtPrivate::QMetaTypeInterface* valueType(const QVariant& v) { return v.data_ptr().typeInterface(); }
// Null is an invalid QVariant (no type).
inline bool isNullValue(const QVariant& v) { return valueType(v) == nullptr; }
template <typename T>
inline bool holds(const QVariant& v) { return valueType(v) == QMetaType::fromType<T>().iface(); }
template <typename T>
inline T get(const QVariant& v)
{
    return holds<T>(v) ? *static_cast<const T*>(v.data_ptr().storage()) : v.value<T>();
}
template <typename T>
inline int cmp3(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compareTextValues(const QVariant& a, const QVariant& b, TCompareOptions options);

// The one comparison of canonical values (CompareFieldValues is this routine), inline for the
// sorting and searching loops.
inline int compareValues(TFieldType type, const QVariant& a, const QVariant& b, TCompareOptions options)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return cmp3(get<int>(a), get<int>(b));
    case ftLargeint: return cmp3(get<qlonglong>(a), get<qlonglong>(b));
    case ftFloat: return cmp3(get<double>(a), get<double>(b));
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return cmp3(get<TMoney>(a).units(), get<TMoney>(b).units());
    case ftDate: return cmp3(get<QDate>(a).toJulianDay(), get<QDate>(b).toJulianDay());
    case ftBoolean: return int(get<bool>(a)) - int(get<bool>(b));
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return compareTextValues(a, b, options);
    case ftTime: return cmp3(get<QTime>(a).msecsSinceStartOfDay(), get<QTime>(b).msecsSinceStartOfDay());
    case ftDateTime:
    case ftTimeStamp: {   // as written: the date, then the time of day (see WallDateTime)
        const QDateTime x = get<QDateTime>(a), y = get<QDateTime>(b);
        if (x.timeSpec() == Qt::UTC && y.timeSpec() == Qt::UTC)
            return cmp3(x.toMSecsSinceEpoch(), y.toMSecsSinceEpoch());
        if (const int c = cmp3(x.date().toJulianDay(), y.date().toJulianDay()))
            return c;
        return cmp3(x.time().msecsSinceStartOfDay(), y.time().msecsSinceStartOfDay());
    }
    default: return 0;   // blobs and the other types compare equal
    }
}

// A value that is already the canonical value of a field of `type` and `size` (the common case
// of keys, of values set through the typed setters and of values copied between datasets), so
// that it needs no conversion. False says nothing: convertValue decides.
inline bool isCanonical(TFieldType type, int size, const QVariant& value)
{
    if (value.data_ptr().is_null)
        return false;
    switch (type) {
    case ftInteger:
    case ftAutoInc: return holds<int>(value);
    case ftLargeint: return holds<qlonglong>(value);
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
        return holds<QString>(value) && (size <= 0 || static_cast<const QString*>(value.data_ptr().storage())->size() <= size);
    default: return false;
    }
}

// Value conversion (uFieldValues.cpp): how a value converts to a field type's canonical value.
enum class TConvertResult { Ok, Invalid, Range };
TConvertResult convertValue(TFieldType type, int size, const QVariant& value, QVariant* out);
// A value as plain text in the fixed formats (dates yyyy-MM-dd, doubles to 15 digits, money
// to four places, Booleans True/False).
QString variantText(const QVariant& v);
bool toInt64(const QVariant& v, qint64* out);
bool toDouble(const QVariant& v, double* out);
// A date in one of the accepted text forms.
bool parseDate(const QString& text, QDate* out);

} // namespace zdata

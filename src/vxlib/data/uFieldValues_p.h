#pragma once

// Internal to the dataset layer (not an interface): inline access to canonical field values
// (see ConvertFieldValue) and their comparison, for the hot loops of searching and sorting.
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

// CompareFieldValues, inline for the common types.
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
    default: return CompareFieldValues(type, a, b, options);
    }
}

} // namespace zdata

#include "uDataSet.h"
#include "uFieldValues_p.h"

#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Errors

EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), m_message(message)
{
}

void DatabaseError(const QString& message, const TDataSet* dataSet)
{
    if (dataSet && !dataSet->Name().isEmpty())
        throw EDatabaseError(dataSet->Name() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

// ---------------------------------------------------------------------------------------------
// Types

namespace {
const char* const g_typeNames[] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
    "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
    "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "LargeInt", "ADT", "Array", "Reference",
    "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField"};
constexpr int g_typeCount = int(sizeof(g_typeNames) / sizeof(g_typeNames[0]));

template <typename T>
inline T valueAs(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<T>())
        return *static_cast<const T*>(v.constData());
    return v.value<T>();
}

inline bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

enum class TConvertResult { Ok, Invalid, Range };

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
        *out = QDateTime(d, QTime(0, 0));
        return true;
    }
    QTime t;
    if (!parseDate(s.left(sp), &d) || !parseTime(s.mid(sp + 1), &t))
        return false;
    *out = QDateTime(d, t);
    return true;
}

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
    const QString s = (v.typeId() == QMetaType::QString ? v.toString() : variantText(v)).trimmed();
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    if (ok) {
        *out = n;
        return true;
    }
    return false;
}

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

TConvertResult convertValue(TFieldType type, int size, const QVariant& value, QVariant* out)
{
    // Already canonical: the common case of keys and of values copied between datasets.
    switch (type) {
    case ftInteger:
    case ftAutoInc:
        if (zdata::holds<int>(value) && !value.data_ptr().is_null) {
            *out = value;
            return TConvertResult::Ok;
        }
        break;
    case ftLargeint:
        if (zdata::holds<qlonglong>(value) && !value.data_ptr().is_null) {
            *out = value;
            return TConvertResult::Ok;
        }
        break;
    default: break;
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
        if (value.typeId() == QMetaType::QDateTime) {
            if (value.toDateTime().isValid())
                *out = value;
            return TConvertResult::Ok;
        }
        if (value.typeId() == QMetaType::QDate) {
            if (value.toDate().isValid())
                *out = QDateTime(value.toDate(), QTime(0, 0));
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
        QByteArray b = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                       : isText                                 ? value.toString().toLatin1()
                                                                : variantText(value).toLatin1();
        if (type == ftBytes && size > 0 && b.size() > size)
            b.truncate(size);
        *out = b;
        return TConvertResult::Ok;
    }
    default:
        *out = value;
        return TConvertResult::Ok;
    }
}
} // namespace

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

bool IsStringType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid;
}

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

bool ConvertFieldValue(TFieldType type, int size, const QVariant& value, QVariant* out)
{
    QVariant tmp;
    if (convertValue(type, size, value, &tmp) != TConvertResult::Ok) {
        *out = QVariant();
        return false;
    }
    *out = std::move(tmp);
    return true;
}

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

int CompareFieldValues(TFieldType type, const QVariant& a, const QVariant& b, TCompareOptions options)
{
    using zdata::cmp3;
    using zdata::get;
    const bool an = zdata::isNullValue(a), bn = zdata::isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case ftTime: return cmp3(get<QTime>(a).msecsSinceStartOfDay(), get<QTime>(b).msecsSinceStartOfDay());
    case ftDateTime:
    case ftTimeStamp: return cmp3(get<QDateTime>(a), get<QDateTime>(b));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftDate:
    case ftBoolean:
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return zdata::compareValues(type, a, b, options);
    default: return 0;
    }
}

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

// ---------------------------------------------------------------------------------------------
// Definitions

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    m_items.emplace_back(name, type, size, required);
    return m_items.back();
}

TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options)
{
    m_items.emplace_back(name, fields, options);
    return m_items.back();
}

// ---------------------------------------------------------------------------------------------
// Fields

TField::TField(TDataSet* dataSet, const QString& name, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(name), m_dataType(type), m_kind(kind), m_size(size)
{
}

TField::~TField() = default;

void TField::SetFieldName(const QString& name)
{
    m_dataSet->CheckInactive();
    m_fieldName = name;
}

void TField::SetSize(int size)
{
    m_dataSet->CheckInactive();
    m_size = size;
}

int TField::Index() const
{
    const auto& f = m_dataSet->m_fields;
    return int(std::find(f.begin(), f.end(), this) - f.begin());
}

void TField::SetIndex(int index)
{
    auto& f = m_dataSet->m_fields;
    const int cur = Index();
    index = std::clamp(index, 0, int(f.size()) - 1);
    if (cur == index)
        return;
    f.erase(f.begin() + cur);
    f.insert(f.begin() + index, this);
    m_dataSet->DataEvent(deLayoutChange);
}

int TField::DataSize() const
{
    switch (m_dataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return m_size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD: return 34;
    case ftBytes: return m_size;
    case ftADT:
    case ftArray: return 0;
    default: return IsBlobType(m_dataType) ? 4 : 0;
    }
}

bool TField::IsIndexField() const
{
    return m_dataSet->IsIndexField(this);
}

void TField::SetDisplayLabel(const QString& v)
{
    if (m_displayLabel == v)
        return;
    m_displayLabel = v;
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_dataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: return m_size > 0 ? m_size : 20;
    case ftSmallint:
    case ftWord: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime:
    case ftTimeStamp: return 19;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int v)
{
    if (m_displayWidth == v)
        return;
    m_displayWidth = v;
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

Qt::Alignment TField::Alignment() const
{
    if (m_alignment >= 0)
        return Qt::Alignment(m_alignment);
    return IsNumericType(m_dataType) ? Qt::AlignRight : Qt::AlignLeft;
}

void TField::SetAlignment(Qt::Alignment v)
{
    m_alignment = int(v);
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetReadOnly(bool v)
{
    m_readOnly = v;
}

void TField::SetVisible(bool v)
{
    if (m_visible == v)
        return;
    m_visible = v;
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetDisplayFormat(const QString& v)
{
    m_displayFormat = v;
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deDataSetChange);
}

void TField::SetDisplayValues(const QString& v)
{
    m_displayValues = v;
}

bool TField::IsValidChar(QChar c) const
{
    switch (m_dataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return c.isDigit() || c == u'+' || c == u'-';
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return c.isDigit() || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
    case ftDate: return c.isDigit() || c == u'-' || c == u'/' || c == u'.';
    case ftTime: return c.isDigit() || c == u':' || c == u'.';
    case ftDateTime:
    case ftTimeStamp: return c.isDigit() || c == u'-' || c == u'/' || c == u'.' || c == u':' || c == u' ';
    default: return true;
    }
}

bool TField::CanModify() const
{
    if (m_readOnly || m_kind == fkCalculated || m_kind == fkAggregate)
        return false;
    if (!m_dataSet->CanModify())
        return false;
    if (m_kind == fkLookup) {
        for (const QString& k : SplitFieldNames(m_keyFields)) {
            const TField* f = m_dataSet->FindField(k);
            if (!f || !f->CanModify())
                return false;
        }
        return m_lookupDataSet != nullptr;
    }
    return true;
}

QVariant TField::Value() const
{
    return m_dataSet->getFieldValue(this);
}

namespace {
QString fieldConvertError(TConvertResult r, TFieldType type, const QVariant& value, const TField* f)
{
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : variantText(value);
    if (r == TConvertResult::Range) {
        const qint64 lo = type == ftSmallint ? -32768 : (type == ftWord ? 0 : std::numeric_limits<int>::min());
        const qint64 hi = type == ftSmallint ? 32767 : (type == ftWord ? 65535 : std::numeric_limits<int>::max());
        return QStringLiteral("字段“%2”的值 %1 超出范围（%3 到 %4）")
            .arg(text, f->DisplayName())
            .arg(lo)
            .arg(hi);
    }
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return QStringLiteral("字段“%2”的值“%1”不是有效的整数").arg(text, f->DisplayName());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return QStringLiteral("字段“%2”的值“%1”不是有效的数值").arg(text, f->DisplayName());
    case ftBoolean:
        return QStringLiteral("字段“%2”的值“%1”不是有效的是否值").arg(text, f->DisplayName());
    case ftDate: return QStringLiteral("“%1”不是有效的日期").arg(text);
    case ftTime: return QStringLiteral("“%1”不是有效的时间").arg(text);
    case ftDateTime:
    case ftTimeStamp: return QStringLiteral("“%1”不是有效的日期时间").arg(text);
    default: return QStringLiteral("字段“%1”的值无效").arg(f->DisplayName());
    }
}
} // namespace

void TField::SetValue(const QVariant& value)
{
    QVariant canonical;
    const TConvertResult r = convertValue(m_dataType, m_size, value, &canonical);
    if (r != TConvertResult::Ok)
        DatabaseError(fieldConvertError(r, m_dataType, value, this));
    m_dataSet->setFieldValue(this, canonical);
}

QVariant TField::OldValue() const
{
    if (m_kind != fkData && m_kind != fkInternalCalc)
        return Value();
    const TDataSet* ds = m_dataSet;
    if (ds->m_hasOldValues && m_valueIndex >= 0 && size_t(m_valueIndex) < ds->m_oldValues.size())
        return ds->m_oldValues[size_t(m_valueIndex)];
    return CurValue();
}

QVariant TField::CurValue() const
{
    const TDataSet* ds = m_dataSet;
    if (!ds->Active() || ds->m_curRow < 0)
        return QVariant();
    if (ds->m_state == dsInsert && ds->m_curRow == ds->m_insertRow)
        return QVariant();
    const QVariant* values = ds->rowValues(ds->m_curRow);
    if (!values)
        return QVariant();
    if (m_kind == fkData || m_kind == fkInternalCalc)
        return m_valueIndex >= 0 ? values[m_valueIndex] : QVariant();
    return ds->calcValue(values, this);
}

namespace {
QString formatNumberText(const QString& plain, const QString& pattern)
{
    // plain: "-1234.5678" (no exponent). pattern: "[prefix]#,##0.00[suffix]".
    QString pat = pattern.section(QLatin1Char(';'), 0, 0);
    int first = -1, last = -1;
    for (int i = 0; i < pat.size(); ++i) {
        const QChar c = pat[i];
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pat + plain;
    const QString prefix = pat.left(first), suffix = pat.mid(last + 1), core = pat.mid(first, last - first + 1);
    const bool thousands = core.contains(QLatin1Char(','));
    const int dot = core.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0, minInt = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < core.size(); ++i) {
            if (core[i] == u'0') {
                ++minDec;
                ++maxDec;
            } else if (core[i] == u'#') {
                ++maxDec;
            }
        }
    }
    for (int i = 0; i < (dot >= 0 ? dot : core.size()); ++i)
        if (core[i] == u'0')
            ++minInt;
    bool neg = plain.startsWith(QLatin1Char('-'));
    QString digits = neg ? plain.mid(1) : plain;
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString decPart = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1) : QString();
    while (decPart.size() > minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    Q_UNUSED(maxDec);
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (minInt == 0 && intPart == u"0" && !decPart.isEmpty())
        intPart.clear();
    if (thousands && intPart.size() > 3) {
        QString g;
        int n = 0;
        for (int i = intPart.size() - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            if (++n % 3 == 0 && i > 0)
                g.prepend(QLatin1Char(','));
        }
        intPart = g;
    }
    QString body = intPart;
    if (!decPart.isEmpty())
        body += QLatin1Char('.') + decPart;
    if (body.isEmpty())
        body = QStringLiteral("0");
    const bool allZero = !std::any_of(body.begin(), body.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    if (allZero)
        neg = false;
    return (neg ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

int patternDecimals(const QString& pattern)
{
    const QString pat = pattern.section(QLatin1Char(';'), 0, 0);
    const int dot = pat.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < pat.size() && (pat[i] == u'0' || pat[i] == u'#'); ++i)
        ++n;
    return n;
}

QString moneyText(TMoney m)
{
    // Exact text with at least two decimals.
    QString s = m.toString(4);
    while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) > 3)
        s.chop(1);
    return s;
}
} // namespace

QString TField::FormatValue(const QVariant& v, const QString& format, bool display) const
{
    if (!v.isValid())
        return QString();
    switch (m_dataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        const QString plain = QString::number(v.toLongLong());
        return format.isEmpty() ? plain : formatNumberText(plain, format);
    }
    case ftFloat: {
        const double d = v.toDouble();
        if (format.isEmpty())
            return QString::number(d, 'g', 15);
        return formatNumberText(QString::number(d, 'f', patternDecimals(format)), format);
    }
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        const TMoney m = valueAs<TMoney>(v);
        if (format.isEmpty())
            return display ? m.toString(2) : moneyText(m);
        return formatNumberText(m.toString(std::min(4, patternDecimals(format))), format);
    }
    case ftBoolean: {
        const QString dv = m_displayValues.isEmpty() ? QStringLiteral("True;False") : m_displayValues;
        return v.toBool() ? dv.section(QLatin1Char(';'), 0, 0) : dv.section(QLatin1Char(';'), 1, 1);
    }
    case ftDate: return v.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case ftTime: return v.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = v.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ftBlob:
    case ftVarBytes:
    case ftBytes:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        if (display)
            return QStringLiteral("(BLOB)");
        return QString::fromLatin1(v.toByteArray());
    case ftGraphic:
        if (display)
            return QStringLiteral("(GRAPHIC)");
        return QString::fromLatin1(v.toByteArray());
    default: return v.typeId() == QMetaType::QString ? v.toString() : variantText(v);
    }
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QString();
    switch (m_dataType) {
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return moneyText(valueAs<TMoney>(v));
    case ftBlob:
    case ftVarBytes:
    case ftBytes:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: return QString::fromLatin1(v.toByteArray());
    default: return FormatValue(v, QString(), false);
    }
}

void TField::SetAsString(const QString& v)
{
    if (m_dataType == ftBoolean) {
        const QString dv = m_displayValues;
        if (!dv.isEmpty()) {
            const QString t = v.trimmed();
            if (t.compare(dv.section(QLatin1Char(';'), 0, 0), Qt::CaseInsensitive) == 0) {
                SetValue(true);
                return;
            }
            if (t.compare(dv.section(QLatin1Char(';'), 1, 1), Qt::CaseInsensitive) == 0) {
                SetValue(false);
                return;
            }
        }
    }
    SetValue(v);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    qint64 n = 0;
    if (!v.isValid() || !toInt64(v, &n))
        return 0;
    return int(n);
}

void TField::SetAsInteger(int v) { SetValue(v); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    qint64 n = 0;
    if (!v.isValid() || !toInt64(v, &n))
        return 0;
    return n;
}

void TField::SetAsLargeInt(qint64 v) { SetValue(qlonglong(v)); }

double TField::AsFloat() const
{
    const QVariant v = Value();
    double d = 0;
    if (!v.isValid() || !toDouble(v, &d))
        return 0;
    return d;
}

void TField::SetAsFloat(double v) { SetValue(v); }

TMoney TField::AsMoney() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return TMoney();
    if (v.metaType() == QMetaType::fromType<TMoney>())
        return v.value<TMoney>();
    return TMoney::fromVariant(v);
}

void TField::SetAsMoney(TMoney v) { SetValue(QVariant::fromValue(v)); }

QDate TField::AsDate() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDate d;
    parseDate(variantText(v), &d);
    return d;
}

void TField::SetAsDate(const QDate& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }

QTime TField::AsTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return QTime();
}

void TField::SetAsTime(const QTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return QDateTime();
}

void TField::SetAsDateTime(const QDateTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    QVariant b;
    if (convertValue(ftBoolean, 0, v, &b) == TConvertResult::Ok && b.isValid())
        return b.toBool();
    return false;
}

void TField::SetAsBoolean(bool v) { SetValue(v); }

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return variantText(v).toUtf8();
}

void TField::SetAsBytes(const QByteArray& v)
{
    if (m_dataType == ftMemo || m_dataType == ftFmtMemo || m_dataType == ftOraClob || IsStringType(m_dataType))
        SetValue(QString::fromUtf8(v));
    else
        SetValue(v);
}

QString TField::DisplayText() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    return FormatValue(Value(), m_displayFormat, true);
}

QString TField::Text() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    const QVariant v = Value();
    if (!v.isValid())
        return QString();
    if (!m_editFormat.isEmpty())
        return FormatValue(v, m_editFormat, false);
    switch (m_dataType) {
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftBlob:
    case ftVarBytes:
    case ftBytes:
    case ftGraphic: return AsString();
    default: return FormatValue(v, QString(), false);
    }
}

void TField::SetText(const QString& v)
{
    if (OnSetText)
        OnSetText(this, v);
    else
        SetAsString(v);
}

void TField::FocusControl()
{
    bool handled = false;
    TDataEventInfo info;
    info.field = this;
    info.handled = &handled;
    m_dataSet->DataEvent(deFocusControl, info);
}

void TField::CheckRequired() const
{
    if (m_required && !m_readOnly && (m_kind == fkData) && !Value().isValid())
        DatabaseError(QStringLiteral("字段“%1”不能为空").arg(DisplayName()));
}

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Implementations close in their destructor; the base can only forget the state here.
    m_state = dsInactive;
    for (TDataSource* s : QList<TDataSource*>(m_dataSources)) {
        s->m_dataSet = nullptr;
        s->notifyLinksActive();
    }
    m_dataSources.clear();
    for (TField* f : m_fields)
        delete f;
    m_fields.clear();
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::CheckInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
}

TField* TDataSet::FindField(const QString& name) const
{
    for (TField* f : m_fields)
        if (f->m_fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
    return f;
}

TField* TDataSet::FieldByNumber(int fieldNo) const
{
    for (TField* f : m_fields)
        if (f->m_fieldNo == fieldNo && fieldNo > 0)
            return f;
    return nullptr;
}

QStringList TDataSet::GetFieldNames() const
{
    QStringList out;
    for (const TField* f : m_fields)
        out << f->m_fieldName;
    return out;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> out;
    for (const QString& n : SplitFieldNames(names))
        out.push_back(FieldByName(n));
    return out;
}

namespace {
void checkNewFieldName(const TDataSet* ds, const QString& name)
{
    if (name.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Field name missing"), ds);
    if (ds->FindField(name))
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name), ds);
}
} // namespace

TField* TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkData);
    f->m_persistent = true;
    m_fields.push_back(f);
    return f;
}

TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkCalculated);
    f->m_persistent = true;
    m_fields.push_back(f);
    return f;
}

TField* TDataSet::AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                                 TDataSet* lookupDataSet, const QString& lookupKeyFields,
                                 const QString& lookupResultField)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkLookup);
    f->m_persistent = true;
    f->m_keyFields = keyFields;
    f->m_lookupDataSet = lookupDataSet;
    f->m_lookupKeyFields = lookupKeyFields;
    f->m_lookupResultField = lookupResultField;
    m_fields.push_back(f);
    return f;
}

void TDataSet::RemoveField(TField* field)
{
    CheckInactive();
    auto it = std::find(m_fields.begin(), m_fields.end(), field);
    if (it == m_fields.end())
        return;
    m_fields.erase(it);
    delete field;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

void TDataSet::RemoveAllFields()
{
    CheckInactive();
    for (TField* f : m_fields)
        delete f;
    m_fields.clear();
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

namespace {
void flattenDefs(const std::vector<TFieldDef>& defs, const QString& prefix, std::vector<TFieldDef>* out)
{
    for (const TFieldDef& d : defs) {
        const QString name = prefix.isEmpty() ? d.Name() : prefix + QLatin1Char('.') + d.Name();
        if (d.DataType() == ftArray && d.HasChildDefs()) {
            for (int i = 0; i < std::max(1, d.Size()); ++i) {
                std::vector<TFieldDef> elem = d.ChildDefs();
                if (elem.size() == 1)
                    elem[0].SetName(QStringLiteral("%1[%2]").arg(name).arg(i));
                flattenDefs(elem, elem.size() == 1 ? QString() : QStringLiteral("%1[%2]").arg(name).arg(i), out);
            }
        } else if (d.HasChildDefs()) {
            flattenDefs(d.ChildDefs(), name, out);
        } else {
            TFieldDef leaf = d;
            leaf.SetName(name);
            out->push_back(leaf);
        }
    }
}
} // namespace

void TDataSet::CreateFields()
{
    std::vector<TFieldDef> leaves;
    {
        std::vector<TFieldDef> top(m_fieldDefs.begin(), m_fieldDefs.end());
        flattenDefs(top, QString(), &leaves);
    }
    bool anyPersistentData = false;
    for (TField* f : m_fields)
        if (f->m_kind == fkData)
            anyPersistentData = true;

    // Persistent data fields bind to their definitions.
    for (TField* f : m_fields) {
        if (f->m_kind != fkData)
            continue;
        int idx = -1;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i].Name().compare(f->m_fieldName, Qt::CaseInsensitive) == 0) {
                idx = int(i);
                break;
            }
        if (idx < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(f->m_fieldName), this);
        f->m_dataType = leaves[size_t(idx)].DataType();
        f->m_size = leaves[size_t(idx)].Size();
        f->m_fieldNo = idx + 1;
        f->m_valueIndex = idx;
    }
    if (!anyPersistentData) {
        std::vector<TField*> data;
        for (size_t i = 0; i < leaves.size(); ++i) {
            const TFieldDef& d = leaves[i];
            auto* f = new TField(this, d.Name(), d.DataType(), d.Size(), fkData);
            f->m_required = d.Required();
            f->m_readOnly = d.ReadOnly();
            f->m_fieldNo = int(i) + 1;
            f->m_valueIndex = int(i);
            data.push_back(f);
        }
        m_fields.insert(m_fields.begin(), data.begin(), data.end());
    }
    m_dataFieldCount = int(leaves.size());
    int calc = 0;
    for (TField* f : m_fields) {
        if (f->m_kind == fkData)
            continue;
        f->m_valueIndex = calc++;
        f->m_fieldNo = -calc + 1;
    }
    m_calcFieldCount = calc;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

void TDataSet::DestroyDefaultFields()
{
    std::vector<TField*> keep;
    for (TField* f : m_fields) {
        if (f->m_persistent)
            keep.push_back(f);
        else
            delete f;
    }
    m_fields = keep;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

void TDataSet::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        DoBeforeOpen();
        m_state = dsOpening;
        try {
            InternalInitFieldDefs();
            CreateFields();
            InternalOpen();
        } catch (...) {
            m_state = dsInactive;
            DestroyDefaultFields();
            throw;
        }
        m_state = dsBrowse;
        m_displayRow = -1;
        m_insertRow = -1;
        ++m_generation;
        const int n = InternalRecordCount();
        m_curRow = n > 0 ? 0 : -1;
        m_bof = true;
        m_eof = n == 0;
        m_modified = false;
        DataEvent(deUpdateState);
        DoAfterOpen();
        DoAfterScroll();
    } else {
        DoBeforeClose();
        freeEditBuffers();
        m_insertRow = -1;
        m_displayRow = -1;
        doClose();
        DoAfterClose();
    }
}

void TDataSet::doClose()
{
    m_state = dsInactive;
    try {
        InternalClose();
    } catch (...) {
        m_curRow = -1;
        DataEvent(deUpdateState);
        DestroyDefaultFields();
        throw;
    }
    m_curRow = -1;
    m_bof = m_eof = true;
    ++m_generation;
    m_calcCacheKey = nullptr;
    DataEvent(deUpdateState);
    DestroyDefaultFields();
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    const TBookmark keep = GetBookmark();
    InternalRefresh();
    ++m_generation;
    Resync(keep);
    if (AfterRefresh)
        AfterRefresh(this);
}

void TDataSet::Resync(TBookmark keep)
{
    m_displayRow = -1;
    ++m_generation;
    const int n = RowCount();
    int row = keep != NullBookmark ? BookmarkRow(keep) : -1;
    if (row < 0)
        row = std::min(m_curRow, n - 1);
    if (row < 0 && n > 0)
        row = 0;
    m_curRow = row;
    if (n == 0)
        m_bof = m_eof = true;
    else
        m_bof = m_eof = false;
    DataEvent(deDataSetChange);
}

int TDataSet::storeRow(int row) const
{
    if (m_insertRow < 0)
        return row;
    if (row == m_insertRow)
        return -1;
    return row > m_insertRow ? row - 1 : row;
}

const QVariant* TDataSet::rowValues(int row) const
{
    if (row < 0)
        return nullptr;
    if (m_insertRow >= 0 && row == m_insertRow)
        return m_editBuffer.data();
    const int sr = storeRow(row);
    if (sr < 0 || sr >= InternalRecordCount())
        return nullptr;
    return InternalRowValues(sr);
}

int TDataSet::RecNo() const
{
    if (m_state == dsInactive || m_curRow < 0)
        return -1;
    return m_curRow + 1;
}

int TDataSet::RecordCount() const
{
    return m_state == dsInactive || m_state == dsOpening ? 0 : InternalRecordCount();
}

int TDataSet::RowCount() const
{
    if (m_state == dsInactive || m_state == dsOpening)
        return 0;
    return InternalRecordCount() + (m_insertRow >= 0 ? 1 : 0);
}

void TDataSet::GotoRow(int row)
{
    DoBeforeScroll();
    const int old = m_curRow;
    m_curRow = row;
    m_displayRow = -1;
    m_bof = m_eof = false;
    if (old != row)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    const int old = m_curRow;
    const int n = RowCount();
    m_curRow = n > 0 ? 0 : -1;
    m_displayRow = -1;
    m_bof = true;
    m_eof = n == 0;
    if (old != m_curRow)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    const int old = m_curRow;
    const int n = RowCount();
    m_curRow = n - 1;
    m_displayRow = -1;
    m_eof = true;
    m_bof = n == 0;
    if (old != m_curRow)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    DoBeforeScroll();
    const int n = RowCount();
    int moved = 0;
    if (n == 0) {
        m_bof = m_eof = true;
    } else if (distance > 0) {
        m_bof = false;
        const int avail = n - 1 - m_curRow;
        if (distance > avail) {
            moved = avail;
            m_eof = true;
        } else {
            moved = distance;
        }
    } else {
        m_eof = false;
        const int avail = m_curRow;
        if (-distance > avail) {
            moved = -avail;
            m_bof = true;
        } else {
            moved = distance;
        }
    }
    if (moved != 0) {
        m_curRow += moved;
        m_displayRow = -1;
        DataEvent(deDataSetScroll);
    }
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo <= 0 || recNo > RowCount() || recNo == RecNo())
        return;
    CheckBrowseMode();
    if (recNo > RowCount())
        return;
    GotoRow(recNo - 1);
}

bool TDataSet::CanModify() const
{
    return Active() && !m_readOnly;
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
}

template <typename F>
void TDataSet::withErrorHandler(const TDataSetErrorEvent& handler, F&& step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (EDatabaseError& e) {
            if (!handler)
                throw;
            TDataAction action = daFail;
            handler(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::freeEditBuffers()
{
    m_editBuffer.clear();
    m_oldValues.clear();
    m_hasOldValues = false;
    m_modified = false;
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (RowCount() == 0) {
        Insert();
        return;
    }
    checkCanModify();
    DataEvent(deCheckBrowseMode);
    if (BeforeEdit)
        BeforeEdit(this);
    const int sr = storeRow(m_curRow);
    withErrorHandler(OnEditError, [&] { InternalEdit(sr); });
    const QVariant* values = InternalRowValues(sr);
    m_editBuffer.assign(values, values + m_dataFieldCount);
    m_oldValues = m_editBuffer;
    m_hasOldValues = true;
    m_modified = false;
    m_displayRow = -1;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::beginInsertAppend(bool append)
{
    CheckActive();
    checkCanModify();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(this);
    DoBeforeScroll();
    const int n = InternalRecordCount();
    const int row = append ? n : std::clamp(m_curRow, 0, n);
    {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeInserted, about);
    }
    try {
        m_editBuffer.assign(size_t(m_dataFieldCount), QVariant());
        InternalInitRecord(m_editBuffer.data());
        InternalInsert();
    } catch (...) {
        freeEditBuffers();
        DataEvent(deDataSetChange);
        throw;
    }
    m_oldValues = m_editBuffer;
    m_hasOldValues = true;
    m_insertRow = row;
    m_curRow = row;
    m_displayRow = -1;
    m_bof = m_eof = false;
    ++m_generation;
    TDataEventInfo info;
    info.row = row;
    info.count = 1;
    m_state = dsInsert;
    DataEvent(deRowsInserted, info);
    DataEvent(deUpdateState);
    try {
        DoOnNewRecord();
    } catch (...) {
        Cancel();
        throw;
    }
    m_modified = false;
    DataEvent(deRecordChange);
    if (AfterInsert)
        AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::Insert()
{
    beginInsertAppend(false);
}

void TDataSet::Append()
{
    beginInsertAppend(true);
}

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    DataEvent(deUpdateState);
}

void TDataSet::Post()
{
    CheckActive();
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    if (BeforePost)
        BeforePost(this);
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    for (const TField* f : m_fields)
        f->CheckRequired();
    const bool inserting = m_state == dsInsert;
    const int oldRow = m_curRow;
    int recordRow = -1;
    withErrorHandler(OnPostError, [&] {
        recordRow = InternalPost(inserting ? m_insertRow : storeRow(m_curRow), inserting, m_editBuffer.data());
    });
    freeEditBuffers();
    m_insertRow = -1;
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    const int n = InternalRecordCount();
    int cur = InternalCursorAfterPost(oldRow, recordRow);
    cur = std::min(cur, n - 1);
    if (cur < 0 && n > 0)
        cur = 0;
    m_curRow = cur;
    DataEvent(deUpdateState);
    TDataEventInfo info;
    if (recordRow < 0) {
        info.row = oldRow;
        info.count = 1;
        DataEvent(deRowsRemoved, info);
    } else if (recordRow != oldRow) {
        info.row = oldRow;
        info.toRow = recordRow;
        DataEvent(deRowMoved, info);
    } else {
        DataEvent(deRecordChange);
    }
    if (cur != oldRow)
        DataEvent(deDataSetScroll);
    m_bof = m_eof = n == 0;
    DoAfterPost();
}

int TDataSet::InternalCursorAfterPost(int oldRow, int recordRow) const
{
    return recordRow >= 0 ? recordRow : oldRow;
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    if (BeforeCancel)
        BeforeCancel(this);
    const bool wasInsert = m_state == dsInsert;
    const int row = m_insertRow;
    if (wasInsert) {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeRemoved, about);
    }
    InternalCancel();
    freeEditBuffers();
    m_insertRow = -1;
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    DataEvent(deUpdateState);
    if (wasInsert) {
        const int n = InternalRecordCount();
        m_curRow = std::min(row, n - 1);
        m_bof = m_eof = n == 0;
        TDataEventInfo info;
        info.row = row;
        info.count = 1;
        DataEvent(deRowsRemoved, info);
    } else {
        DataEvent(deRecordChange);
    }
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (RowCount() == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
    checkCanModify();
    DataEvent(deCheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(this);
    DoBeforeScroll();
    const int row = m_curRow;
    {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeRemoved, about);
    }
    try {
        withErrorHandler(OnDeleteError, [&] { InternalDelete(storeRow(row)); });
    } catch (...) {
        ++m_generation;
        DataEvent(deDataSetChange);
        throw;
    }
    const bool wasEditing = m_state == dsEdit;
    freeEditBuffers();
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    if (wasEditing)
        DataEvent(deUpdateState);
    const int n = InternalRecordCount();
    m_curRow = std::min(row, n - 1);
    m_bof = m_eof = n == 0;
    TDataEventInfo info;
    info.row = row;
    info.count = 1;
    DataEvent(deRowsRemoved, info);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        return;
    DataEvent(deUpdateRecord);
}

void TDataSet::ClearFields()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    for (QVariant& v : m_editBuffer)
        v = QVariant();
    m_modified = true;
    ++m_generation;
    DataEvent(deRecordChange);
}

void TDataSet::LoadEditBuffer(const QVariant* values)
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    m_editBuffer.assign(values, values + m_dataFieldCount);
    m_modified = true;
    ++m_generation;
    DataEvent(deRecordChange);
}

void TDataSet::fillAndPost(const QVariantList& values)
{
    try {
        for (int i = 0; i < values.size() && i < FieldCount(); ++i)
            if (values[i].isValid())
                m_fields[size_t(i)]->SetValue(values[i]);
        Post();
    } catch (...) {
        if (m_state == dsEdit || m_state == dsInsert)
            Cancel();
        throw;
    }
}

void TDataSet::SetFields(const QVariantList& values)
{
    if (m_state != dsEdit && m_state != dsInsert)
        Edit();
    fillAndPost(values);
}

void TDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    fillAndPost(values);
}

void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    fillAndPost(values);
}

// --- bookmarks

TBookmark TDataSet::RowBookmark(int row) const
{
    if (!Active() || row < 0 || row >= RowCount())
        return NullBookmark;
    const int sr = storeRow(row);
    return sr < 0 ? NullBookmark : InternalRowBookmark(sr);
}

int TDataSet::BookmarkRow(TBookmark bm) const
{
    if (!Active() || bm == NullBookmark)
        return -1;
    const int r = InternalBookmarkRow(bm);
    if (r < 0)
        return -1;
    return m_insertRow >= 0 && r >= m_insertRow ? r + 1 : r;
}

TBookmark TDataSet::GetBookmark() const
{
    return m_curRow >= 0 ? RowBookmark(m_curRow) : NullBookmark;
}

void TDataSet::GotoBookmark(TBookmark bm)
{
    CheckActive();
    CheckBrowseMode();
    const int row = BookmarkRow(bm);
    if (row < 0)
        DatabaseError(QStringLiteral("Record not found"), this);
    GotoRow(row);
}

bool TDataSet::BookmarkValid(TBookmark bm) const
{
    return BookmarkRow(bm) >= 0;
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    if (a == NullBookmark || b == NullBookmark)
        return a == b ? 0 : (a == NullBookmark ? 1 : -1);
    if (a == b)
        return 0;
    const int ra = BookmarkRow(a), rb = BookmarkRow(b);
    if (ra >= 0 && rb >= 0)
        return ra < rb ? -1 : 1;
    if (ra >= 0)
        return -1;
    if (rb >= 0)
        return 1;
    return a < b ? -1 : 1;
}

// --- search

void TDataSet::KeyError(const QString& message) const
{
    DatabaseError(message);
}

bool TDataSet::PrepareKeyValues(const std::vector<TField*>& fields, const QVariant& keyValues, QVariantList* out) const
{
    out->clear();
    if (fields.empty())
        KeyError(QStringLiteral("There must be at least one field"));
    if (fields.size() == 1 && keyValues.typeId() != QMetaType::QVariantList) {
        QVariant v;
        const bool ok = ConvertFieldValue(fields[0]->DataType(), fields[0]->Size(), keyValues, &v);
        out->append(std::move(v));
        return ok;
    }
    QVariantList values;
    if (keyValues.typeId() == QMetaType::QVariantList) {
        values = keyValues.toList();
        for (const QVariant& v : values)
            if (v.typeId() == QMetaType::QVariantList)
                KeyError(QStringLiteral("Values variant array has invalid dimension count"));
        if (values.size() < int(fields.size()))
            KeyError(QStringLiteral("More fields than values"));
    } else {
        if (fields.size() > 1)
            KeyError(QStringLiteral("More fields than values"));
        values << keyValues;
    }
    bool ok = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        QVariant v;
        // Partial keys are compared as typed: no cut to the field size matters there.
        if (!ConvertFieldValue(fields[i]->DataType(), fields[i]->Size(), values[int(i)], &v))
            ok = false;
        out->append(v);
    }
    return ok;
}

int TDataSet::InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                              TCompareOptions options)
{
    const int n = InternalRecordCount();
    const size_t k = keyFields.size();
    for (int r = 0; r < n; ++r) {
        const QVariant* values = InternalRowValues(r);
        bool match = true;
        for (size_t i = 0; i < k && match; ++i) {
            const TField* f = keyFields[i];
            if (f->m_kind == fkData)
                match = zdata::compareValues(f->m_dataType, keyValues[int(i)], values[f->m_valueIndex], options) == 0;
            else
                match = zdata::compareValues(f->m_dataType, keyValues[int(i)], calcValue(values, f), options) == 0;
        }
        if (match)
            return r;
    }
    return -1;
}

int TDataSet::FindRow(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    // A nested search (a calculated field searching this dataset) gets its own lists.
    const bool nested = m_keyBufferBusy;
    std::vector<TField*> nestedFields;
    QVariantList nestedKeys;
    if (nested) {
        nestedFields = GetFieldList(keyFields);
    } else if (keyFields != m_keyCacheNames || m_keyCacheFields.empty()) {
        m_keyCacheFields = GetFieldList(keyFields);
        m_keyCacheNames = keyFields;
    }
    const std::vector<TField*>& fields = nested ? nestedFields : m_keyCacheFields;
    QVariantList& keys = nested ? nestedKeys : m_keyBuffer;
    if (!PrepareKeyValues(fields, keyValues, &keys))
        return -1;
    struct Busy {
        bool& flag;
        bool old;
        ~Busy() { flag = old; }
    } busy{m_keyBufferBusy, m_keyBufferBusy};
    m_keyBufferBusy = true;
    TCompareOptions co;
    if (options.testFlag(loCaseInsensitive))
        co |= coCaseInsensitive;
    if (options.testFlag(loPartialKey))
        co |= coPartialKey;
    const int r = InternalFindKey(fields, keys, co);
    if (r < 0)
        return -1;
    return m_insertRow >= 0 && r >= m_insertRow ? r + 1 : r;
}

bool TDataSet::FindRecord(bool restart, bool goForward)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    m_found = false;
    const int n = RowCount();
    const int target = goForward ? (restart ? 0 : m_curRow + 1) : (restart ? n - 1 : m_curRow - 1);
    if (target < 0 || target >= n)
        return false;
    m_found = true;
    const int old = m_curRow;
    m_curRow = target;
    m_displayRow = -1;
    m_bof = m_eof = false;
    if (old != target)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
    return true;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int row = FindRow(keyFields, keyValues, options);
    if (row < 0)
        return false;
    GotoRow(row);
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active())
        return QVariant();
    const int row = FindRow(keyFields, keyValues, {});
    if (row < 0)
        return QVariant();
    const std::vector<TField*> results = GetFieldList(resultFields);
    if (results.size() == 1)
        return RowValue(row, results[0]);
    QVariantList out;
    for (const TField* f : results)
        out << RowValue(row, f);
    return out;
}

// --- filter

void TDataSet::SetFiltered(bool v)
{
    if (m_filtered == v)
        return;
    if (!Active()) {
        m_filtered = v;
        return;
    }
    CheckBrowseMode();
    m_filtered = v;
    InternalFilterChanged();
    m_curRow = -1;
    Resync(NullBookmark);
    m_bof = true;
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    m_onFilterRecord = std::move(handler);
    if (Active() && m_filtered) {
        CheckBrowseMode();
        InternalFilterChanged();
        m_curRow = -1;
        Resync(NullBookmark);
        m_bof = true;
    }
}

void TDataSet::RefilterRecords()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const TBookmark keep = GetBookmark();
    InternalFilterChanged();
    Resync(keep);
}

bool TDataSet::RecordAccepted(const QVariant* values)
{
    if (!FilterActive())
        return true;
    const TDataSetState saved = m_state;
    const QVariant* savedValues = m_stateValues;
    m_state = dsFilter;
    m_stateValues = values;
    bool accept = true;
    try {
        m_onFilterRecord(this, accept);
    } catch (...) {
        m_state = saved;
        m_stateValues = savedValues;
        throw;
    }
    m_state = saved;
    m_stateValues = savedValues;
    return accept;
}

// --- calculated and lookup fields

void TDataSet::ComputeCalcFields(const QVariant* values, QVariant* calc)
{
    const TDataSetState saved = m_state;
    const QVariant* savedValues = m_stateValues;
    std::vector<QVariant> savedWork;
    savedWork.swap(m_calcWork);
    m_calcWork.assign(size_t(m_calcFieldCount), QVariant());
    m_state = dsCalcFields;
    m_stateValues = values;
    auto restore = [&] {
        m_state = saved;
        m_stateValues = savedValues;
        m_calcWork.swap(savedWork);
    };
    try {
        for (TField* f : m_fields) {
            if (f->m_kind != fkLookup || !f->m_lookupDataSet || !f->m_lookupDataSet->Active())
                continue;
            const QStringList keys = SplitFieldNames(f->m_keyFields);
            QVariantList keyValues;
            bool anyNull = keys.isEmpty();
            for (const QString& k : keys) {
                const TField* kf = FindField(k);
                const QVariant v = kf ? kf->Value() : QVariant();
                if (!v.isValid())
                    anyNull = true;
                keyValues << v;
            }
            if (anyNull)
                continue;
            const QVariant r = f->m_lookupDataSet->Lookup(
                f->m_lookupKeyFields, keyValues.size() == 1 ? keyValues[0] : QVariant(keyValues), f->m_lookupResultField);
            QVariant c;
            ConvertFieldValue(f->m_dataType, f->m_size, r, &c);
            m_calcWork[size_t(f->m_valueIndex)] = c;
        }
        if (OnCalcFields)
            OnCalcFields(this);
    } catch (...) {
        restore();
        throw;
    }
    for (int i = 0; i < m_calcFieldCount; ++i)
        calc[i] = m_calcWork[size_t(i)];
    restore();
}

QVariant TDataSet::calcValue(const QVariant* values, const TField* field) const
{
    if (!values || field->m_valueIndex < 0)
        return QVariant();
    if (m_calcCacheKey != values || m_calcCacheGen != m_generation) {
        auto* self = const_cast<TDataSet*>(this);
        std::vector<QVariant> calc(static_cast<size_t>(m_calcFieldCount));
        self->ComputeCalcFields(values, calc.data());
        m_calcCache.swap(calc);
        m_calcCacheKey = values;
        m_calcCacheGen = m_generation;
    }
    return m_calcCache[size_t(field->m_valueIndex)];
}

QVariant TDataSet::RecordFieldValue(const QVariant* values, const TField* field)
{
    if (!values)
        return QVariant();
    if (field->m_kind == fkData)
        return field->m_valueIndex >= 0 ? values[field->m_valueIndex] : QVariant();
    return calcValue(values, field);
}

QVariant TDataSet::RowValue(int row, const TField* field)
{
    if (!Active())
        return QVariant();
    return RecordFieldValue(rowValues(row), field);
}

const QVariant* TDataSet::activeValues(const TField* field) const
{
    (void)field;
    switch (m_state) {
    case dsInactive:
    case dsOpening: return nullptr;
    case dsCalcFields:
    case dsFilter:
    case dsInternalCalc: return m_stateValues;
    case dsOldValue:
        if (m_hasOldValues)
            return m_oldValues.data();
        [[fallthrough]];
    default: break;
    }
    if (m_displayRow >= 0 && m_displayRow != m_curRow)
        return rowValues(m_displayRow);
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsNewValue)
        return m_editBuffer.empty() ? nullptr : m_editBuffer.data();
    return rowValues(m_curRow);
}

QVariant TDataSet::getFieldValue(const TField* field) const
{
    if (m_validatingField == field && m_validatingValue)
        return *m_validatingValue;
    if (field->m_kind == fkData) {
        if (field->m_valueIndex < 0)
            return QVariant();
        const QVariant* values = activeValues(field);
        return values ? values[field->m_valueIndex] : QVariant();
    }
    if (m_state == dsCalcFields)
        return field->m_valueIndex >= 0 && size_t(field->m_valueIndex) < m_calcWork.size()
                   ? m_calcWork[size_t(field->m_valueIndex)]
                   : QVariant();
    return calcValue(activeValues(field), field);
}

void TDataSet::setFieldValue(TField* field, const QVariant& canonical)
{
    switch (m_state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc: break;
    default: DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    }
    const bool calcState = m_state == dsCalcFields || m_state == dsInternalCalc;
    if (calcState) {
        if (field->m_kind == fkData)
            DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
        m_calcWork[size_t(field->m_valueIndex)] = canonical;
        return;
    }
    if (!m_loading && (m_readOnly || field->m_readOnly || field->m_kind == fkCalculated))
        DatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
    if (field->m_kind == fkLookup) {
        // Setting a lookup field sets its key fields to the lookup dataset's key of that value.
        if (!field->m_lookupDataSet)
            DatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
        const std::vector<TField*> keys = GetFieldList(field->m_keyFields);
        const QVariant k = canonical.isValid()
                               ? field->m_lookupDataSet->Lookup(field->m_lookupResultField, canonical, field->m_lookupKeyFields)
                               : QVariant();
        if (keys.size() == 1) {
            keys[0]->SetValue(k);
        } else {
            const QVariantList kl = k.toList();
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i]->SetValue(int(i) < kl.size() ? kl[int(i)] : QVariant());
        }
        return;
    }
    if (m_state == dsFilter)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    if (field->OnValidate) {
        m_validatingField = field;
        m_validatingValue = &canonical;
        try {
            field->OnValidate(field);
        } catch (...) {
            m_validatingField = nullptr;
            m_validatingValue = nullptr;
            throw;
        }
        m_validatingField = nullptr;
        m_validatingValue = nullptr;
    }
    if (m_editBuffer.empty() || field->m_valueIndex < 0)
        return;
    m_editBuffer[size_t(field->m_valueIndex)] = canonical;
    m_modified = true;
    ++m_generation;
    if (m_state != dsNewValue) {
        if (field->OnChange)
            field->OnChange(field);
        TDataEventInfo info;
        info.field = field;
        DataEvent(deFieldChange, info);
    }
}

// --- controls

void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0)
        m_pendingChange = false;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        DataEvent(deUpdateState);
        if (Active())
            DataEvent(deDataSetChange);
    }
}

void TDataSet::SetDisplayRow(int row)
{
    m_displayRow = (row == m_curRow) ? -1 : row;
}

void TDataSet::DataEvent(TDataEvent event, const TDataEventInfo& info)
{
    if (m_disableCount > 0) {
        // Links must still learn that the dataset opened or closed.
        bool deliver = false;
        if (event == deUpdateState) {
            for (TDataSource* s : m_dataSources)
                if ((s->m_lastState == dsInactive) != (m_state == dsInactive))
                    deliver = true;
        }
        if (!deliver) {
            m_pendingChange = true;
            return;
        }
    }
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* s : sources)
        if (m_dataSources.contains(s))
            s->dataEvent(event, info);
}

void TDataSet::addDataSource(TDataSource* s)
{
    if (!m_dataSources.contains(s))
        m_dataSources.append(s);
}

void TDataSet::removeDataSource(TDataSource* s)
{
    m_dataSources.removeAll(s);
}

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = nullptr;
    for (TDataLink* l : QList<TDataLink*>(m_links)) {
        l->m_dataSource = nullptr;
        l->m_active = false;
        l->m_editing = false;
    }
    m_links.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    notifyLinksActive();
}

void TDataSource::SetEnabled(bool v)
{
    if (m_enabled == v)
        return;
    m_enabled = v;
    notifyLinksActive();
}

TDataSetState TDataSource::State() const
{
    return m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    for (const TDataLink* l : m_links) {
        const TDataSet* ds = l->DataSet();
        if (ds == dataSet)
            return true;
    }
    return false;
}

void TDataSource::notifyLinksActive()
{
    const TDataSetState st = State();
    const bool changed = st != m_lastState;
    m_lastState = st;
    for (TDataLink* l : QList<TDataLink*>(m_links))
        if (m_links.contains(l))
            l->updateActive();
    if (changed && OnStateChange)
        OnStateChange(this);
}

void TDataSource::dataEvent(TDataEvent event, const TDataEventInfo& info)
{
    if (event == deUpdateState) {
        notifyLinksActive();
        return;
    }
    if (!m_enabled || State() == dsInactive)
        return;
    for (TDataLink* l : QList<TDataLink*>(m_links))
        if (m_links.contains(l))
            l->dataEvent(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (OnDataChange)
            OnDataChange(this, info.field);
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deRowsInserted:
    case deRowsRemoved:
    case deRowMoved:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->m_links.removeAll(this);
    m_dataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        m_dataSource->m_links.removeAll(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->m_links.append(this);
    updateActive();
}

TDataSet* TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool v)
{
    if (m_readOnly == v)
        return;
    m_readOnly = v;
    updateActive();
}

void TDataLink::SetBufferCount(int count)
{
    count = std::max(1, count);
    if (m_bufferCount == count)
        return;
    m_bufferCount = count;
    if (m_active)
        adjustWindow();
}

int TDataLink::RecordCount() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return 0;
    return std::clamp(ds->RowCount() - m_firstRow, 0, m_bufferCount);
}

int TDataLink::ActiveRecord() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return 0;
    const int r = ds->ActiveRow();
    return r < 0 ? 0 : r - m_firstRow;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return;
    ds->SetDisplayRow(m_firstRow + value);
}

int TDataLink::CursorRecord() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds || ds->m_curRow < 0)
        return 0;
    return ds->m_curRow - m_firstRow;
}

bool TDataLink::Bof() const
{
    const TDataSet* ds = DataSet();
    return ds ? ds->Bof() : true;
}

bool TDataLink::Eof() const
{
    const TDataSet* ds = DataSet();
    return ds ? ds->Eof() : true;
}

int TDataLink::MoveBy(int distance)
{
    TDataSet* ds = DataSet();
    return ds && m_active ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    if (m_updating)
        return;
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

int TDataLink::adjustWindow()
{
    const TDataSet* ds = DataSet();
    if (!ds || !m_active)
        return 0;
    const int old = m_firstRow;
    const int rc = ds->RowCount();
    const int cur = ds->m_curRow;
    int first = m_firstRow;
    if (cur >= 0) {
        if (cur < first)
            first = cur;
        else if (cur >= first + m_bufferCount)
            first = cur - m_bufferCount + 1;
    }
    const int maxFirst = std::max(0, rc - m_bufferCount);
    if (first > maxFirst)
        first = maxFirst;
    if (first < 0)
        first = 0;
    m_firstRow = first;
    return first - old;
}

void TDataLink::updateActive()
{
    const TDataSet* ds = DataSet();
    const bool active = m_dataSource && m_dataSource->Enabled() && ds && ds->Active() && ds->State() != dsOpening;
    if (active != m_active) {
        m_active = active;
        m_firstRow = 0;
        if (active)
            adjustWindow();
        ActiveChanged();
    }
    const bool editing = m_active && !m_readOnly && (ds->State() == dsEdit || ds->State() == dsInsert);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::dataEvent(TDataEvent event, const TDataEventInfo& info)
{
    if (event == deUpdateState) {
        updateActive();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(info.field);
        break;
    case deDataSetChange:
        adjustWindow();
        DataSetChanged();
        break;
    case deLayoutChange:
        adjustWindow();
        LayoutChanged();
        break;
    case deDataSetScroll: DataSetScrolled(adjustWindow()); break;
    case deRowsInserted:
        adjustWindow();
        RowsInserted(info.row, info.count);
        break;
    case deRowsRemoved:
        adjustWindow();
        RowsRemoved(info.row, info.count);
        break;
    case deRowMoved:
        adjustWindow();
        RowMoved(info.row, info.toRow);
        break;
    case deRowsAboutToBeInserted: RowsAboutToBeInserted(info.row, info.count); break;
    case deRowsAboutToBeRemoved: RowsAboutToBeRemoved(info.row, info.count); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl:
        if (info.handled && !*info.handled)
            FocusControl(info.field, *info.handled);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    updateField();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::updateField()
{
    TField* f = Active() && !m_fieldName.isEmpty() ? DataSet()->FindField(m_fieldName) : nullptr;
    if (f != m_field) {
        m_field = f;
        m_modified = false;
        if (OnDataChange)
            OnDataChange();
    }
}

void TFieldDataLink::ActiveChanged()
{
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    if (!field || field == m_field) {
        m_modified = false;
        if (OnDataChange)
            OnDataChange();
    }
}

void TFieldDataLink::UpdateData()
{
    if (m_modified) {
        if (m_field && OnUpdateData)
            OnUpdateData();
        m_modified = false;
    }
}

void TFieldDataLink::FocusControl(TField* field, bool& handled)
{
    if (field && field == m_field && OnFocus) {
        OnFocus();
        handled = true;
    }
}

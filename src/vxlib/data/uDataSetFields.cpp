/*
 * Implements the field and index definition lists and TField, the per-column accessor of a
 * TDataSet. Each TField keeps layout settings such as name, size, label, width, alignment,
 * visibility and formats. It reads and writes values through its owning dataset's getFieldValue
 * and setFieldValue, and converts incoming values to a canonical form first. Setters that change
 * what bound controls show raise deLayoutChange or deDataSetChange on the dataset, but only while
 * it is active. Renaming and resizing instead require an inactive dataset. The typed getters and
 * the text getters build on Value and FormatValue, and a small pattern formatter handles numeric
 * display formats.
 */
#include "uDataSet.h"
#include "uFieldValues_p.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Definitions

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    // Builds the definition in place from the arguments and returns the stored element so the
    // caller can keep adjusting it.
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
    // The name can only change while the dataset passes CheckInactive, so an open dataset's layout
    // is never renamed under its controls.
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
    // Linear search of the dataset's field list by pointer. A field that is not in the list yields
    // the list size rather than -1.
    return int(std::find(f.begin(), f.end(), this) - f.begin());
}

void TField::SetIndex(int index)
{
    auto& f = m_dataSet->m_fields;
    const int cur = Index();
    // Out-of-range targets are pinned to the ends. With 5 fields, SetIndex(9) moves the field to
    // position 4 and SetIndex(-3) moves it to 0.
    index = std::clamp(index, 0, int(f.size()) - 1);
    if (cur == index)
        return;
    // Erasing first and then inserting into the shorter list leaves the field exactly at the
    // requested position, whichever direction it moves.
    f.erase(f.begin() + cur);
    f.insert(f.begin() + index, this);
    // Unlike the display setters, the reorder is announced whether or not the dataset is active.
    m_dataSet->DataEvent(deLayoutChange);
}

int TField::DataSize() const
{
    switch (m_dataType) {
    case ftString:
    case ftFixedChar:
    // String types reserve one extra slot beyond the declared size; blob types fall to the default
    // and take 4.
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
    // A negative stored width means no explicit width was set, so one is derived from the type. A
    // string field of size 0 gets 20.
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
    // A negative m_alignment marks "unset": numeric types then align right and all others align
    // left.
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
    // Read-only status raises no event; it is consulted later by CanModify and CheckRequired.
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
    // A format change alters every shown value's text, not the layout, so controls get a full data
    // refresh.
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deDataSetChange);
}

void TField::SetDisplayValues(const QString& v)
{
    m_displayValues = v;
}

bool TField::IsValidChar(QChar c) const
{
    // Filters single typed characters by data type only. It does not check the order or count of
    // characters, so text like "1-+2" passes for an integer.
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
    // Calculated and aggregate fields are derived, so they are never writable, whatever the
    // dataset allows.
    if (m_readOnly || m_kind == fkCalculated || m_kind == fkAggregate)
        return false;
    if (!m_dataSet->CanModify())
        return false;
    if (m_kind == fkLookup) {
        // A lookup field is writable only when every key field it names exists and is itself
        // writable, and a lookup dataset is set. An empty key list passes the loop.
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
QString fieldConvertError(zdata::TConvertResult r, TFieldType type, const QVariant& value, const TField* f)
{
    // String values are quoted as typed; other values go through variantText for the message.
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : zdata::variantText(value);
    if (r == zdata::TConvertResult::Range) {
        // The bounds in the range message are -32768..32767 for ftSmallint, 0..65535 for ftWord,
        // and the int range for every other type.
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
    // Values already in the stored form for this type and size skip conversion.
    if (zdata::isCanonical(m_dataType, m_size, value)) {
        m_dataSet->setFieldValue(this, value);
        return;
    }
    QVariant canonical;
    const zdata::TConvertResult r = zdata::convertValue(m_dataType, m_size, value, &canonical);
    if (r != zdata::TConvertResult::Ok)
        DatabaseError(fieldConvertError(r, m_dataType, value, this));
    m_dataSet->setFieldValue(this, std::move(canonical));
}

QVariant TField::OldValue() const
{
    // Only data and internal-calc fields have a stored slot; for other kinds the old value is
    // simply the current one.
    if (m_kind != fkData && m_kind != fkInternalCalc)
        return Value();
    const TDataSet* ds = m_dataSet;
    // The saved pre-edit copy is used only while the dataset holds old values and this field's
    // slot index lies inside it; otherwise the committed row is read.
    if (ds->m_hasOldValues && m_valueIndex >= 0 && size_t(m_valueIndex) < ds->m_oldValues.size())
        return ds->m_oldValues[size_t(m_valueIndex)];
    return CurValue();
}

QVariant TField::CurValue() const
{
    const TDataSet* ds = m_dataSet;
    if (!ds->Active() || ds->m_curRow < 0)
        return QVariant();
    // A row that is still being inserted has no committed values, so its current value is null.
    if (ds->m_state == dsInsert && ds->m_curRow == ds->m_insertRow)
        return QVariant();
    const QVariant* values = ds->rowValues(ds->m_curRow);
    if (!values)
        return QVariant();
    if (m_kind == fkData || m_kind == fkInternalCalc)
        return m_valueIndex >= 0 ? values[m_valueIndex] : QVariant();
    // Fields without a stored slot are computed from the row's raw values by the dataset.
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
    // Example: pattern "$#,##0.00" gives prefix "$", an empty suffix and core "#,##0.00", with
    // thousands on, minDec 2 and minInt 1.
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
    // Trailing zeros are trimmed down to the required decimal count. Decimals are never padded
    // here, so callers pass text already rounded to the pattern's decimals.
    while (decPart.size() > minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    Q_UNUSED(maxDec);
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    // With no required integer digit, "0.5" under "#.##" renders as ".5".
    if (minInt == 0 && intPart == u"0" && !decPart.isEmpty())
        intPart.clear();
    if (thousands && intPart.size() > 3) {
        QString g;
        int n = 0;
        // Groups from the right, so "1234567" becomes "1,234,567". The i > 0 test keeps a comma
        // off the front.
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
    // Text whose digits are all zero loses its sign, so "-0.00" prints as "0.00".
    if (allZero)
        neg = false;
    // The minus sign goes before the prefix. Tracing "-1234.50" through "$#,##0.00" gives
    // "-$1,234.50".
    return (neg ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

int patternDecimals(const QString& pattern)
{
    const QString pat = pattern.section(QLatin1Char(';'), 0, 0);
    const int dot = pat.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    // Counts the 0 and # characters directly after the first dot, stopping at any other character.
    // "#,##0.00" gives 2 and "0.0#%" gives 2.
    for (int i = dot + 1; i < pat.size() && (pat[i] == u'0' || pat[i] == u'#'); ++i)
        ++n;
    return n;
}

QString moneyText(TMoney m)
{
    // Exact text with at least two decimals.
    QString s = m.toString(4);
    // Removes trailing zeros only while more than two digits follow the dot. "12.5000" becomes
    // "12.50" and "12.3450" becomes "12.345".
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
        // The number is first rounded to the pattern's decimal count so that formatNumberText sees
        // digits ready to print.
        return formatNumberText(QString::number(d, 'f', patternDecimals(format)), format);
    }
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        const TMoney m = zdata::get<TMoney>(v);
        if (format.isEmpty())
            return display ? m.toString(2) : moneyText(m);
        // Formatted money never requests more than 4 decimals.
        return formatNumberText(m.toString(std::min(4, patternDecimals(format))), format);
    }
    case ftBoolean: {
        const QString dv = m_displayValues.isEmpty() ? QStringLiteral("True;False") : m_displayValues;
        // The display values hold the true text before ';' and the false text after it. A list
        // without ';' yields empty text for false.
        return v.toBool() ? dv.section(QLatin1Char(';'), 0, 0) : dv.section(QLatin1Char(';'), 1, 1);
    }
    case ftDate: return v.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case ftTime: return v.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = v.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        // A date-time at exactly midnight is shown as a date alone.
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
        // Display text hides binary contents behind a placeholder; non-display text maps each byte
        // to one Latin-1 character.
        if (display)
            return QStringLiteral("(BLOB)");
        return QString::fromLatin1(v.toByteArray());
    case ftGraphic:
        if (display)
            return QStringLiteral("(GRAPHIC)");
        return QString::fromLatin1(v.toByteArray());
    default: return v.typeId() == QMetaType::QString ? v.toString() : zdata::variantText(v);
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
    // Money and binary types bypass FormatValue so that the exact stored value comes back, never a
    // rounded display form.
    case ftFMTBcd: return moneyText(zdata::get<TMoney>(v));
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
            // Boolean display texts are matched after trimming and without regard to case.
            // Anything else falls through to normal conversion in SetValue.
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
    // Null or non-convertible values read as 0, not as an error.
    if (!v.isValid() || !zdata::toInt64(v, &n))
        return 0;
    return int(n);
}

void TField::SetAsInteger(int v) { SetValue(v); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    qint64 n = 0;
    if (!v.isValid() || !zdata::toInt64(v, &n))
        return 0;
    return n;
}

void TField::SetAsLargeInt(qint64 v) { SetValue(qlonglong(v)); }

double TField::AsFloat() const
{
    const QVariant v = Value();
    double d = 0;
    if (!v.isValid() || !zdata::toDouble(v, &d))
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
    // Text is parsed with parseDate; if parsing fails, the result stays an invalid QDate.
    zdata::parseDate(zdata::variantText(v), &d);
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
        return WallDateTime(v.toDate(), QTime(0, 0));
    // A bare time is placed on the base date 1899-12-30.
    if (v.typeId() == QMetaType::QTime)
        return WallDateTime(QDate(1899, 12, 30), v.toTime());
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
    // Non-bool values go through the same boolean conversion SetValue uses. Null, a failed
    // conversion or a null result all read as false.
    if (zdata::convertValue(ftBoolean, 0, v, &b) == zdata::TConvertResult::Ok && b.isValid())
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
    // Text values come back as UTF-8, and SetAsBytes decodes text-type fields as UTF-8, so text
    // round-trips through the byte accessors.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return zdata::variantText(v).toUtf8();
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
        // An OnGetText handler replaces formatting entirely. The handler receives a non-const
        // field, hence the const_cast, and the flag marks display rather than edit text.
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
    // An edit format takes precedence over the type-based edit text.
    if (!m_editFormat.isEmpty())
        return FormatValue(v, m_editFormat, false);
    switch (m_dataType) {
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftBlob:
    case ftVarBytes:
    case ftBytes:
    // These types use AsString so the edit text shows the exact money value or the raw bytes, not
    // the placeholder.
    case ftGraphic: return AsString();
    default: return FormatValue(v, QString(), false);
    }
}

void TField::SetText(const QString& v)
{
    // An OnSetText handler takes over conversion completely; without one, the text goes through
    // SetAsString.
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
    // Links check the shared flag, so only the first control that takes focus for this field acts.
    info.handled = &handled;
    m_dataSet->DataEvent(deFocusControl, info);
}

void TField::CheckRequired() const
{
    // Only plain data fields that are required, writable and currently null fail this check.
    if (m_required && !m_readOnly && (m_kind == fkData) && !Value().isValid())
        DatabaseError(QStringLiteral("字段“%1”不能为空").arg(DisplayName()));
}

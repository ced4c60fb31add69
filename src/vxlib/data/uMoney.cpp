/*
 * Parses, converts and formats TMoney amounts. The integer count of ten-thousandths stays exact,
 * and rounding happens only at the edges: when a double comes in and when text is written with
 * fewer decimals.
 */
#include "uMoney.h"

#include <algorithm>
#include <cmath>

TMoney TMoney::fromDouble(double value)
{
    // llround rounds half away from zero, so 2.71828 becomes 27182.8 and then 27183 units.
    return fromUnits(static_cast<std::int64_t>(std::llround(value * double(Scale))));
}

bool TMoney::parse(QStringView text, TMoney* out)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        i = 1;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++wholeDigits) {
        // At most 14 whole digits are accepted, so whole * Scale stays below 10^18, inside int64.
        if (wholeDigits >= 14)
            return false;
        whole = whole * 10 + t[i].digitValue();
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++fracDigits) {
            if (fracDigits >= 4)
                return false;
            frac = frac * 10 + t[i].digitValue();
        }
    }
    // Rejects trailing text such as "1.5x" and signs or dots with no digits, such as "-" or ".".
    // Both "5." and ".5" pass.
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        return false;
    // Pads the fraction to four places: "3.5" gives frac 5, then 5000, and 35000 units in all.
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    const std::int64_t units = whole * Scale + frac;
    *out = fromUnits(negative ? -units : units);
    return true;
}

TMoney TMoney::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.canConvert<TMoney>() && value.metaType() == QMetaType::fromType<TMoney>())
        return value.value<TMoney>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers count as whole amounts: 7 becomes 70000 units.
        return fromUnits(value.toLongLong() * Scale);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default: {
        TMoney m;
        const QString s = value.toString();
        // Exact text comes first. Anything else falls back to a double, so "1.23456" rounds to
        // 12346 units.
        if (parse(s, &m))
            return m;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? fromDouble(d) : TMoney();
    }
    }
}

QString TMoney::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    const bool negative = m_units < 0;
    // Takes the magnitude without negating INT64_MIN directly, which would overflow.
    std::uint64_t mag = negative ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    // Rounds the magnitude half up. With decimals 2, div is 100: 12345 units gives 123, shown as
    // "1.23", and 12350 gives 124.
    mag = (mag + std::uint64_t(div / 2)) / std::uint64_t(div);
    std::uint64_t pow10 = 1;
    for (int k = 0; k < decimals; ++k)
        pow10 *= 10;
    const std::uint64_t whole = mag / pow10;
    const std::uint64_t frac = mag % pow10;
    QString s = QString::number(whole);
    if (decimals > 0)
        s += u'.' + QString::number(frac).rightJustified(decimals, u'0');
    // A negative amount that rounds to zero, such as -10 units at 2 decimals, prints as "0.00"
    // with no sign.
    if (negative && mag != 0)
        s.prepend(u'-');
    return s;
}

#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

// An exact money amount with four decimal places, held as ten-thousandths.
// Amounts read from the database are rounded to the nearest ten-thousandth;
// sums and products stay exact.
class TMoney {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr TMoney() = default;
    static constexpr TMoney fromUnits(std::int64_t units) { TMoney m; m.m_units = units; return m; }
    static TMoney fromDouble(double value);
    // Accepts "12", "-3.5", "0.1234"; false for anything else (more than four decimals included).
    static bool parse(QStringView text, TMoney* out);
    // Null and empty read as zero; text is parsed exactly, numbers are rounded.
    static TMoney fromVariant(const QVariant& value);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    // Plain decimal text with exactly `decimals` places (0..4), rounded half away from zero.
    QString toString(int decimals = 2) const;
    // The value to bind to a money column: exact decimal text with four places.
    QVariant toSqlValue() const { return toString(4); }

    constexpr bool isZero() const { return m_units == 0; }

    constexpr TMoney operator+(TMoney o) const { return fromUnits(m_units + o.m_units); }
    constexpr TMoney operator-(TMoney o) const { return fromUnits(m_units - o.m_units); }
    constexpr TMoney operator-() const { return fromUnits(-m_units); }
    constexpr TMoney operator*(std::int64_t n) const { return fromUnits(m_units * n); }
    TMoney& operator+=(TMoney o) { m_units += o.m_units; return *this; }
    TMoney& operator-=(TMoney o) { m_units -= o.m_units; return *this; }
    constexpr auto operator<=>(const TMoney&) const = default;

private:
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(TMoney)

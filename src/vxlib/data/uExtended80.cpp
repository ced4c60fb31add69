/*
 * Converts doubles to and from the 10-byte extended layout bit by bit. Encoding splits the double
 * into sign, exponent and fraction, then rebuilds them with an explicit integer bit and a rebiased
 * 15-bit exponent. Decoding reassembles the significand and scales it with ldexp.
 */
#include "uExtended80.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zdata {

void EncodeExtended80(double value, unsigned char out[10])
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const unsigned sign = unsigned(bits >> 63);
    const int exp = int((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
    std::uint64_t mant = 0;
    unsigned exp16 = 0;
    if (exp == 0x7FF) {
        exp16 = 0x7FFF;
        mant = (std::uint64_t(1) << 63) | (frac << 11);
    } else if (exp != 0) {
        // Rebias from 1023 to 16383 and set the integer bit: 1.0 has exponent 1023, so it becomes
        // 16383 with significand 0x8000000000000000.
        exp16 = unsigned(exp - 1023 + 16383);
        mant = (std::uint64_t(1) << 63) | (frac << 11);
    } else if (frac != 0) {
        // A subnormal double is a normal extended value.
        const int top = 63 - std::countl_zero(frac);
        // The value is frac times 2^-1074; moving the top set bit to bit 63 gives exp16 =
        // top-1074+16383, so frac 1 encodes as 15309.
        mant = frac << (63 - top);
        exp16 = unsigned(top - 1074 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(mant >> (8 * i));
    const unsigned high = (sign << 15) | exp16;
    out[8] = static_cast<unsigned char>(high & 0xFF);
    out[9] = static_cast<unsigned char>(high >> 8);
}

double DecodeExtended80(const unsigned char in[10])
{
    std::uint64_t mant = 0;
    for (int i = 0; i < 8; ++i)
        mant |= std::uint64_t(in[i]) << (8 * i);
    const unsigned high = unsigned(in[8]) | (unsigned(in[9]) << 8);
    const bool negative = (high & 0x8000) != 0;
    const int exp16 = int(high & 0x7FFF);
    double v;
    if (exp16 == 0x7FFF) {
        v = (mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (mant == 0) {
        v = 0.0;
    } else {
        // The significand rounds to 53 bits on conversion; scaling by a power of two is exact
        // unless the result leaves double's range.
        v = std::ldexp(double(mant), (exp16 == 0 ? 1 : exp16) - 16383 - 63);
    }
    return negative ? -v : v;
}

} // namespace zdata

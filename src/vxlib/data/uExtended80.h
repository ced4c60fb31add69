#pragma once

// The 80-bit IEEE extended format of the binary memory-table files, encoded and decoded by
// hand: `long double` is not that format on every compiler and machine. Little-endian, 10 bytes:
// 64-bit significand with its explicit integer bit, then 15-bit exponent (bias 16383) and sign.

namespace zdata {

// Every double, subnormals, infinities and NaN included, is represented exactly.
void EncodeExtended80(double value, unsigned char out[10]);
// Rounded to the nearest double; beyond double's range: infinity; denormal and unnormal
// extended values read by their significand.
double DecodeExtended80(const unsigned char in[10]);

} // namespace zdata

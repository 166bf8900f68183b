#pragma once
// Unsigned big integers of up to 33 32-bit digits (1056 bits), enough for the RSA-1024
// public-key operation of the maker signature check.
#include <cstddef>
#include <cstdint>

class ZBBigNum {
 public:
  static constexpr size_t kMaxDigits = 33;

  ZBBigNum() = default;

  // Big-endian bytes in; false when the value needs more than kMaxDigits digits.
  bool FromBigEndian(const uint8_t* bytes, size_t length);
  // Exactly `length` big-endian bytes out, leading zeros included; false when it does not fit.
  bool ToBigEndian(uint8_t* bytes, size_t length) const;

  int Compare(const ZBBigNum& other) const;
  bool IsZero() const { return m_used == 0; }
  size_t BitLength() const;
  bool Bit(size_t index) const;

  // base^exponent mod modulus by square-and-multiply; false for a zero modulus.
  static bool ModExp(const ZBBigNum& base, const ZBBigNum& exponent, const ZBBigNum& modulus, ZBBigNum& result);

 private:
  // (a * b) mod m, with a and b already reduced below m.
  static void MulMod(const ZBBigNum& a, const ZBBigNum& b, const ZBBigNum& m, ZBBigNum& out);
  void Trim();

  uint32_t m_digit[kMaxDigits] = {};  // least significant first
  size_t m_used = 0;                  // digits in use; the top one is non-zero
};

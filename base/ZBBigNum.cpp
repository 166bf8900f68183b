/*
 * Does modular exponentiation on unsigned integers held in fixed arrays of 32-bit digits.
 * FromBigEndian loads the operands, ModExp runs a chain of MulMod calls, each a full product
 * reduced below the modulus, and ToBigEndian writes the answer. Comparing, bit lengths and
 * division count on m_used excluding leading zero digits, so code that fills m_digit must also set
 * m_used and call Trim.
 */
#include "ZBBigNum.h"

#include <cstring>

namespace {

constexpr size_t kProductDigits = 2 * ZBBigNum::kMaxDigits;

int LeadingZeros(uint32_t v) { return v ? __builtin_clz(v) : 32; }

// u (m digits) mod v (n digits, top digit non-zero, n <= m) into r (n digits): Knuth's
// algorithm D on normalised copies. u is used as scratch.
void Remainder(const uint32_t* u, size_t m, const uint32_t* v, size_t n, uint32_t* r) {
  // The general path reads the divisor's second digit, so a one-digit divisor needs its own loop;
  // rem stays below v[0], so the shifted value fits 64 bits.
  if (n == 1) {
    uint64_t rem = 0;
    for (size_t i = m; i-- > 0;) rem = ((rem << 32) | u[i]) % v[0];
    r[0] = static_cast<uint32_t>(rem);
    return;
  }
  // Shifting until the divisor's top bit is set keeps each quotient estimate close; a top digit of
  // 0x00010000 gives s = 15. With s = 0 the shifts by 32 - s would be undefined, hence the tests
  // below.
  const int s = LeadingZeros(v[n - 1]);
  uint32_t vn[ZBBigNum::kMaxDigits];
  uint32_t un[kProductDigits + 1];
  for (size_t i = n - 1; i > 0; --i) vn[i] = s ? (v[i] << s) | (v[i - 1] >> (32 - s)) : v[i];
  vn[0] = v[0] << s;
  un[m] = s ? u[m - 1] >> (32 - s) : 0;
  for (size_t i = m - 1; i > 0; --i) un[i] = s ? (u[i] << s) | (u[i - 1] >> (32 - s)) : u[i];
  un[0] = u[0] << s;

  const uint64_t base = 1ull << 32;
  for (size_t j = m - n + 1; j-- > 0;) {
    const uint64_t top = (static_cast<uint64_t>(un[j + n]) << 32) | un[j + n - 1];
    uint64_t qhat = top / vn[n - 1];
    uint64_t rhat = top % vn[n - 1];
    // Lowers the estimate with the help of the divisor's next digit. Once rhat reaches base the
    // test can no longer hold, and rhat << 32 would overflow.
    while (qhat >= base || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= base) break;
    }
    int64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = qhat * vn[i];
      const int64_t t = static_cast<int64_t>(un[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
      un[i + j] = static_cast<uint32_t>(t);
      // A negative t shifts to -1, so subtracting it adds 1 to the borrow.
      borrow = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    const int64_t t = static_cast<int64_t>(un[j + n]) - borrow;
    un[j + n] = static_cast<uint32_t>(t);
    if (t < 0) {  // qhat was one too large: add the divisor back
      uint64_t carry = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint64_t sum = static_cast<uint64_t>(un[i + j]) + vn[i] + carry;
        un[i + j] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      un[j + n] += static_cast<uint32_t>(carry);
    }
  }
  for (size_t i = 0; i < n; ++i) r[i] = s ? (un[i] >> s) | (un[i + 1] << (32 - s)) : un[i];
}

}  // namespace

void ZBBigNum::Trim() {
  while (m_used > 0 && m_digit[m_used - 1] == 0) --m_used;
}

bool ZBBigNum::FromBigEndian(const uint8_t* bytes, size_t length) {
  // Padding goes before the size test: 133 bytes starting with one zero still fit the 132-byte
  // limit.
  while (length > 0 && *bytes == 0) {
    ++bytes;
    --length;
  }
  if (length > kMaxDigits * 4) return false;
  std::memset(m_digit, 0, sizeof m_digit);
  for (size_t i = 0; i < length; ++i) {
    const size_t pos = length - 1 - i;  // byte index from the least significant end
    m_digit[pos / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (pos % 4));
  }
  m_used = (length + 3) / 4;
  Trim();
  return true;
}

bool ZBBigNum::ToBigEndian(uint8_t* bytes, size_t length) const {
  if ((BitLength() + 7) / 8 > length) return false;
  for (size_t pos = 0; pos < length; ++pos) {
    const uint8_t b = pos / 4 < m_used ? static_cast<uint8_t>(m_digit[pos / 4] >> (8 * (pos % 4))) : 0;
    bytes[length - 1 - pos] = b;
  }
  return true;
}

int ZBBigNum::Compare(const ZBBigNum& other) const {
  if (m_used != other.m_used) return m_used < other.m_used ? -1 : 1;
  for (size_t i = m_used; i-- > 0;) {
    if (m_digit[i] != other.m_digit[i]) return m_digit[i] < other.m_digit[i] ? -1 : 1;
  }
  return 0;
}

size_t ZBBigNum::BitLength() const { return m_used ? 32 * m_used - LeadingZeros(m_digit[m_used - 1]) : 0; }

bool ZBBigNum::Bit(size_t index) const { return index / 32 < m_used && ((m_digit[index / 32] >> (index % 32)) & 1); }

// The product is built in a local array, so out may be a or b, as in ModExp; it must not be m,
// which is read after out is cleared. m must be non-zero.
void ZBBigNum::MulMod(const ZBBigNum& a, const ZBBigNum& b, const ZBBigNum& m, ZBBigNum& out) {
  uint32_t product[kProductDigits] = {};
  for (size_t i = 0; i < a.m_used; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.m_used; ++j) {
      // At most (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so t cannot overflow.
      const uint64_t t = static_cast<uint64_t>(a.m_digit[i]) * b.m_digit[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    product[i + b.m_used] = static_cast<uint32_t>(carry);
  }
  size_t used = a.m_used + b.m_used;
  while (used > 0 && product[used - 1] == 0) --used;
  out = ZBBigNum();
  // Fewer digits means already below m, and Remainder needs at least as many digits as the divisor
  // has.
  if (used < m.m_used) {
    std::memcpy(out.m_digit, product, used * sizeof(uint32_t));
    out.m_used = used;
  } else {
    Remainder(product, used, m.m_digit, m.m_used, out.m_digit);
    out.m_used = m.m_used;
  }
  out.Trim();
}

bool ZBBigNum::ModExp(const ZBBigNum& base, const ZBBigNum& exponent, const ZBBigNum& modulus, ZBBigNum& result) {
  if (modulus.IsZero()) return false;
  ZBBigNum one;
  one.m_digit[0] = 1;
  one.m_used = 1;
  ZBBigNum reduced;
  MulMod(base, one, modulus, reduced);  // base mod modulus
  ZBBigNum acc;
  MulMod(one, one, modulus, acc);  // 1 mod modulus (0 for a modulus of 1)
  // From the top bit down: exponent 5 (binary 101) takes acc through b, b^2, b^4 and b^5. Exponent
  // 0 skips the loop and leaves 1 mod modulus.
  for (size_t bit = exponent.BitLength(); bit-- > 0;) {
    MulMod(acc, acc, modulus, acc);
    if (exponent.Bit(bit)) MulMod(acc, reduced, modulus, acc);
  }
  result = acc;
  return true;
}

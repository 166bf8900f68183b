/*
 * Parses one block of a version resource in the constructor and walks its children on demand.
 * Stored lengths are clipped to the bytes available, and a child is built from the bytes left in
 * its parent. An invalid block ends a walk, and a valid one has at least 8 bytes, so each step
 * moves forward.
 */
#include "ZBVersionBlock.h"

#include <cwchar>

namespace {

constexpr DWORD kHeaderBytes = 6;  // wLength, wValueLength, wType

DWORD Align4(DWORD offset) { return (offset + 3) & ~3u; }

// Reads bytes in little-endian order, so p needs no alignment.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

ZBVersionBlock::ZBVersionBlock(const BYTE* data, DWORD size) {
  if (size < kHeaderBytes) return;
  const DWORD length = Word(data);
  if (length < kHeaderBytes) return;
  m_data = data;
  m_length = length < size ? length : size;
  // The key: UTF-16 up to its NUL, inside the block.
  DWORD end = kHeaderBytes;
  while (end + 2 <= m_length && Word(data + end) != 0) end += 2;
  // Without a NUL inside the block the key cannot be used as a string, and the block stays
  // invalid.
  if (end + 2 > m_length) return;
  m_key = reinterpret_cast<const wchar_t*>(data + kHeaderBytes);
  // A three-character key has its NUL at 12, so the value starts at 14 rounded up to 16.
  const DWORD valueOffset = Align4(end + 2);
  const WORD valueLength = Word(data + 2);
  const bool text = Word(data + 4) == 1;
  DWORD valueBytes = text ? valueLength * 2u : valueLength;
  if (valueOffset >= m_length)
    valueBytes = 0;
  else if (valueBytes > m_length - valueOffset)
    valueBytes = m_length - valueOffset;
  m_value = data + (valueOffset < m_length ? valueOffset : m_length);
  m_valueBytes = valueBytes;
  m_childrenOffset = Align4(valueOffset + valueBytes);
  m_valid = true;
}

bool ZBVersionBlock::KeyIs(const wchar_t* key) const { return m_valid && _wcsicmp(m_key, key) == 0; }

DWORD ZBVersionBlock::TextLength() const {
  DWORD n = 0;
  while (2 * (n + 1) <= m_valueBytes && Word(m_value + 2 * n) != 0) ++n;
  return n;
}

ZBVersionBlock ZBVersionBlock::At(DWORD offset) const {
  if (!m_valid || offset >= m_length) return ZBVersionBlock();
  return ZBVersionBlock(m_data + offset, m_length - offset);
}

ZBVersionBlock ZBVersionBlock::FirstChild() const { return At(m_childrenOffset); }

ZBVersionBlock ZBVersionBlock::NextSibling(const ZBVersionBlock& parent) const {
  if (!m_valid) return ZBVersionBlock();
  // A block at 40 with length 30 puts its sibling at 40 + 32 = 72.
  return parent.At(static_cast<DWORD>(m_data - parent.m_data) + Align4(m_length));
}

ZBVersionBlock ZBVersionBlock::Child(const wchar_t* key) const {
  for (ZBVersionBlock child = FirstChild(); child.IsValid(); child = child.NextSibling(*this)) {
    if (child.KeyIs(key)) return child;
  }
  return ZBVersionBlock();
}

// A bounded view of one block of a version resource (VS_VERSIONINFO, StringFileInfo,
// StringTable, String, VarFileInfo, Var): wLength, wValueLength, wType, the key, then the value
// and the children, each on a 4-byte boundary. Nothing is read outside the data given, whatever
// the lengths stored in it say.
#pragma once

#include <windows.h>

class ZBVersionBlock {
 public:
  ZBVersionBlock() = default;  // an invalid block
  // The block at the start of data[0, size); invalid when its header or key does not fit.
  ZBVersionBlock(const BYTE* data, DWORD size);

  bool IsValid() const { return m_valid; }
  const wchar_t* Key() const { return m_key; }  // NUL-terminated inside the data
  bool KeyIs(const wchar_t* key) const;         // case-insensitive, as the system compares keys
  const BYTE* Value() const { return m_value; }
  DWORD ValueBytes() const { return m_valueBytes; }
  // A text value's characters up to its NUL (wType 1 counts wValueLength in characters).
  DWORD TextLength() const;

  // Children in stored order: First, then Next until an invalid block.
  ZBVersionBlock FirstChild() const;
  ZBVersionBlock NextSibling(const ZBVersionBlock& parent) const;
  // The child whose key is `key`, or an invalid block.
  ZBVersionBlock Child(const wchar_t* key) const;

 private:
  ZBVersionBlock At(DWORD offset) const;  // the block at offset from this block's start, within it

  const BYTE* m_data = nullptr;
  DWORD m_length = 0;  // the block's bytes, clipped to the data
  const wchar_t* m_key = nullptr;
  const BYTE* m_value = nullptr;
  DWORD m_valueBytes = 0;
  DWORD m_childrenOffset = 0;
  bool m_valid = false;
};

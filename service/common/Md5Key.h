// MD5 keys of the service: the 16-byte digests that key the arfp list and the file-state cache.
#pragma once

#include <afx.h>
#include <windows.h>

#include <string>

struct Md5Key {
  BYTE bytes[16];
};

inline bool operator==(const Md5Key& a, const Md5Key& b) { return memcmp(a.bytes, b.bytes, 16) == 0; }

// Orders keys as unsigned little-endian 128-bit numbers: byte 15 decides first, byte 0 last.
struct Md5KeyLess {
  bool operator()(const Md5Key& a, const Md5Key& b) const {
    for (int i = 15; i >= 0; --i) {
      if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i];
    }
    return false;
  }
};

// MD5 over the UTF-16 bytes of a NUL-terminated text (without the NUL); answers 1.
BOOL Md5OfWideText(const wchar_t* text, Md5Key* key);
// MD5 over the bytes of a NUL-terminated narrow text (without the NUL); answers 1.
BOOL Md5OfText(const char* text, Md5Key* key);
// Turns 32 UTF-16 hexadecimal digits into a key, byte i from digits 2i and 2i + 1; a character
// that is no hexadecimal digit, and every place after a shorter text ends, counts as 0. Answers 1.
BOOL HexToMd5Key(const wchar_t* text, Md5Key* key);
// The text in the ANSI code page (composite characters checked); empty for an empty text.
std::string ToAnsiString(const CString& text);

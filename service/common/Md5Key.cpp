/*
 * Makes MD5 keys from texts, either by hashing their bytes or by reading 32 written digits, and
 * converts CString text to ANSI bytes. The wide and narrow hashes of one word differ, because the
 * wide one covers two bytes per UTF-16 unit.
 */
#include "Md5Key.h"

#include <ZBMD5.h>

namespace {

void Md5OfBytes(const void* data, size_t length, Md5Key* key) {
  ZBMD5 md5;
  md5.Update(data, static_cast<DWORD>(length));
  md5.Final(key->bytes);
}

BYTE HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return static_cast<BYTE>(c - L'0');
  if (c >= L'A' && c <= L'F') return static_cast<BYTE>(c - L'A' + 10);
  if (c >= L'a' && c <= L'f') return static_cast<BYTE>(c - L'a' + 10);
  return 0;
}

}  // namespace

BOOL Md5OfWideText(const wchar_t* text, Md5Key* key) {
  Md5OfBytes(text, wcslen(text) * sizeof(wchar_t), key);
  return TRUE;
}

BOOL Md5OfText(const char* text, Md5Key* key) {
  Md5OfBytes(text, strlen(text), key);
  return TRUE;
}

BOOL HexToMd5Key(const wchar_t* text, Md5Key* key) {
  BYTE digits[32] = {};
  for (int i = 0; i < 32 && text[i] != L'\0'; ++i) digits[i] = HexDigitValue(text[i]);
  // The first digit of a pair is the high half: "1F" gives (1 << 4) | 15 = 31.
  for (int i = 0; i < 16; ++i) key->bytes[i] = static_cast<BYTE>((digits[2 * i] << 4) | digits[2 * i + 1]);
  return TRUE;
}

std::string ToAnsiString(const CString& text) {
  const int length = text.GetLength();
  if (length == 0) return std::string();
  std::string ansi(static_cast<size_t>(length) * 2 + 2, '\0');
  const int written = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, static_cast<LPCWSTR>(text), length,
                                          &ansi[0], static_cast<int>(ansi.size()), nullptr, nullptr);
  // A failed conversion returns 0 and so gives an empty string.
  ansi.resize(written > 0 ? written : 0);
  return ansi;
}

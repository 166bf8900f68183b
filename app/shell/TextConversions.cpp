/*
 * Converts text for queries and reports, shortens paths and turns second counts into calendar
 * times. The functions keep no state; the CString form of UrlEncode goes through ToAnsiString
 * first, so the code page decides which bytes are escaped.
 */
#include "TextConversions.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

std::string ToAnsiString(const CString& text) {
  const int length = text.GetLength();
  if (length == 0) return std::string();
  // Room for two bytes a character, as the double-byte code pages need, and the NUL.
  std::vector<char> buffer(static_cast<size_t>(length) * 2 + 2, '\0');
  // Passing the length instead of -1 keeps the terminating null out of the returned count; a
  // failed conversion gives an empty string.
  const int written = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, length, buffer.data(),
                                          length * 2 + 1, nullptr, nullptr);
  return std::string(buffer.data(), written > 0 ? static_cast<size_t>(written) : 0);
}

CString UrlEncode(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  CString encoded;
  if (!text) return encoded;
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
    // The classic "C" locale test: ASCII letters and digits only.
    const bool plain = (*byte >= '0' && *byte <= '9') || (*byte >= 'A' && *byte <= 'Z') ||
                       (*byte >= 'a' && *byte <= 'z') || *byte == '.';
    if (plain) {
      encoded += static_cast<wchar_t>(*byte);
    } else if (*byte == ' ') {
      encoded += L"%20";
    } else {
      encoded += L'%';
      // The high half comes first, and the unsigned byte keeps the index within 0 to 15: 0xE4
      // becomes "%E4", and "a b&" becomes "a%20b%26".
      encoded += static_cast<wchar_t>(kHex[*byte >> 4]);
      encoded += static_cast<wchar_t>(kHex[*byte & 15]);
    }
  }
  return encoded;
}

CString UrlEncode(const CString& text) { return UrlEncode(ToAnsiString(text).c_str()); }

BOOL CompactPathForTip(LPCWSTR path, int n, LPWSTR out) {
  if (!path || !out || n < 0 || static_cast<int>(wcslen(path)) < n) return FALSE;
  wchar_t drive[_MAX_DRIVE], folder[_MAX_DIR], name[_MAX_FNAME], extension[_MAX_EXT];
  if (_wsplitpath_s(path, drive, _MAX_DRIVE, folder, _MAX_DIR, name, _MAX_FNAME, extension, _MAX_EXT) != 0)
    return FALSE;
  wchar_t joined[_MAX_PATH * 2];
  if (_wmakepath_s(joined, _MAX_PATH * 2, drive, L"\\...\\", name, extension) != 0) return FALSE;
  // With n = 12, "C:\Data\Sets\report.txt" is joined as "C:\...\report.txt" and cut to
  // "C:\...\repor". wcsncpy adds no null when it cuts, hence the next line.
  wcsncpy(out, joined, static_cast<size_t>(n));
  out[n] = L'\0';
  return TRUE;
}

void GmtSecondsToSystemTime(DWORD seconds, SYSTEMTIME* time) {
  // FILETIME counts 100-nanosecond ticks from 1601, which is 11644473600 seconds before 1970.
  // Widening to 64 bits first keeps the sum and product from overflowing.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11644473600ULL) * 10000000ULL;
  FILETIME file;
  file.dwLowDateTime = static_cast<DWORD>(ticks);
  file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  FileTimeToSystemTime(&file, time);
}

// UTF-8 lines between the test clients and the tests (msvcrt's wide output fails on pipes and
// files for non-ASCII text).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace zyne2e {

inline std::string ToUtf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(size, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

inline std::wstring FromUtf8(const std::string& bytes) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(size, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
  return text;
}

// Writes the line and a newline, and flushes, so that a reader sees every whole line at once.
inline void WriteUtf8Line(FILE* out, const std::wstring& line) {
  const std::string utf8 = ToUtf8(line + L"\n");
  fwrite(utf8.data(), 1, utf8.size(), out);
  fflush(out);
}

}  // namespace zyne2e

/*
 * Converts a line to UTF-8 in two passes, measuring then filling, and writes the bytes.
 */
#include "PrintLine.h"

#include <windows.h>

#include <cstdio>

void PrintLine(const std::wstring& line) {
  // The newline keeps even an empty line's size above zero.
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

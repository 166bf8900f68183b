/*
 * Turns each fact into one line of UTF-8 and writes it straight to the standard output handle,
 * with no buffer of its own to flush.
 */
#include "GalleryRecord.h"

#include <string>

void Record(const wchar_t* key, const std::wstring& value) {
  std::wstring line = std::wstring(key) + L"=" + value + L"\n";
  // The explicit length leaves the terminating null out of the count, so "ready=1" and its newline
  // give exactly 8 bytes.
  int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr, nullptr);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void Record(const wchar_t* key, long long value) { Record(key, std::to_wstring(value)); }

std::wstring MessageName(UINT message) {
  switch (message) {
    case WM_NCCREATE:
      return L"WM_NCCREATE";
    case WM_NCCALCSIZE:
      return L"WM_NCCALCSIZE";
    case WM_CREATE:
      return L"WM_CREATE";
    case WM_INITDIALOG:
      return L"WM_INITDIALOG";
    default:
      return std::to_wstring(message);
  }
}

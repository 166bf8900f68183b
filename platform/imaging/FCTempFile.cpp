/*
 * Creates a temporary file in two Win32 steps, folder first, then name.
 */
#include "FCTempFile.h"

#include <windows.h>

std::wstring CreateTempFileName(const wchar_t* prefix) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  wchar_t path[MAX_PATH];
  // The 0 makes Windows pick an unused number and create the file.
  if (!GetTempFileNameW(folder, prefix ? prefix : L"", 0, path)) return std::wstring();
  return path;
}

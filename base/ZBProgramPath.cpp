/*
 * Builds folder and program paths from a module's own file name, preferring the long form when it
 * can be had.
 */
#include "ZBProgramPath.h"

#include <shlwapi.h>

std::wstring ZBGetModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result that fills the buffer means the path was cut off, so it counts as a failure.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  wchar_t longPath[MAX_PATH];
  const DWORD m = GetLongPathNameW(path, longPath, MAX_PATH);
  wchar_t* folder = m > 0 && m < MAX_PATH ? longPath : path;
  PathRemoveFileSpecW(folder);
  PathAddBackslashW(folder);
  return folder;
}

std::wstring GetMainProgramExePath() { return ZBGetModuleFolder(nullptr) + L"Zynvg.exe"; }

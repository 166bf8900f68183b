// Stands in for a program the service check starts: after a pause it writes its command line
// and current folder to marker.txt beside itself, so a test knows it ran, how, and that its
// starter waited for it. ZYN_MARKER_MS sets the pause (500 ms) and ZYN_MARKER_EXIT the exit code
// (0).
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD FromEnvironment(const wchar_t* name, DWORD otherwise) {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 16);
  return length > 0 && length < 16 ? static_cast<DWORD>(wcstoul(value, nullptr, 10)) : otherwise;
}

}  // namespace

int wmain() {
  Sleep(FromEnvironment(L"ZYN_MARKER_MS", 500));
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  wcscpy(wcsrchr(path, L'\\') + 1, L"marker.txt");
  WCHAR folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  FILE* file = _wfopen(path, L"w");
  if (file == nullptr)
    return 1;
  fwprintf(file, L"%ls\n%ls\n", GetCommandLineW(), folder);
  fclose(file);
  return static_cast<int>(FromEnvironment(L"ZYN_MARKER_EXIT", 0));
}

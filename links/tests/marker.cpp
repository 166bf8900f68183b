// Stands in for a program the service check starts: after a pause it writes its command line
// and current folder to marker.txt beside itself, so a test knows it ran, how, and that its
// starter waited for it.
#include <windows.h>

#include <cstdio>

int wmain() {
  Sleep(500);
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
  return 0;
}

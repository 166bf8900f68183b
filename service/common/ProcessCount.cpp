/*
 * Walks a snapshot of the process list and counts the entries whose file name matches.
 */
#include "ProcessCount.h"

#include "ZynHandle.h"
#include <tlhelp32.h>

int CountProcessesByName(const wchar_t* name) {
  if (name == nullptr || name[0] == L'\0') return 0;
  ZynKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    entry.szExeFile[MAX_PATH - 1] = L'\0';
    // The invariant locale keeps the result independent of the user's language settings.
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry.szExeFile, -1, name, -1) == CSTR_EQUAL)
      ++count;
  }
  return count;
}

// antirk.dll: the maker's forced-delete library. The service hands it files that the ordinary
// delete could not remove. Without a kernel driver of our own, "loading the driver" arms the
// library; a kill then clears the file's attributes and retries the delete, and when the file is
// still held open it schedules the delete for the next reboot. Each call answers what it did.
#include "antirk.h"

#include <windows.h>

namespace {

LONG g_driverLoaded = 0;

// Removes the file now or at the next reboot; restores its attributes when neither worked.
int KillNow(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ANTIRK_NOTHING_DONE;
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path)) return ANTIRK_DELETED;
  if (MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return ANTIRK_DELETE_AT_REBOOT;
  const DWORD error = GetLastError();
  SetFileAttributesA(path, attributes);
  SetLastError(error);
  return ANTIRK_NOTHING_DONE;
}

}  // namespace

extern "C" {

int LoadFileKillDriver(int enable, int /*reserved*/) {
  InterlockedExchange(&g_driverLoaded, enable != 0 ? 1 : 0);
  return 1;
}

int UnLoadMyDriver() {
  InterlockedExchange(&g_driverLoaded, 0);
  return 1;
}

int KillFile(const char* path, int /*reserved1*/, int /*reserved2*/) {
  if (InterlockedCompareExchange(&g_driverLoaded, 0, 0) == 0) {
    SetLastError(ERROR_NOT_READY);
    return ANTIRK_NOTHING_DONE;
  }
  if (path == nullptr || path[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ANTIRK_NOTHING_DONE;
  }
  return KillNow(path);
}

}  // extern "C"

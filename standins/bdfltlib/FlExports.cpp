// The exported calls of the filter-driver library.
#include "ExportGuard.h"
#include "FlApi.h"
#include "FlDriver.h"

extern "C" {

// The first call that reaches Instance creates the driver; later calls share it.
FLSTATUS WINAPI FlQueryDriver(BYTE* installed, BYTE* loaded) {
  return Guarded(FL_E_NO_MEMORY, [&] { return FlDriver::Instance().Query(installed, loaded); });
}

FLSTATUS WINAPI FlStartDriver(ULONG, BYTE* loaded) {
  return Guarded(FL_E_NO_MEMORY, [&] { return FlDriver::Instance().StartDriver(loaded); });
}

FLSTATUS WINAPI FlStopDriver(void) {
  return Guarded(FL_E_NO_MEMORY, [] { return FlDriver::Instance().StopDriver(); });
}

// Only threadCount is used, and it must be from 1 to 64; the other six arguments are ignored.
FLSTATUS WINAPI FlStartScanner2(ULONG, ULONG threadCount, ULONG, ULONG, ULONG, ULONG, ULONG) {
  return Guarded(FL_E_NO_MEMORY, [&] { return FlDriver::Instance().StartScanner(threadCount); });
}

FLSTATUS WINAPI FlStopScanner(void) {
  return Guarded(FL_E_NO_MEMORY, [] { return FlDriver::Instance().StopScanner(); });
}

// Goes to the options without the driver's lock, so it also works while the scanner runs. The scan
// callback has to be set this way before FlStartScanner2.
FLSTATUS WINAPI FlSetOpt(ULONG id, ULONG, ULONGLONG value) {
  return Guarded(FL_E_NO_MEMORY, [&] { return FlDriver::Instance().Options().Set(id, value); });
}

// SetVarlen takes the data before the length, the reverse of the order here.
FLSTATUS WINAPI FlSetOptVarlen(ULONG id, ULONG, ULONG length, const void* data) {
  return Guarded(FL_E_NO_MEMORY,
                 [&] { return FlDriver::Instance().Options().SetVarlen(id, data, length); });
}

// Registering an id twice has the effect of once, so a single unregister undoes it.
FLSTATUS WINAPI FlRegisterBypassPid(ULONG processId) {
  return Guarded(FL_E_NO_MEMORY, [&] {
    FlDriver::Instance().Options().AddBypassPid(processId);
    return FL_SUCCESS;
  });
}

// Succeeds for an id that was never registered, too.
FLSTATUS WINAPI FlUnregisterBypassPid(ULONG processId) {
  return Guarded(FL_E_NO_MEMORY, [&] {
    FlDriver::Instance().Options().RemoveBypassPid(processId);
    return FL_SUCCESS;
  });
}

// The driver keeps no decisions of its own (every request reaches the callback), so there is
// nothing to forget; the path is only checked.
FLSTATUS WINAPI FlInvalidateCacheEntryOfFile(const WCHAR* path) {
  // The null test comes first, since path[0] is read only after it.
  return path != nullptr && path[0] != 0 ? FL_SUCCESS : FL_E_INVALID_PARAMETER;
}

}  // extern "C"

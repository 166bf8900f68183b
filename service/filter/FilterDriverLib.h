// The filter driver's control library as the service calls it. The default object calls
// BDFLTLIB.DLL (linked at load time); tests put a recording one in its place.
#pragma once

#include <FlApi.h>

class IFilterDriverLib {
 public:
  virtual ~IFilterDriverLib() = default;
  virtual FLSTATUS QueryDriver(BYTE* installed, BYTE* loaded) = 0;
  virtual FLSTATUS StartDriver(BYTE* loaded) = 0;
  virtual FLSTATUS StopDriver() = 0;
  virtual FLSTATUS StartScanner(ULONG mode, ULONG threadCount, ULONG reserved1, ULONG reserved2,
                                ULONG reserved3, ULONG reserved4, ULONG reserved5) = 0;
  virtual FLSTATUS StopScanner() = 0;
  virtual FLSTATUS SetOpt(ULONG id, ULONGLONG value) = 0;
  virtual FLSTATUS SetOptVarlen(ULONG id, ULONG length, const void* data) = 0;
  virtual FLSTATUS RegisterBypassPid(ULONG processId) = 0;
  virtual FLSTATUS InvalidateCacheEntryOfFile(const WCHAR* path) = 0;

  static IFilterDriverLib& Default();
};

/*
 * Forwards the calls of the driver library interface to the Fl functions of the control library,
 * filling in arguments that the interface leaves out, and hands out the one shared object that
 * does so. Statuses pass back unchanged.
 */
#include "FilterDriverLib.h"

namespace {

class CBdFltLib : public IFilterDriverLib {
 public:
  FLSTATUS QueryDriver(BYTE* installed, BYTE* loaded) override {
    return FlQueryDriver(installed, loaded);
  }
  // The first argument is fixed at 0; the caller only says where the loaded flag goes.
  FLSTATUS StartDriver(BYTE* loaded) override { return FlStartDriver(0, loaded); }
  FLSTATUS StopDriver() override { return FlStopDriver(); }
  FLSTATUS StartScanner(ULONG mode, ULONG threadCount, ULONG reserved1, ULONG reserved2,
                        ULONG reserved3, ULONG reserved4, ULONG reserved5) override {
    return FlStartScanner2(mode, threadCount, reserved1, reserved2, reserved3, reserved4,
                           reserved5);
  }
  FLSTATUS StopScanner() override { return FlStopScanner(); }
  FLSTATUS SetOpt(ULONG id, ULONGLONG value) override { return FlSetOpt(id, 0, value); }
  FLSTATUS SetOptVarlen(ULONG id, ULONG length, const void* data) override {
    return FlSetOptVarlen(id, 0, length, data);
  }
  FLSTATUS RegisterBypassPid(ULONG processId) override { return FlRegisterBypassPid(processId); }
  FLSTATUS InvalidateCacheEntryOfFile(const WCHAR* path) override {
    return FlInvalidateCacheEntryOfFile(path);
  }
};

}  // namespace

// The object is built on the first call and lives until the process ends, so callers may keep the
// reference.
IFilterDriverLib& IFilterDriverLib::Default() {
  static CBdFltLib library;
  return library;
}

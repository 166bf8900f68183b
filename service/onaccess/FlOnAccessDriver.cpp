/*
 * Withdraws a process id's bypass through an export looked up at run time in the already loaded
 * library; without either, it does nothing.
 */
#include "FlOnAccessDriver.h"

void CFlOnAccessDriver::WithdrawBypassPid(DWORD processId) {
  typedef FLSTATUS(WINAPI * Unregister)(ULONG);
  HMODULE library = GetModuleHandleW(L"BDFLTLIB.DLL");
  auto unregister = library ? reinterpret_cast<Unregister>(
                                  reinterpret_cast<void*>(GetProcAddress(library, "FlUnregisterBypassPid")))
                            : nullptr;
  if (unregister != nullptr) unregister(processId);
}

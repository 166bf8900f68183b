/*
 * Paces the service body through its host: wait, tick, trim or count, then check the time limit,
 * until a stop or the limit ends it.
 */
#include "ServiceLoop.h"

bool CServiceLoop::Run(IServiceLoopHost& host) {
  DWORD start = host.TickCount();
  int idleTicks = 0;
  while (!host.WaitForStop(kTickMs)) {
    host.OnTick();
    const bool scanning = host.IsScanning();
    if (idleTicks > kTrimAfterTicks && !scanning) {
      idleTicks = 0;
      host.TrimWorkingSet();
    } else {
      ++idleTicks;
    }
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
    if (host.TickCount() - start > kIdleLimitMs) {
      if (!scanning) return true;
      start += kScanExtensionMs;
    }
  }
  return false;
}

void TrimOwnWorkingSet() {
  HANDLE process = OpenProcess(PROCESS_SET_QUOTA, FALSE, GetCurrentProcessId());
  if (process == nullptr) return;
  SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
  CloseHandle(process);
}

// The service's one-second loop: dispatch, process watch, working-set trim and the idle limit.
#pragma once

#include <windows.h>

// What the loop drives; the service body implements it over the on-access coordinator.
class IServiceLoopHost {
 public:
  virtual ~IServiceLoopHost() = default;
  // Waits for the stop event up to `timeoutMs`; true when it is set.
  virtual bool WaitForStop(DWORD timeoutMs) = 0;
  // The work of one tick: OnAccess dispatch and the process watch.
  virtual void OnTick() = 0;
  virtual bool IsScanning() = 0;
  virtual void TrimWorkingSet() = 0;
  // The millisecond tick count.
  virtual DWORD TickCount() = 0;
};

class CServiceLoop {
 public:
  static constexpr DWORD kTickMs = 1000;
  // The loop ends on the first idle tick more than this long after it started...
  static constexpr DWORD kIdleLimitMs = 21600000;
  // ...and a scan running at such a tick moves the limit this much later.
  static constexpr DWORD kScanExtensionMs = 3600000;
  // The working set is trimmed at the first idle tick after this many counted ticks.
  static constexpr int kTrimAfterTicks = 30;

  // Runs until the stop event is set or the idle limit is reached; true when the idle limit
  // ended it.
  static bool Run(IServiceLoopHost& host);
};

// Empties the working set of the own process.
void TrimOwnWorkingSet();

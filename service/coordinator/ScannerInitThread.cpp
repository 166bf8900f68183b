/*
 * Tries to initialise the engine at low priority, pausing between attempts, until a final result
 * comes or a stop is requested, and publishes each outcome in g_nScannerState.
 */
#include "ScannerInitThread.h"

#include "ProtectionFlags.h"
#include "IBDScanner.h"

namespace {
constexpr int kEngineReady = 0;
constexpr int kEngineCacheDeletedAtReboot = 5;
}  // namespace

CScannerInitThread::CScannerInitThread(std::function<IBDScanner*()> engine) : m_engine(std::move(engine)) {}

void CScannerInitThread::Run() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  SetThreadPriorityBoost(GetCurrentThread(), TRUE);
  while (!TryInitialize() && !IsStopRequested()) Sleep(kRetryMs);
}

bool CScannerInitThread::TryInitialize() {
  IBDScanner* engine = m_engine();
  // A missing engine counts as a failed attempt and is tried again.
  const int result = engine != nullptr ? engine->Initialize() : -1;
  if (result == kEngineReady) {
    InterlockedExchange(&g_nScannerState, 0);
    return true;
  }
  // This result also ends the retries, but leaves state 3 instead of 0.
  if (result == kEngineCacheDeletedAtReboot) {
    InterlockedExchange(&g_nScannerState, 3);
    return true;
  }
  InterlockedExchange(&g_nScannerState, 1);
  return false;
}

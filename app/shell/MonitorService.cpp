/*
 * Works down a ladder of ways to get protection running and leaves at the first one that settles
 * the outputs, so the order of the checks decides what the caller is told.
 */
#include "MonitorService.h"

#include "ProtectSettings.h"

namespace {

void Report(BOOL* alreadyRunning, BOOL* started, BOOL* ok, BOOL a, BOOL s, BOOL o) {
  if (alreadyRunning) *alreadyRunning = a;
  if (started) *started = s;
  if (ok) *ok = o;
}

}  // namespace

void EnsureMonitorService(BOOL* alreadyRunning, BOOL* started, BOOL* ok, const CMonitorCheck& check) {
  if (check.IsServiceRunning()) return Report(alreadyRunning, started, ok, TRUE, FALSE, TRUE);
  if (check.IsSafeModeInstance()) return Report(alreadyRunning, started, ok, TRUE, FALSE, FALSE);
  const CString folder = GetModuleFolder();
  if (!check.IsAdmin()) {
    // Started without arguments, the service program installs and starts the service.
    const BOOL ran = check.RunElevatedAndWait(nullptr, folder + CMonitorCheck::kProgramFile, L"", folder, 0);
    return Report(alreadyRunning, started, ok, FALSE, ran, ran);
  }
  CString bare(folder);
  bare.TrimRight(L'\\');
  // Installs only when the plain start fails, and starts again only after the install succeeded.
  if (check.StartService() || (check.InstallService(bare) && check.StartService()))
    return Report(alreadyRunning, started, ok, FALSE, TRUE, TRUE);
  // Asked a second time, because the body may have come up while the starts were tried.
  if (check.IsSafeModeInstance()) return Report(alreadyRunning, started, ok, TRUE, FALSE, FALSE);
  const BOOL ran = check.RunSafeMode();
  Report(alreadyRunning, started, ok, FALSE, ran, FALSE);
}

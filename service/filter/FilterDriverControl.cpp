/*
 * Controls the file-system filter driver from user mode: it gets the driver installed, starts it,
 * hands it callbacks and options, and maintains its file and service registry values.
 * StartProtection is the main path, and its order matters: installation, driver, callbacks,
 * scanner threads, options, then the driver file. Stopping runs the other way, scanner before
 * driver. Driver calls go through m_library, where a negative status means failure.
 */
#include "FilterDriverControl.h"

#include <shlwapi.h>

#include <ProtectSettings.h>
#include <ZBEngineComRegistrar.h>

#include "ProtectionFlags.h"

namespace {

// The callbacks whose meaning belongs to the driver; it gets fixed answers.
LONG WINAPI CallbackAnswering0() { return 0; }
LONG WINAPI CallbackAnswering1() { return 1; }
// WINAPI functions remove their own arguments from the stack on 32-bit x86, so both parameters
// must stay declared although they are unused.
LONG WINAPI OnAccessStopScanFileCallback(ULONG, ULONG) { return 0; }

template <typename Function>
ULONGLONG Address(Function* function) {
  // The step through ULONG_PTR keeps a 32-bit address from being sign-extended when it is widened
  // to 64 bits.
  return reinterpret_cast<ULONG_PTR>(function);
}

const ULONG kOptionBypassOwnPid = 0x2000708;
const ULONG kOptionLevelA = 0x2000106;
const ULONG kOptionLevelB = 0x200010B;
const ULONG kOptionSwitch4 = 0x2000107;
const ULONG kMaxFolderChars = 259;

}  // namespace

CFilterDriverControl::CFilterDriverControl(FlScanFileCallback onAccess,
                                           const volatile LONG& option4,
                                           IFilterDriverLib& library, IFilterDriverSystem& system,
                                           const FilterDriverPaths& paths)
    : m_onAccess(onAccess), m_option4(option4), m_library(library), m_system(system),
      m_paths(paths), m_check(paths, system) {}

BOOL CFilterDriverControl::StartProtection() {
  CProtectSettings settings;
  settings.Load();
  // The flag is taken over before it is cleared and saved, so the user's switch counts for one
  // start only and selects the installation route below.
  g_bUserSwitchedOn = settings.m_nUserSwitchedOn != 0 ? 1 : 0;
  if (g_bUserSwitchedOn) {
    settings.m_nProtectionOn = 0;
    settings.m_nUserSwitchedOn = 0;
    settings.Save();
  }
  EngineComRegistrar(TRUE);
  if (!EnsureDriverInstalled(g_bUserSwitchedOn)) return FALSE;

  // Protection counts as started only when the driver and its scanner threads run: a start
  // reported as done while nothing is checked would leave the user unprotected unknowingly.
  BOOL started = FALSE;
  if (!StartFilterDriver()) {
    m_system.DebugOutput(L"StartDriver fail");
    m_system.DebugOutput(L"StartScanner fail");
  } else if (SetDriverCallbacks() && StartDriverScanner()) {
    // Reached only with callbacks accepted and scanner threads running. A refused option does not
    // turn the start into a failure.
    SetDriverOptions();
    started = TRUE;
  } else {
    m_system.DebugOutput(L"StartScanner fail");
  }
  // Runs after a failed start too, so the driver file and its start value are still brought up to
  // date.
  InstallDriverFile(TRUE);
  return started;
}

BOOL CFilterDriverControl::StopDriverAndScanner() {
  // Set before the scanner is stopped, and it stays set if that fails; the driver is then left
  // running.
  InterlockedExchange(&g_bProtectionOff, 1);
  if (m_library.StopScanner() < 0) return FALSE;
  m_library.StopDriver();
  return TRUE;
}

BOOL CFilterDriverControl::EnsureDriverInstalled(BOOL userSwitched) {
  if (m_check.IsDriverInstalled()) return TRUE;
  return userSwitched ? m_check.RestoreDriverRegistry(m_paths.programFolder)
                      : m_check.InstallDriverInf(m_paths.programFolder);
}

BOOL CFilterDriverControl::StartFilterDriver() {
  BYTE installed = 0, loaded = 0;
  FLSTATUS status = m_library.QueryDriver(&installed, &loaded);
  // After a failed query the loaded byte is not relied on, and the driver is started as if it were
  // not loaded.
  if (status < 0) loaded = 0;
  if (status < 0 || !loaded) {
    status = m_library.StartDriver(&loaded);
    if (!loaded) {
      // One more attempt is made after removing the service's Enum key. A driver that ends up
      // loaded counts as started even if the status is negative.
      DeleteEnumKey();
      status = m_library.StartDriver(&loaded);
    }
  }
  return status >= 0 || loaded;
}

BOOL CFilterDriverControl::SetDriverCallbacks() {
  return SetOptions({{0x10001003, Address(&CallbackAnswering0)},
                     {0x10001004, Address(&CallbackAnswering0)},
                     {0x10001001, Address(&CallbackAnswering0)},
                     {0x10001002, Address(&CallbackAnswering0)},
                     {kFlCallbackScanFile, Address(m_onAccess)},
                     {0x10001006, Address(&CallbackAnswering1)},
                     {0x10001007, Address(&CallbackAnswering1)},
                     {0x10001008, Address(&CallbackAnswering1)},
                     {kFlCallbackStopScanFile, Address(&OnAccessStopScanFileCallback)},
                     {0x1000100E, Address(&CallbackAnswering0)}});
}

BOOL CFilterDriverControl::StartDriverScanner() {
  if (m_library.StartScanner(1, kScannerThreads, 1, 1, 23, 0, 0) >= 0) return TRUE;
  DeleteEnumKey();
  // Unlike the driver start there is no second attempt; the failure is noted in the file instead.
  // The program folder needs its trailing backslash here.
  WritePrivateProfileStringW(L"driver", L"Start", L"Scanner", m_paths.programFolder + L"Zynrp.run");
  return FALSE;
}

BOOL CFilterDriverControl::SetDriverOptions() {
  const ULONGLONG pid = GetCurrentProcessId();
  // A refusal ends the chain of checked options, but the bypass registration and the folder
  // exclusions below are sent regardless.
  bool ok = SetOptions({{0x2000113, 1000}, {kOptionSwitch4, 0}, {0x2000103, 10000}}) &&
            SetOptions({{0x2000700, pid}});
  m_library.RegisterBypassPid(static_cast<ULONG>(pid));
  m_library.SetOpt(kOptionBypassOwnPid, pid);
  ok = ok && SetOptions({{0x2000702, pid},
                         {kFlOptionFlushCache, 1},
                         {0x2000005, 1},
                         {kOptionSwitch4, Option4Negation()},
                         {0x2000116, 1},
                         {0x2000120, 1}});
  // Clearing has to come before the two folders are added, or it would remove them again.
  m_library.SetOpt(kFlOptionClearExcludedFolders, 1);
  SetFolderOption(m_paths.systemFolder + L"\\config\\");
  SetFolderOption(m_paths.programFolder);
  return ok;
}

BOOL CFilterDriverControl::InstallDriverFile(BOOL start) {
  const CString target = m_paths.systemDriverFile;
  const CString source = m_paths.programFolder + L"bdfsfltr.sys";
  WIN32_FILE_ATTRIBUTE_DATA targetData = {}, sourceData = {};
  const bool haveTarget = GetFileAttributesExW(target, GetFileExInfoStandard, &targetData) != 0;
  if (!start && !haveTarget) return FALSE;
  const bool haveSource = GetFileAttributesExW(source, GetFileExInfoStandard, &sourceData) != 0;
  // Same size and same write time count as the same file; the contents are not compared.
  const bool equal = haveTarget && haveSource && targetData.nFileSizeLow == sourceData.nFileSizeLow &&
                     CompareFileTime(&targetData.ftLastWriteTime, &sourceData.ftLastWriteTime) == 0;
  BOOL ok = start;
  if (!equal) {
    ok = CopyFileW(source, target, FALSE);
    // If the target cannot be overwritten, a copy beside it is queued to replace it at the next
    // reboot. The result stays FALSE, so the start value below becomes demand start.
    if (!ok && CopyFileW(source, target + L".new", FALSE))
      MoveFileExW(target + L".new", target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  const DWORD wanted = ok ? SERVICE_SYSTEM_START : SERVICE_DEMAND_START;
  DWORD current = 0;
  if (ReadStartValue(current) && current != wanted) {
    m_library.SetOpt(kOptionBypassOwnPid, GetCurrentProcessId());
    WriteValue(L"Start", wanted);
  }
  // Removes the mark that ResetDriverStartValue sets.
  SHDeleteValueW(HKEY_LOCAL_MACHINE, m_paths.serviceKey, L"DeleteFlag");
  return TRUE;
}

BOOL CFilterDriverControl::ResetDriverStartValue(BOOL protectionStarted) {
  DWORD start = 0;
  const bool readable = ReadStartValue(start);
  if (readable && start == SERVICE_SYSTEM_START && !protectionStarted) StartProtection();
  m_library.SetOpt(0x2000501, 0);
  m_library.SetOpt(0x2000601, 0);
  if (readable) {
    // Written after StartProtection, which may itself have set system start through
    // InstallDriverFile.
    WriteValue(L"Start", SERVICE_DEMAND_START);
    WriteValue(L"DeleteFlag", 1);
  }
  return TRUE;
}

BOOL CFilterDriverControl::ReloadOption() {
  return m_library.SetOpt(kOptionSwitch4, Option4Negation()) >= 0;
}

void CFilterDriverControl::SetLevelOptions(int level) {
  // Only level 2 turns the two options on; levels 1 and 3, for example, both send 0.
  m_library.SetOpt(kOptionLevelA, level == 2 ? 1 : 0);
  m_library.SetOpt(kOptionLevelB, level == 2 ? 1 : 0);
}

void CFilterDriverControl::FlushDriverCache() { m_library.SetOpt(kFlOptionFlushCache, 1); }

void CFilterDriverControl::RegisterBypassPid(DWORD processId) {
  m_library.RegisterBypassPid(processId);
}

void CFilterDriverControl::InvalidateCacheEntryOfFile(LPCWSTR path) {
  m_library.InvalidateCacheEntryOfFile(path);
}

// Stops at the first refusal; options sent before it stay in force.
bool CFilterDriverControl::SetOptions(std::initializer_list<std::pair<ULONG, ULONGLONG>> options) {
  for (const auto& option : options)
    if (m_library.SetOpt(option.first, option.second) < 0) return false;
  return true;
}

bool CFilterDriverControl::SetFolderOption(const CString& folder) {
  // The length is passed in bytes without the terminator and capped: a folder of 300 characters is
  // cut to 259, which makes 518 bytes.
  const int chars = folder.GetLength() < static_cast<int>(kMaxFolderChars) ? folder.GetLength()
                                                                          : kMaxFolderChars;
  return m_library.SetOptVarlen(kFlOptionExcludedFolder, chars * sizeof(WCHAR),
                                static_cast<LPCWSTR>(folder)) >= 0;
}

bool CFilterDriverControl::ReadStartValue(DWORD& start) const {
  DWORD type = 0, bytes = sizeof start;
  // A value of another type counts as unreadable, so callers leave the start value alone.
  return SHGetValueW(HKEY_LOCAL_MACHINE, m_paths.serviceKey, L"Start", &type, &start, &bytes) ==
             ERROR_SUCCESS &&
         type == REG_DWORD;
}

void CFilterDriverControl::WriteValue(LPCWSTR name, DWORD value) const {
  SHSetValueW(HKEY_LOCAL_MACHINE, m_paths.serviceKey, name, REG_DWORD, &value, sizeof value);
}

void CFilterDriverControl::DeleteEnumKey() const {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_paths.serviceKey + L"\\Enum");
}

// Control of the on-access filter driver: its installation, start, callbacks and options, its
// file update on "SB", its removal mark on uninstall, and the calls the on-access check makes of
// it while protection runs.
#pragma once

#include <afx.h>

#include "FilterDriverLib.h"
#include "FilterDriverSystem.h"
#include "MonitorCheckDriver.h"
#include "ProtectionFlags.h"

class CFilterDriverControl {
 public:
  static constexpr ULONG kScannerThreads = 20;

  // onAccess: the on-access callback; option4: the coordinator's key "4", read when the options
  // are set.
  CFilterDriverControl(FlScanFileCallback onAccess, const volatile LONG& option4,
                       IFilterDriverLib& library = IFilterDriverLib::Default(),
                       IFilterDriverSystem& system = IFilterDriverSystem::Default(),
                       const FilterDriverPaths& paths = FilterDriverPaths::Default());

  // Installs the driver when needed, loads it, sets its callbacks, starts its scanner threads
  // and sets its options. 1 when the driver and its scanner threads run, else 0.
  BOOL StartProtection();
  // g_bProtectionOff = 1, then stops the scanner and the driver; 1 when the scanner stopped.
  BOOL StopDriverAndScanner();
  BOOL EnsureDriverInstalled(BOOL userSwitched);
  BOOL StartFilterDriver();
  BOOL SetDriverCallbacks();
  BOOL StartDriverScanner();
  BOOL SetDriverOptions();
  // Brings the system driver file up to date with the program folder's ("SB" passes its value,
  // protection start 1); 0 when called with 0 and no driver file is installed, else 1.
  BOOL InstallDriverFile(BOOL start);
  // Uninstall ("SQ" with 1): starts protection when the driver is set to start and protection
  // has not been started, clears two options and marks the driver for removal. 1.
  BOOL ResetDriverStartValue(BOOL protectionStarted);
  // Sets option 0x2000107 again from key "4"; 0 when the driver refused it.
  BOOL ReloadOption();

  // For the on-access check while protection runs.
  // Options 0x2000106 and 0x200010B: whether the protection level (key "37") is 2.
  void SetLevelOptions(int level);
  // Tells the driver to drop its cached decisions (0x2010101).
  void FlushDriverCache();
  void RegisterBypassPid(DWORD processId);
  void InvalidateCacheEntryOfFile(LPCWSTR path);

 private:
  bool SetOptions(std::initializer_list<std::pair<ULONG, ULONGLONG>> options);
  bool SetFolderOption(const CString& folder);
  bool ReadStartValue(DWORD& start) const;
  void WriteValue(LPCWSTR name, DWORD value) const;
  void DeleteEnumKey() const;
  ULONGLONG Option4Negation() const { return m_option4 == 0 ? 1 : 0; }

  const FlScanFileCallback m_onAccess;
  const volatile LONG& m_option4;
  IFilterDriverLib& m_library;
  IFilterDriverSystem& m_system;
  const FilterDriverPaths m_paths;
  CMonitorCheckDriver m_check;
};

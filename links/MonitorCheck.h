// What the programs need to make sure the protection service runs: its state, the "/safemode"
// body, administrator rights, the ways to start it, and its failure actions.
#pragma once

#include <afx.h>
#include <shellapi.h>
#include <winsvc.h>

// The system calls behind the checks that a test cannot make real under every account
// (failure actions, rights, elevation, safe mode).
class IMonitorCheckSystem {
 public:
  virtual ~IMonitorCheckSystem() = default;
  virtual BOOL ChangeConfig2(SC_HANDLE service, DWORD level, void* info) = 0;
  virtual LONG OpenRegistryKey(HKEY root, LPCWSTR path, REGSAM access, HKEY* key) = 0;
  virtual BOOL Execute(SHELLEXECUTEINFOW* info) = 0;
  virtual int SystemMetric(int index) = 0;

  // The running system (CMonitorCheckSystem).
  static IMonitorCheckSystem& Default();
};

class CMonitorCheckSystem : public IMonitorCheckSystem {
 public:
  BOOL ChangeConfig2(SC_HANDLE service, DWORD level, void* info) override;
  LONG OpenRegistryKey(HKEY root, LPCWSTR path, REGSAM access, HKEY* key) override;
  BOOL Execute(SHELLEXECUTEINFOW* info) override;
  int SystemMetric(int index) override;
};

class CMonitorCheck {
 public:
  explicit CMonitorCheck(IMonitorCheckSystem& system = IMonitorCheckSystem::Default());
  virtual ~CMonitorCheck() = default;

  static constexpr LPCWSTR kServiceName = L"Zynrp";
  static constexpr LPCWSTR kProgramFile = L"Zynrp.exe";
  static constexpr LPCWSTR kSafeModeMutex = L"Global\\Zynrp_safemode";
  // How long "/install" may take: installing, starting, and the service reaching running.
  static constexpr DWORD kInstallWaitMs = 60000;

  // The "/safemode" body runs (its mutex exists).
  bool IsSafeModeInstance() const;
  // The service runs or its start is pending.
  bool IsServiceRunning() const;
  // Started, already running, or a start that timed out. (<windows.h> maps StartService to
  // StartServiceW, consistently for every caller.)
  bool StartServiceByName(LPCWSTR serviceName) const;
  bool StartService() const;
  // Runs "<folder>\Zynrp.exe" /install and waits up to `waitMs` for it; true when it ended in
  // time with exit code 0 (the service installed and running).
  bool InstallService(LPCWSTR folder, DWORD waitMs = kInstallWaitMs) const;
  // Starts Zynrp.exe /safemode from the program folder; false when the file is missing.
  bool RunSafeMode() const;
  // Runs `file` (elevated on NT 6 and later) and waits up to `waitMs` for it; 1 when started.
  BOOL RunElevatedAndWait(HWND owner, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                          DWORD waitMs) const;
  // The user may write HKLM\SYSTEM\CurrentControlSet\Control\Session Manager.
  bool IsAdmin() const;
  // Windows runs in safe mode.
  bool IsCleanBoot() const;
  // Three restarts (or no actions) after 60,000 ms each, reset after one day; false when the
  // service cannot be opened or the service manager refused the actions.
  bool SetFailureActions(bool restart) const;

 private:
  IMonitorCheckSystem& m_system;
};

// The same checks for callers without a CMonitorCheck of their own.
bool IsCleanBoot();
BOOL RunElevatedAndWait(HWND owner, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                        DWORD waitMs);

/*
 * Queries, starts, installs and configures the protection service, and launches programs with
 * elevation. Each service call opens its own manager and service handles and releases them on
 * return, so a CMonitorCheck holds nothing but a reference to its system interface, which must
 * outlive it. Failure actions, registry access, elevated launches and system metrics go through
 * that interface; the other calls go straight to Windows.
 */
#include "MonitorCheck.h"

#include <shlwapi.h>

#include "ProtectSettings.h"
#include "SystemFunctions.h"
#include "ZynHandle.h"

namespace {

const DWORD kRestartDelayMs = 60000;
// In seconds, 24 * 3600, whereas the restart delay above is in milliseconds.
const DWORD kResetPeriodSeconds = 86400;

// A service with the manager it was opened through; empty when either could not be opened.
class OpenedService {
 public:
  // The manager is declared first, so it is ready when the service is opened and is closed after
  // it.
  OpenedService(DWORD managerAccess, LPCWSTR name, DWORD serviceAccess)
      : m_manager(OpenSCManagerW(nullptr, nullptr, managerAccess)),
        m_service(m_manager ? OpenServiceW(m_manager.Get(), name, serviceAccess) : nullptr) {}
  SC_HANDLE Get() const { return m_service.Get(); }
  explicit operator bool() const { return static_cast<bool>(m_service); }

 private:
  ZynServiceHandle m_manager;
  ZynServiceHandle m_service;
};

}  // namespace

BOOL CMonitorCheckSystem::ChangeConfig2(SC_HANDLE service, DWORD level, void* info) {
  return ::ChangeServiceConfig2W(service, level, info);
}

LONG CMonitorCheckSystem::OpenRegistryKey(HKEY root, LPCWSTR path, REGSAM access, HKEY* key) {
  return RegOpenKeyExW(root, path, 0, access, key);
}

BOOL CMonitorCheckSystem::Execute(SHELLEXECUTEINFOW* info) { return ::ShellExecuteExW(info); }

int CMonitorCheckSystem::SystemMetric(int index) { return ::GetSystemMetrics(index); }

IMonitorCheckSystem& IMonitorCheckSystem::Default() {
  static CMonitorCheckSystem system;
  return system;
}

CMonitorCheck::CMonitorCheck(IMonitorCheckSystem& system) : m_system(system) {}

// Opens the mutex but never creates it, so asking cannot make the answer true.
bool CMonitorCheck::IsSafeModeInstance() const {
  const ZynKernelHandle mutex(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kSafeModeMutex));
  return mutex.IsValid();
}

bool CMonitorCheck::IsServiceRunning() const {
  const OpenedService service(SC_MANAGER_CONNECT, kServiceName, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status = {};
  return service && QueryServiceStatus(service.Get(), &status) &&
         (status.dwCurrentState == SERVICE_RUNNING ||
          status.dwCurrentState == SERVICE_START_PENDING);
}

bool CMonitorCheck::StartServiceByName(LPCWSTR serviceName) const {
  const OpenedService service(SC_MANAGER_CONNECT, serviceName, SERVICE_START);
  if (!service)
    return false;
  if (::StartServiceW(service.Get(), 0, nullptr))
    return true;
  // The service handles are still open here, so closing them has not yet replaced the error left
  // by StartServiceW.
  const DWORD error = GetLastError();
  return error == ERROR_SERVICE_ALREADY_RUNNING || error == ERROR_SERVICE_REQUEST_TIMEOUT;
}

bool CMonitorCheck::StartService() const { return StartServiceByName(kServiceName); }

bool CMonitorCheck::InstallService(LPCWSTR folder, DWORD waitMs) const {
  CString program;
  program.Format(L"%s\\%s", folder, kProgramFile);
  CString commandLine;
  // The quotes keep a folder with spaces in one piece; without them "C:\Program Files\..." would
  // first be tried as the program "C:\Program".
  commandLine.Format(L"\"%s\" /install", static_cast<LPCWSTR>(program));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, so it gets the string's own writable buffer
  // instead of a constant.
  if (!CreateProcessW(nullptr, commandLine.GetBuffer(commandLine.GetLength()), nullptr, nullptr,
                      FALSE, 0, nullptr, folder, &startup, &process))
    return false;
  const ZynKernelHandle processHandle(process.hProcess);
  const ZynKernelHandle threadHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  // The wait comes first because GetExitCodeProcess also succeeds for a running process and then
  // gives STILL_ACTIVE. After a timeout the installer keeps running; only the handles are closed.
  return WaitForSingleObject(processHandle.Get(), waitMs) == WAIT_OBJECT_0 &&
         GetExitCodeProcess(processHandle.Get(), &code) && code == 0;
}

bool CMonitorCheck::RunSafeMode() const {
  const CString folder = GetModuleFolder();
  // The file name is appended directly, so the module folder has to end with a backslash;
  // InstallService puts in its own.
  if (!PathFileExistsW(folder + kProgramFile))
    return false;
  // A wait of 0 ms returns at once: the result tells that the program was launched, not how it
  // ended.
  return RunElevatedAndWait(nullptr, folder + kProgramFile, L"/safemode", folder, 0) != FALSE;
}

BOOL CMonitorCheck::RunElevatedAndWait(HWND owner, LPCWSTR file, LPCWSTR parameters,
                                       LPCWSTR folder, DWORD waitMs) const {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // Without this flag hProcess stays empty and there would be nothing to wait for.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = owner;
  info.lpVerb = IsVistaOrLater() ? L"runas" : nullptr;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  if (!m_system.Execute(&info))
    return FALSE;
  const ZynKernelHandle process(info.hProcess);
  // A launch can succeed without yielding a process handle; the wait is then skipped. Neither that
  // nor a timeout changes the result.
  if (process.IsValid())
    WaitForSingleObject(process.Get(), waitMs);
  return TRUE;
}

// Opening the key for writing is the whole test; no value is changed. An administrator's process
// that is not elevated normally gets false.
bool CMonitorCheck::IsAdmin() const {
  HKEY key = nullptr;
  if (m_system.OpenRegistryKey(HKEY_LOCAL_MACHINE,
                               L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                               KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The metric is 0 for a normal start, 1 for safe mode and 2 for safe mode with networking.
bool CMonitorCheck::IsCleanBoot() const { return m_system.SystemMetric(SM_CLEANBOOT) > 0; }

bool CMonitorCheck::SetFailureActions(bool restart) const {
  const OpenedService service(SC_MANAGER_ALL_ACCESS, kServiceName, SERVICE_ALL_ACCESS);
  if (!service)
    return false;
  SC_ACTION actions[3];
  for (SC_ACTION& action : actions) {
    // Without restarts, three SC_ACTION_NONE entries replace the stored ones, so the array has the
    // same shape in both cases. The nth failure takes the nth entry, and later failures repeat the
    // last.
    action.Type = restart ? SC_ACTION_RESTART : SC_ACTION_NONE;
    action.Delay = kRestartDelayMs;
  }
  SERVICE_FAILURE_ACTIONSW failure = {};
  failure.dwResetPeriod = kResetPeriodSeconds;
  failure.cActions = 3;
  failure.lpsaActions = actions;
  return m_system.ChangeConfig2(service.Get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failure) != FALSE;
}

bool IsCleanBoot() { return CMonitorCheck().IsCleanBoot(); }

BOOL RunElevatedAndWait(HWND owner, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                        DWORD waitMs) {
  return CMonitorCheck().RunElevatedAndWait(owner, file, parameters, folder, waitMs);
}

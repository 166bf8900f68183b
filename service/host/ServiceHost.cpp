#include "ServiceHost.h"

#include "ZynHandle.h"

#include <MonitorCheck.h>
#include <ProtectSettings.h>
#include <afxmt.h>
#include <sddl.h>

#include <memory>

#include "BDScannerRegistry.h"
#include "DriverFilterGlobal.h"
#include "ServiceLoop.h"

namespace {

ServiceRecord g_record = {};
// The coordinator while RunService holds it; the control handler reaches it under the lock.
CDriverFilter_Global* g_pDriverFilter = nullptr;
CCriticalSection g_driverFilterLock;
// Set when RunService has finished the coordinator's exit; a shutdown notice waits for it.
HANDLE g_hBodyEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
constexpr DWORD kShutdownWaitMs = 15000;
constexpr DWORD kRunningWaitMs = 30000;  // "/install" waits this long for the service to run
constexpr DWORD kStartGraceMs = 2000;    // a service still stopped after this did not start
constexpr DWORD kStatusPollMs = 100;

ZynServiceHandle OpenManager() {
  return ZynServiceHandle(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

ZynServiceHandle OpenZynrp(SC_HANDLE manager, DWORD access) {
  return ZynServiceHandle(manager ? OpenServiceW(manager, CMonitorCheck::kServiceName, access) : nullptr);
}

constexpr DWORD kServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
constexpr wchar_t kDependencies[] = L"RPCSS\0";  // the literal adds the second NUL

// The program's own quoted path, as the service is registered with it.
std::wstring RegisteredBinaryPath() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return L"\"" + std::wstring(path) + L"\"";
}

void InitialiseRecord() {
  InterlockedExchange(&g_record.bServiceMode, 1);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  LoadStringW(instance, 1, g_record.szDisplayName, 256);
  LoadStringW(instance, 2, g_record.szDescription, 256);
  g_record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, NO_ERROR, 0, 0, 0};
}

// Drives the service loop over the coordinator.
class CCoordinatorLoopHost : public IServiceLoopHost {
 public:
  explicit CCoordinatorLoopHost(CDriverFilter_Global& coordinator) : m_coordinator(coordinator) {}
  bool WaitForStop(DWORD timeoutMs) override {
    return WaitForSingleObject(m_coordinator.GetStopEvent(), timeoutMs) != WAIT_TIMEOUT;
  }
  void OnTick() override {
    m_coordinator.DispatchMessages();
    m_coordinator.MonitorProcesses();
  }
  bool IsScanning() override { return m_coordinator.IsScanning(); }
  void TrimWorkingSet() override { TrimOwnWorkingSet(); }
  DWORD TickCount() override { return GetTickCount(); }

 private:
  CDriverFilter_Global& m_coordinator;
};

// The program folder in its short (8.3) form, trailing backslash included: the engine folder.
CString ShortProgramFolder() {
  const CString folder = GetModuleFolder();
  wchar_t shortFolder[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(folder, shortFolder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? CString(shortFolder) : folder;
}

void PublishCoordinator(CDriverFilter_Global* coordinator) {
  CSingleLock lock(&g_driverFilterLock, TRUE);
  g_pDriverFilter = coordinator;
}

}  // namespace

HANDLE CreateSafeModeMutex() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  HANDLE mutex = CreateMutexW(&attributes, FALSE, CMonitorCheck::kSafeModeMutex);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    mutex = nullptr;
  }
  SetLastError(error);
  return mutex;
}

int ServiceEntry(LPCWSTR commandLine) {
  InitialiseRecord();
  if (wcsstr(commandLine, L"/install") != nullptr) return InstallAndStart();
  if (wcsstr(commandLine, L"/safemode") != nullptr) {
    HANDLE mutex = CreateSafeModeMutex();
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return 0;  // another body runs
    RunService();
    if (mutex != nullptr) CloseHandle(mutex);
    return static_cast<int>(g_record.status.dwWin32ExitCode);
  }
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(CMonitorCheck::kServiceName), ServiceMain},
                                  {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    InterlockedExchange(&g_record.bServiceMode, 0);  // started outside the service manager
    return InstallAndStart();
  }
  return static_cast<int>(g_record.status.dwWin32ExitCode);
}

BOOL IsServiceInstalledCorrectly() {
  const ZynServiceHandle manager = OpenManager();
  const ZynServiceHandle service = OpenZynrp(manager.Get(), SERVICE_QUERY_CONFIG);
  if (!service) return FALSE;
  alignas(QUERY_SERVICE_CONFIGW) BYTE buffer[4096] = {};
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
  DWORD needed = 0;
  if (!QueryServiceConfigW(service.Get(), config, sizeof(buffer), &needed)) return FALSE;
  return config->dwStartType == SERVICE_AUTO_START && config->dwServiceType == kServiceType &&
                 config->lpDependencies != nullptr && wcscmp(config->lpDependencies, L"RPCSS") == 0 &&
                 config->lpDependencies[wcslen(config->lpDependencies) + 1] == L'\0' &&
                 config->lpBinaryPathName != nullptr && RegisteredBinaryPath() == config->lpBinaryPathName
             ? TRUE
             : FALSE;
}

BOOL InstallService() {
  if (IsServiceInstalledCorrectly()) return TRUE;
  const ZynServiceHandle manager = OpenManager();
  if (!manager) return FALSE;
  const std::wstring binaryPath = RegisteredBinaryPath();
  ZynServiceHandle service(CreateServiceW(manager.Get(), CMonitorCheck::kServiceName, g_record.szDisplayName,
                                  SERVICE_ALL_ACCESS, kServiceType, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                  binaryPath.c_str(), nullptr, nullptr, kDependencies, nullptr, nullptr));
  if (!service) {
    service = OpenZynrp(manager.Get(), SERVICE_ALL_ACCESS);
    if (!service || !ChangeServiceConfigW(service.Get(), kServiceType, SERVICE_AUTO_START,
                                          SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr,
                                          kDependencies, nullptr, nullptr, g_record.szDisplayName))
      return FALSE;
  }
  SERVICE_DESCRIPTIONW description = {g_record.szDescription};
  ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_DESCRIPTION, &description);
  return TRUE;
}

BOOL StartInstalledService() {
  const ZynServiceHandle manager = OpenManager();
  const ZynServiceHandle service = OpenZynrp(manager.Get(), SERVICE_START);
  return service && StartServiceW(service.Get(), 0, nullptr) ? TRUE : FALSE;
}

BOOL WaitUntilServiceRuns(DWORD timeoutMs) {
  const ZynServiceHandle manager = OpenManager();
  const ZynServiceHandle service = OpenZynrp(manager.Get(), SERVICE_QUERY_STATUS);
  const DWORD start = GetTickCount();
  for (;;) {
    SERVICE_STATUS status = {};
    if (!service || !QueryServiceStatus(service.Get(), &status)) return FALSE;
    if (status.dwCurrentState == SERVICE_RUNNING) return TRUE;
    if (status.dwCurrentState == SERVICE_STOPPED && GetTickCount() - start > kStartGraceMs) return FALSE;
    if (GetTickCount() - start >= timeoutMs) return FALSE;
    Sleep(kStatusPollMs);
  }
}

int InstallAndStart() {
  if (!InstallService()) return kInstallFailed;
  // A start that the service manager refuses because the service runs already is no failure;
  // what counts is that the service reaches running.
  StartInstalledService();
  return WaitUntilServiceRuns(kRunningWaitMs) ? kInstalledAndRunning : kServiceNotRunning;
}

void SetServiceState(DWORD state) {
  g_record.status.dwCurrentState = state;
  if (g_record.hStatus != nullptr) SetServiceStatus(g_record.hStatus, &g_record.status);
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  g_record.status.dwCurrentState = SERVICE_START_PENDING;
  g_record.hStatus = RegisterServiceCtrlHandlerW(CMonitorCheck::kServiceName, ServiceCtrlHandler);
  if (g_record.hStatus == nullptr) return;
  // No stop or pause is accepted; the shutdown notice is, so that the queued white-cache
  // changes are written before the system goes down.
  g_record.status.dwControlsAccepted = SERVICE_ACCEPT_SHUTDOWN;
  g_record.status.dwWin32ExitCode = NO_ERROR;
  g_record.status.dwCheckPoint = 0;
  g_record.status.dwWaitHint = 0;
  SetServiceState(SERVICE_START_PENDING);
  RunService();
  // SERVICE_STOPPED is never reported: the service manager sees the process end, and the
  // failure actions start the service again unless "SQ" 1 switched them off.
  HANDLE self = OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId());
  TerminateProcess(self != nullptr ? self : GetCurrentProcess(), 0);
}

void WINAPI ServiceCtrlHandler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) {
    SetServiceState(SERVICE_STOP_PENDING);
  } else if (control == SERVICE_CONTROL_SHUTDOWN) {
    // The loop thread runs the coordinator's exit, as after "SQ"; the notice waits for it.
    {
      CSingleLock lock(&g_driverFilterLock, TRUE);
      if (g_pDriverFilter == nullptr) return;
      g_pDriverFilter->RequestStop();
    }
    WaitForSingleObject(g_hBodyEnded, kShutdownWaitMs);
  }
}

void RunService() {
  if (g_record.bServiceMode) {
    SetServiceState(SERVICE_RUNNING);
    CMonitorCheck().SetFailureActions(true);
  }
  CBDScannerRegistry::Instance().Register(L"BD", L"", ShortProgramFolder());
  std::unique_ptr<CDriverFilter_Global> coordinator;
  try {
    coordinator.reset(new CDriverFilter_Global);
  } catch (...) {
    return;
  }
  PublishCoordinator(coordinator.get());
  if (coordinator->CreateRPObjects()) {
    coordinator->StartThreads();
    CCoordinatorLoopHost host(*coordinator);
    CServiceLoop::Run(host);
    coordinator->OnExiting();
  }
  PublishCoordinator(nullptr);
  SetEvent(g_hBodyEnded);
}

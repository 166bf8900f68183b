#include "ServiceFolder.h"

#include <MonitorCheck.h>

#include "Utf8Text.h"

#include <fstream>
#include <memory>
#include <type_traits>
#include <iterator>
#include <vector>

namespace zyne2e {

namespace {

constexpr DWORD kStartMs = 30000;

const wchar_t* const kServiceFiles[] = {
    L"Zynrp.exe",   L"Zynrp.ini",    L"Stowbin.dll",  L"wlist.dll",    L"antirk.dll",
    L"CrashReport.dll", L"SCAN.DLL", L"Wrapper.dll",  L"Router.dll",   L"BDFLTLIB.DLL",
    L"bdfsfltr.sys", L"bdfsfltr.inf", L"bdfsfltr.reg", L"AVCheck.dll", L"Zynverify.dll"};

bool PipeExists(const wchar_t* name) { return WaitNamedPipeW(name, 0) || GetLastError() == ERROR_SEM_TIMEOUT; }

using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, decltype(&CloseServiceHandle)>;

ScHandle OpenZynrp(DWORD access) {
  const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), &CloseServiceHandle);
  return ScHandle(manager ? OpenServiceW(manager.get(), CMonitorCheck::kServiceName, access) : nullptr,
                  &CloseServiceHandle);
}

SERVICE_STATUS_PROCESS InstalledServiceStatus() {
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (ScHandle service = OpenZynrp(SERVICE_QUERY_STATUS))
    QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                         &needed);
  return status;
}

bool InstalledServiceRuns() { return InstalledServiceStatus().dwCurrentState == SERVICE_RUNNING; }

// Ends the installed service's process and deletes the service.
void RemoveZynrp() {
  ScHandle service = OpenZynrp(SERVICE_ALL_ACCESS);
  if (!service) return;
  if (const DWORD pid = InstalledServiceStatus().dwProcessId) {
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, kStartMs);
      CloseHandle(process);
    }
  }
  DeleteService(service.get());
}

bool SafeModeRuns() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, CMonitorCheck::kSafeModeMutex);
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

}  // namespace

ServiceFolder::ServiceFolder() {
  for (const wchar_t* file : kServiceFiles) CopyFromBin(file);
  CreateDirectoryW((Path() + L"Plugins").c_str(), nullptr);
  CopyFromBin(L"Plugins\\zyn.ndb");
}

ServiceFolder::~ServiceFolder() {
  if (m_service != nullptr) {
    if (WaitForSingleObject(m_service, 0) == WAIT_TIMEOUT) StopService();
    if (WaitForSingleObject(m_service, 0) == WAIT_TIMEOUT) TerminateProcess(m_service, 1);
    WaitForSingleObject(m_service, 5000);
    CloseHandle(m_service);
  }
  DeleteInstalledService();
}

bool ServiceFolder::StartService(ServiceMode mode) {
  if (mode == ServiceMode::kSafeMode) {
    m_service = Start(L"Zynrp.exe", L"/safemode");
    return m_service != nullptr && WaitUntilUp(SafeModeRuns);
  }
  RemoveZynrp();  // one left behind by an earlier run
  m_installed = true;
  if (Run(L"Zynrp.exe", L"/install", kStartMs) != 0 || !WaitUntilUp(InstalledServiceRuns)) return false;
  m_service = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                          InstalledServiceStatus().dwProcessId);
  return m_service != nullptr;
}

bool ServiceFolder::WaitUntilUp(bool (*running)()) {
  for (DWORD waited = 0; waited < kStartMs; waited += 100) {
    if (running() && PipeExists(L"\\\\.\\pipe\\RPScanner")) return true;
    if (m_service != nullptr && WaitForSingleObject(m_service, 0) != WAIT_TIMEOUT) return false;
    Sleep(100);
  }
  return false;
}

bool ServiceFolder::StopService() {
  if (m_service == nullptr) return true;
  CopyFromBin(L"quit_sender.exe", L"Zynvg.exe");
  Run(L"Zynvg.exe", L"0 " + std::to_wstring(ServicePid()), kStartMs + 5000);
  const bool stopped = WaitForSingleObject(m_service, 10000) == WAIT_OBJECT_0;
  DeleteInstalledService();
  return stopped;
}

void ServiceFolder::DeleteInstalledService() {
  if (!m_installed) return;
  RemoveZynrp();
  m_installed = false;
}

DWORD ServiceFolder::RunAs(const std::wstring& client, const std::wstring& role, const std::wstring& arguments,
                           DWORD timeoutMs) const {
  if (!CopyFromBin(client, role)) return ~0u;
  return Run(role, arguments, timeoutMs);
}

HANDLE ServiceFolder::StartAs(const std::wstring& client, const std::wstring& role,
                              const std::wstring& arguments) const {
  if (!CopyFromBin(client, role)) return nullptr;
  return Start(role, arguments);
}

void ServiceFolder::SetSetting(int key, int value) const {
  WritePrivateProfileStringW(L"app", std::to_wstring(key).c_str(), std::to_wstring(value).c_str(),
                             (Path() + L"setting.ini").c_str());
}

std::wstring ServiceFolder::TodayRealtimeLog() const {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  wchar_t name[16] = {};
  swprintf(name, 16, L"%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  return Path() + L"Log\\RealtimeProtectLog\\" + name;
}

std::wstring ServiceFolder::DebugLog() const {
  const std::string bytes = ReadFile(L"Zynrp.exe.log");
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

WorkFolder::WorkFolder(const std::wstring& name, bool atDriveRoot) {
  wchar_t base[MAX_PATH] = {};
  if (atDriveRoot) {
    GetWindowsDirectoryW(base, MAX_PATH);
    base[3] = L'\0';  // "C:\"
  } else {
    GetTempPathW(MAX_PATH, base);
  }
  m_path = std::wstring(base) + name + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  zyntest::DeleteTree(m_path);
  CreateDirectoryW(m_path.c_str(), nullptr);
}

WorkFolder::~WorkFolder() { zyntest::DeleteTree(m_path); }

std::wstring ReadUtf8File(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromUtf8(bytes);
}

// The lines of the client's output that start with `prefix`, without it.
std::vector<std::wstring> LinesOf(const std::wstring& text, const std::wstring& prefix) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return lines;
}

}  // namespace zyne2e

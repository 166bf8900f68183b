#include "ServiceFolder.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <PipeSecurity.h>
#include <RPScanner.h>
#include <RouterMessage.h>

#include <cstring>

#include "InstalledService.h"
#include "MonitorCheck.h"
#include "Utf8Text.h"
#include "ZynHandle.h"

namespace zyne2e {

namespace {

constexpr DWORD kStartMs = 30000;

// The scan channel works: a request to the service's host endpoint comes back in its name (the
// router serves its pipe and the host has registered). The request is one the host ignores from
// a program outside the suite.
bool HostAnswers() {
  ZynKernelHandle pipe(CreateFileW(L"\\\\.\\pipe\\RPScanner", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!pipe || !IsOwnedByPrivilegedAccount(pipe.Get()) || !SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr))
    return false;
  RouterMessageHeader request = {};
  request.word = RouterMakeWord(true, kCmdIsIdle, kRouterHeaderSize);
  request.sequence = 1;
  RouterSetName(request.name, kScannerHostName);
  DWORD done = 0;
  RouterMessageHeader reply = {};
  return WriteFile(pipe.Get(), &request, sizeof(request), &done, nullptr) &&
         ReadFile(pipe.Get(), &reply, sizeof(reply), &done, nullptr) && done >= kRouterHeaderSize &&
         std::strcmp(reply.name, kScannerHostName) == 0;
}

bool SafeModeRuns() {
  return ZynKernelHandle(OpenMutexW(SYNCHRONIZE, FALSE, CMonitorCheck::kSafeModeMutex)).IsValid();
}

}  // namespace

ServiceFolder::ServiceFolder() : m_staged(CopyProgramFolder()) {}

ServiceFolder::~ServiceFolder() {
  if (m_service) {
    if (WaitForSingleObject(m_service.Get(), 0) == WAIT_TIMEOUT) StopService();
    if (WaitForSingleObject(m_service.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(m_service.Get(), 1);
    WaitForSingleObject(m_service.Get(), 5000);
  }
  DeleteInstalledService();
}

bool ServiceFolder::StartService(ServiceMode mode) {
  if (!m_staged) return false;
  if (mode == ServiceMode::kSafeMode) {
    m_service.Reset(Start(L"Zynrp.exe", L"/safemode"));
    return m_service && WaitUntilUp(SafeModeRuns);
  }
  zyntest::RemoveZynrp();  // one left behind by an earlier run
  m_installed = true;
  if (Run(L"Zynrp.exe", L"/install", kStartMs) != 0 || !WaitUntilUp(zyntest::ZynrpRuns)) return false;
  m_service.Reset(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                              zyntest::ZynrpStatus().dwProcessId));
  return m_service.IsValid();
}

bool ServiceFolder::WaitUntilUp(bool (*running)()) {
  for (DWORD waited = 0; waited < kStartMs; waited += 100) {
    if (running() && HostAnswers()) return true;
    if (m_service && WaitForSingleObject(m_service.Get(), 0) != WAIT_TIMEOUT) return false;
    Sleep(100);
  }
  return false;
}

bool ServiceFolder::StopService() {
  if (!m_service) return true;
  CopyFromBin(L"quit_sender.exe", L"Zynvg.exe");
  Run(L"Zynvg.exe", L"0 " + std::to_wstring(ServicePid()), kStartMs + 5000);
  const bool stopped = WaitForSingleObject(m_service.Get(), 10000) == WAIT_OBJECT_0;
  DeleteInstalledService();
  return stopped;
}

void ServiceFolder::DeleteInstalledService() {
  if (!m_installed) return;
  zyntest::RemoveZynrp();
  m_installed = false;
}

DWORD ServiceFolder::RunAs(const std::wstring& client, const std::wstring& role, const std::wstring& arguments,
                           DWORD timeoutMs) const {
  if (!CopyFromBin(client, role)) return ~0u;
  return Run(role, arguments, timeoutMs);
}

DWORD ServiceFolder::RunScanClient(const std::wstring& mode, const std::wstring& argument, std::wstring& output,
                                   DWORD timeoutMs) const {
  const std::wstring out = *this / (L"scan_client_" + mode + L".out");
  const DWORD code = RunAs(L"e2e_scan_client.exe", L"Zynvg.exe", L"\"" + out + L"\" " + mode + L" \"" + argument + L"\"",
                           timeoutMs);
  output = ReadUtf8File(out);
  return code;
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

/*
 * Decides whether the process at the other end of a pipe is an expected program, by comparing its
 * image path with paths in this module's folder. AcceptsPipePeer gets the process ID from the
 * pipe, then hands it to Accepts, or to AcceptsServiceEnd when the object came from Service().
 * Process and service lookups go through IPeerSystem, kept as a plain pointer, so that object must
 * outlive its users.
 */
#include "PeerProcess.h"

#include "PipeSecurity.h"
#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using PipeProcessId = BOOL(WINAPI*)(HANDLE, PULONG);

const WCHAR kServiceName[] = L"Zynrp";
const WCHAR kServiceProgram[] = L"Zynrp.exe";

// Looked up at run time: systems before NT 6 have none of these.
template <typename F>
F Kernel32Proc(const char* name) {
  return ZynGetProc<F>(GetModuleHandleW(L"kernel32.dll"), name);
}

// Both sides of a comparison pass through here, so "C:\PROGRA~1\..." can equal "C:\Program
// Files\...". The call returns 0 on failure and the needed size when the buffer is too small;
// either way the path stays as given.
CString LongPath(const CString& path) {
  WCHAR longPath[MAX_PATH] = {};
  const DWORD length = GetLongPathNameW(path, longPath, MAX_PATH);
  return length > 0 && length < MAX_PATH ? CString(longPath) : path;
}

class CRunningSystemPeers : public IPeerSystem {
 public:
  CString ProcessImage(DWORD processId) override {
    const auto query = Kernel32Proc<QueryImageName>("QueryFullProcessImageNameW");
    if (query == nullptr)
      return CString();
    // This limited right is enough for the image name and is granted for many processes that
    // refuse full query access.
    const ZynKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    WCHAR path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (!process || !query(process.Get(), 0, path, &length))
      return CString();
    // The call has replaced the capacity in length by the number of characters, without the NUL.
    return CString(path, static_cast<int>(length));
  }

  DWORD ServiceProcessId(LPCWSTR name) override {
    const ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ZynServiceHandle service(manager ? OpenServiceW(manager.Get(), name, SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    if (!service || !QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                          sizeof(status), &needed))
      return 0;
    const bool running = status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING;
    // 0 stands for a service that is not running as well as for one that could not be queried.
    return running ? status.dwProcessId : 0;
  }
};

}  // namespace

IPeerSystem& IPeerSystem::Default() {
  static CRunningSystemPeers system;
  return system;
}

CSuitePeers::CSuitePeers(std::initializer_list<LPCWSTR> programs, IPeerSystem& system) : m_system(&system) {
  const CString folder = GetModuleFolder();
  for (LPCWSTR program : programs)
    m_paths.push_back(LongPath(folder + program));
}

CSuitePeers CSuitePeers::Service(IPeerSystem& system) {
  CSuitePeers peers({kServiceProgram}, system);
  // Sends AcceptsPipePeer to the service rules, which can accept a process whose image cannot be
  // read.
  peers.m_service = true;
  return peers;
}

bool CSuitePeers::IsAcceptedImage(const CString& image) const {
  const CString path = LongPath(image);
  for (const CString& accepted : m_paths) {
    if (path.CompareNoCase(accepted) == 0)
      return true;
  }
  return false;
}

bool CSuitePeers::Accepts(DWORD processId) const {
  if (Kernel32Proc<QueryImageName>("QueryFullProcessImageNameW") == nullptr)
    return true;
  const CString image = m_system->ProcessImage(processId);
  // An unreadable image is refused here, unlike for the service.
  return !image.IsEmpty() && IsAcceptedImage(image);
}

bool CSuitePeers::AcceptsServiceEnd(HANDLE pipe, bool serverEnd, DWORD processId) const {
  const CString image = m_system->ProcessImage(processId);
  if (serverEnd)  // the service opened our pipe: its image, or the service manager's word
    return image.IsEmpty() ? processId != 0 && processId == m_system->ServiceProcessId(kServiceName)
                           : IsAcceptedImage(image);
  // We opened the service's pipe: a privileged account created it, and its process, where it
  // can be opened, runs the service program.
  return IsOwnedByPrivilegedAccount(pipe) && (image.IsEmpty() || IsAcceptedImage(image));
}

bool CSuitePeers::AcceptsPipePeer(HANDLE pipe, bool serverEnd) const {
  // The server end asks for its client, and a client end asks for its server.
  const auto peerId = Kernel32Proc<PipeProcessId>(serverEnd ? "GetNamedPipeClientProcessId"
                                                            : "GetNamedPipeServerProcessId");
  if (peerId == nullptr)
    return true;
  ULONG processId = 0;
  if (!peerId(pipe, &processId))
    return false;
  return m_service ? AcceptsServiceEnd(pipe, serverEnd, processId) : Accepts(processId);
}

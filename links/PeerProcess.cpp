#include "PeerProcess.h"

#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using PipeProcessId = BOOL(WINAPI*)(HANDLE, PULONG);

// Looked up at run time: systems before NT 6 have none of these.
template <typename F>
F Kernel32Proc(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

CString LongPath(const CString& path) {
  WCHAR longPath[MAX_PATH] = {};
  const DWORD length = GetLongPathNameW(path, longPath, MAX_PATH);
  return length > 0 && length < MAX_PATH ? CString(longPath) : path;
}

}  // namespace

CString GetProcessImagePath(DWORD processId) {
  const auto query = Kernel32Proc<QueryImageName>("QueryFullProcessImageNameW");
  if (query == nullptr)
    return CString();
  const ZynKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  WCHAR path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (!process.IsValid() || !query(process.Get(), 0, path, &length))
    return CString();
  return CString(path, static_cast<int>(length));
}

CSuitePeers::CSuitePeers(std::initializer_list<LPCWSTR> programs) {
  const CString folder = GetModuleFolder();
  for (LPCWSTR program : programs)
    m_paths.push_back(LongPath(folder + program));
}

bool CSuitePeers::Accepts(DWORD processId) const {
  if (Kernel32Proc<QueryImageName>("QueryFullProcessImageNameW") == nullptr)
    return true;
  const CString image = GetProcessImagePath(processId);
  if (image.IsEmpty())
    return false;
  const CString path = LongPath(image);
  for (const CString& accepted : m_paths) {
    if (path.CompareNoCase(accepted) == 0)
      return true;
  }
  return false;
}

bool CSuitePeers::AcceptsPipePeer(HANDLE pipe, bool serverEnd) const {
  const auto peerId = Kernel32Proc<PipeProcessId>(serverEnd ? "GetNamedPipeClientProcessId"
                                                            : "GetNamedPipeServerProcessId");
  if (peerId == nullptr)
    return true;
  ULONG processId = 0;
  return peerId(pipe, &processId) && Accepts(processId);
}

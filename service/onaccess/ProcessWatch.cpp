/*
 * Walks a snapshot of the running processes and sorts each one not yet trusted by its image path.
 * The main program and the signed removal tool are put on a list together with an open handle, and
 * their ids are given to the driver to bypass; the viewer and the messengers are only noted. The
 * same walk works out the do-not-disturb state, which is reported when it differs from the last
 * one sent. Ended processes are withdrawn before the snapshot is taken. The list is guarded by
 * m_trustedLock, while the driver is called with no lock held.
 */
#include "ProcessWatch.h"

#include <ZBMakerSignature.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

namespace {

constexpr wchar_t kRemovalTool[] = L"\\Rootsweep.exe";
constexpr const wchar_t* kMessengers[] = {L"\\QQ.exe", L"\\TM.exe"};

class CSnapshot {
 public:
  CSnapshot() : m_handle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
  bool IsValid() const { return m_handle.IsValid(); }
  bool First(PROCESSENTRY32W& entry) {
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    return Process32FirstW(m_handle.Get(), &entry) != FALSE;
  }
  bool Next(PROCESSENTRY32W& entry) { return Process32NextW(m_handle.Get(), &entry) != FALSE; }

 private:
  ZynKernelHandle m_handle;
};

// A timeout of 0 only asks: a process handle is signalled once its process has exited. The wait
// needs the SYNCHRONIZE right requested in CheckNewProcess.
bool HasEnded(const ZynKernelHandle& process) { return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }

}  // namespace

CProcessWatch::MakerSignatureTest CProcessWatch::DefaultSignatureTest() {
  return [](const wchar_t* path) {
    DWORD byAuthenticode = 0;
    return IsFileSignedByMaker(path, &byAuthenticode);
  };
}

CProcessWatch::CProcessWatch(OnAccessEnvironment& env, const CString& mainExe, const CString& viewerExe,
                             const CPreDefList& preDefList, MakerSignatureTest signedByMaker)
    : m_env(env),
      m_strMainExe(mainExe),
      m_strViewerExe(viewerExe),
      m_PreDefList(preDefList),
      m_signedByMaker(std::move(signedByMaker)) {}

void CProcessWatch::MonitorProcesses(bool protectionStarted) {
  if (!protectionStarted) return;
  try {
    WithdrawEndedProcesses();
    CSnapshot snapshot;
    if (!snapshot.IsValid()) return;
    LONG doNotDisturb = 0;
    PROCESSENTRY32W entry;
    for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
      if (IsTrustedPid(entry.th32ProcessID)) continue;
      CString path;
      std::unique_ptr<ZynKernelHandle> process(new ZynKernelHandle);
      if (CheckNewProcess(entry.th32ProcessID, path, *process)) Trust(entry.th32ProcessID, std::move(process));
      // One match settles the state for this pass; the remaining processes still go through
      // CheckNewProcess above.
      if (doNotDisturb) continue;
      // The path stays empty when the process could not be opened or its path not read; then only
      // the snapshot's bare file name is left to compare.
      doNotDisturb = path.IsEmpty() ? m_PreDefList.ContainsName(entry.szExeFile)
                                    : MatchPreDefProcess(entry.th32ProcessID, entry.th32ParentProcessID, path);
    }
    // The new state is stored after the report, so if sending throws, the old value stays and the
    // next pass tries again.
    if (doNotDisturb != m_bDoNotDisturb) {
      m_env.sender.ReportDoNotDisturb(doNotDisturb);
      InterlockedExchange(&m_bDoNotDisturb, doNotDisturb);
    }
  } catch (...) {
    // the pass ends; the next one comes a second later
  }
}

BOOL CProcessWatch::CheckNewProcess(DWORD processId, CString& path, ZynKernelHandle& process) {
  path.Empty();
  process.Reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, processId));
  if (!process.IsValid()) return FALSE;
  WCHAR buffer[MAX_PATH] = {};
  if (GetModuleFileNameExW(process.Get(), nullptr, buffer, MAX_PATH) == 0) return FALSE;
  path = buffer;
  // The viewer's id is noted but FALSE is returned, so the driver goes on reporting its file
  // accesses.
  if (path.CompareNoCase(m_strViewerExe) == 0) {
    InterlockedExchange(&m_dwViewerPid, static_cast<LONG>(processId));
    return FALSE;
  }
  if (path.CompareNoCase(m_strMainExe) == 0) return TRUE;
  const wchar_t* name = wcsrchr(buffer, L'\\');
  if (name == nullptr) return FALSE;
  // The file name alone is not enough here: a program of this name in any folder gets this far,
  // and the signature test decides.
  if (_wcsicmp(name, kRemovalTool) == 0) return m_signedByMaker(buffer);
  for (const wchar_t* messenger : kMessengers) {
    // Tracked by kind only; the method still ends with FALSE, so messengers are not bypassed.
    if (_wcsicmp(name, messenger) == 0) m_PidKinds.Set(processId, kPidKindMessenger);
  }
  return FALSE;
}

void CProcessWatch::Trust(DWORD processId, std::unique_ptr<ZynKernelHandle> process) {
  {
    // The open handle is stored before the driver learns the id: Windows does not reuse an id
    // while a handle to its process is open, so the bypass cannot pass to another process.
    CExclusiveSpinLock exclusive(m_trustedLock);
    m_TrustedPids.push_back(TrustedProcess{processId, std::move(process)});
  }
  m_env.driver.RegisterBypassPid(processId);
}

void CProcessWatch::WithdrawEndedProcesses() {
  std::vector<DWORD> ended;
  {
    CSharedSpinLock shared(m_trustedLock);
    for (const TrustedProcess& trusted : m_TrustedPids) {
      if (HasEnded(*trusted.process)) ended.push_back(trusted.processId);
    }
  }
  if (ended.empty()) return;
  // The driver forgets the ids while their processes are still held, so no new process can
  // take one of them in between.
  for (DWORD processId : ended) m_env.driver.WithdrawBypassPid(processId);
  CExclusiveSpinLock exclusive(m_trustedLock);
  // Erasing an entry closes its handle, and from then on the system may give the id to a new
  // process.
  m_TrustedPids.erase(std::remove_if(m_TrustedPids.begin(), m_TrustedPids.end(),
                                     [&](const TrustedProcess& trusted) {
                                       return std::find(ended.begin(), ended.end(), trusted.processId) != ended.end();
                                     }),
                      m_TrustedPids.end());
}

bool CProcessWatch::IsTrustedPid(DWORD processId) {
  CSharedSpinLock shared(m_trustedLock);
  for (const TrustedProcess& trusted : m_TrustedPids) {
    if (trusted.processId == processId) return true;
  }
  return false;
}

// Matches a process by its own path or, failing that, by its parent's remembered path, which is
// tested against the list again. A child matched through its parent is not remembered itself, so
// its own children do not inherit the match.
BOOL CProcessWatch::MatchPreDefProcess(DWORD processId, DWORD parentId, const CString& path) {
  if (m_PreDefList.MatchProcess(path)) {
    m_PreDefPids.emplace(processId, path);
    return TRUE;
  }
  if (parentId == 0) return FALSE;
  auto parent = m_PreDefPids.find(parentId);
  return parent != m_PreDefPids.end() && m_PreDefList.MatchProcess(parent->second);
}

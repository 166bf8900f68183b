// The service's once-a-second look at the running processes: the quarantine viewer, the trusted
// processes whose file accesses the driver no longer reports (the main program, the maker-signed
// removal tool), the instant messengers, and the do-not-disturb state from the predefined lists.
#pragma once

#include "ZynHandle.h"
#include <afx.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "OnAccessHost.h"
#include "PidKindMap.h"
#include "PreDefList.h"
#include "RWSpinLock.h"

class CProcessWatch {
 public:
  typedef std::function<BOOL(const wchar_t* path)> MakerSignatureTest;

  CProcessWatch(OnAccessEnvironment& env, const CString& mainExe, const CString& viewerExe,
                const CPreDefList& preDefList, MakerSignatureTest signedByMaker = DefaultSignatureTest());
  CProcessWatch(const CProcessWatch&) = delete;
  CProcessWatch& operator=(const CProcessWatch&) = delete;

  // One pass; nothing before protection was started.
  void MonitorProcesses(bool protectionStarted);
  // 1 when the process is to be trusted (`process` then holds it open); fills the path.
  BOOL CheckNewProcess(DWORD processId, CString& path, ZynKernelHandle& process);
  bool IsTrustedPid(DWORD processId);
  BOOL MatchPreDefProcess(DWORD processId, DWORD parentId, const CString& path);

  DWORD ViewerPid() const { return static_cast<DWORD>(m_dwViewerPid); }
  LONG DoNotDisturb() const { return m_bDoNotDisturb; }
  CPidKindMap& PidKinds() { return m_PidKinds; }

  static MakerSignatureTest DefaultSignatureTest();

 private:
  struct TrustedProcess {
    DWORD processId;
    std::unique_ptr<ZynKernelHandle> process;  // held so that the id cannot be reused unseen
  };

  void WithdrawEndedProcesses();
  void Trust(DWORD processId, std::unique_ptr<ZynKernelHandle> process);

  OnAccessEnvironment& m_env;
  const CString m_strMainExe;
  const CString m_strViewerExe;
  const CPreDefList& m_PreDefList;
  MakerSignatureTest m_signedByMaker;
  RWSpinLock m_trustedLock;
  std::vector<TrustedProcess> m_TrustedPids;
  volatile LONG m_dwViewerPid = 0;
  volatile LONG m_bDoNotDisturb = 0;
  std::map<DWORD, CString> m_PreDefPids;
  CPidKindMap m_PidKinds;
};

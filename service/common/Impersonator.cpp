/*
 * Looks up the token functions of Advapi32.dll at run time and uses them to put the calling thread
 * under another process's user. The impersonation belongs to the thread and outlasts the call, so
 * the same thread must call Revert; the destructor does not.
 */
#include "Impersonator.h"

CImpersonator::CImpersonator() : m_advapi(LoadLibraryW(L"Advapi32.dll")) {
  if (!m_advapi) return;
  m_pOpenProcessToken = ZynGetProc<OpenProcessTokenFn>(m_advapi.Get(), "OpenProcessToken");
  m_pImpersonateLoggedOnUser = ZynGetProc<ImpersonateLoggedOnUserFn>(m_advapi.Get(), "ImpersonateLoggedOnUser");
  m_pRevertToSelf = ZynGetProc<RevertToSelfFn>(m_advapi.Get(), "RevertToSelf");
}

CImpersonator::~CImpersonator() {
  m_pOpenProcessToken = nullptr;
  m_pImpersonateLoggedOnUser = nullptr;
  m_pRevertToSelf = nullptr;
}

BOOL CImpersonator::ImpersonateProcessUser(DWORD processId) {
  if (m_pOpenProcessToken == nullptr || m_pImpersonateLoggedOnUser == nullptr || processId == 0) return FALSE;
  ZynKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, processId));
  if (!process.IsValid()) return FALSE;
  HANDLE token = nullptr;
  // ImpersonateLoggedOnUser needs both query and duplicate rights on a primary token.
  if (!m_pOpenProcessToken(process.Get(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return FALSE;
  ZynKernelHandle ownedToken(token);
  return m_pImpersonateLoggedOnUser(ownedToken.Get()) ? TRUE : FALSE;
}

BOOL CImpersonator::Revert() { return m_pRevertToSelf != nullptr && m_pRevertToSelf() ? TRUE : FALSE; }

// Lets the calling thread act with the rights of the user of another process.
#pragma once

#include "ZynHandle.h"
#include <windows.h>

class CImpersonator {
 public:
  // Loads "Advapi32.dll" by name and looks up the three entry points.
  CImpersonator();
  virtual ~CImpersonator();
  CImpersonator(const CImpersonator&) = delete;
  CImpersonator& operator=(const CImpersonator&) = delete;

  // 1 when the calling thread now acts as the user of the process, else 0.
  BOOL ImpersonateProcessUser(DWORD processId);
  // Back to the thread's own rights; 0 when the entry point is missing.
  BOOL Revert();

 private:
  using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using ImpersonateLoggedOnUserFn = BOOL(WINAPI*)(HANDLE);
  using RevertToSelfFn = BOOL(WINAPI*)();

  ZynModule m_advapi;
  OpenProcessTokenFn m_pOpenProcessToken = nullptr;
  ImpersonateLoggedOnUserFn m_pImpersonateLoggedOnUser = nullptr;
  RevertToSelfFn m_pRevertToSelf = nullptr;
};

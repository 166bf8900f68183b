// Binding of the forced-delete library antirk.dll, the fallback for infected files that the
// ordinary delete cannot remove. It is not used in safe mode nor on Windows 7 and later.
#pragma once

#include "ZynHandle.h"
#include <afx.h>
#include <windows.h>

class CAntiRkDll {
 public:
  // Decides from the running system whether the binding is disabled.
  explicit CAntiRkDll(const CString& libraryPath);
  // The same with the decision given.
  CAntiRkDll(const CString& libraryPath, BOOL disabled);
  virtual ~CAntiRkDll();
  CAntiRkDll(const CAntiRkDll&) = delete;
  CAntiRkDll& operator=(const CAntiRkDll&) = delete;

  // Loads the library's driver once; 0 when its entry point is missing.
  BOOL LoadDriver();
  // Unloads the driver when it is loaded; 0 when its entry point is missing.
  BOOL UnloadDriver();
  // Deletes the file, handing it to the library when the ordinary delete fails; reports nothing
  // (callers look for the file).
  void KillFile(const CString& path);

  BOOL IsDisabled() const { return m_disabled; }
  BOOL IsDriverLoaded() const { return m_driverLoaded; }

  // 1 on Windows 7 (6.1) and later, or when the system was started in safe mode.
  static BOOL IsDisabledOn(DWORD majorVersion, DWORD minorVersion, int cleanBootMetric);
  static BOOL IsDisabledOnThisSystem();

 private:
  using LoadDriverFn = int (*)(int, int);
  using UnloadDriverFn = int (*)();
  using KillFileFn = int (*)(const char*, int, int);

  LoadDriverFn m_pLoadDriver = nullptr;
  UnloadDriverFn m_pUnloadDriver = nullptr;
  KillFileFn m_pKillFile = nullptr;
  BOOL m_driverLoaded = FALSE;
  CString m_libraryPath;
  ZynModule m_module;
  BOOL m_disabled;
};

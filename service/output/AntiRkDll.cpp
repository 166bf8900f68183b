/*
 * Deletes a file by the ordinary call first and turns to the library's driver when that fails. The
 * constructor settles whether the library may be used and looks up its three entry points; a
 * missing library or entry point leaves null pointers, which the later calls test. The driver is
 * loaded as late as the first file that needs it, stays loaded for the following ones and is
 * unloaded by the destructor.
 */
#include "AntiRkDll.h"

#include "Md5Key.h"

namespace {

// A path the library may take: a local drive letter and ":" in front.
bool IsLocalDrivePath(const CString& path) {
  // The length test must come first, as it guards path[1]. A network path such as \\server\share
  // fails here because its second character is a backslash.
  if (path.GetLength() < 2 || path[1] != L':') return false;
  const wchar_t drive = static_cast<wchar_t>(towupper(path[0]));
  if (drive < L'A' || drive > L'Z') return false;
  const wchar_t root[] = {drive, L':', L'\\', L'\0'};
  return GetDriveTypeW(root) != DRIVE_REMOTE;
}

}  // namespace

CAntiRkDll::CAntiRkDll(const CString& libraryPath) : CAntiRkDll(libraryPath, IsDisabledOnThisSystem()) {}

CAntiRkDll::CAntiRkDll(const CString& libraryPath, BOOL disabled)
    : m_libraryPath(libraryPath), m_disabled(disabled) {
  if (m_disabled) return;
  m_module.Reset(LoadLibraryW(m_libraryPath));
  if (!m_module) return;
  m_pLoadDriver = ZynGetProc<LoadDriverFn>(m_module.Get(), "LoadFileKillDriver");
  m_pUnloadDriver = ZynGetProc<UnloadDriverFn>(m_module.Get(), "UnLoadMyDriver");
  m_pKillFile = ZynGetProc<KillFileFn>(m_module.Get(), "KillFile");
}

CAntiRkDll::~CAntiRkDll() {
  if (m_disabled) return;
  // The unload function lies inside the library, so the driver has to go before the module is
  // released.
  UnloadDriver();
  m_module.Reset();
}

BOOL CAntiRkDll::IsDisabledOn(DWORD majorVersion, DWORD minorVersion, int cleanBootMetric) {
  // The minor number counts just for major version 6: 6.0 stays enabled, 6.1 is disabled, and 10.0
  // is disabled by its major number.
  const bool windows7OrLater = majorVersion > 6 || (majorVersion == 6 && minorVersion >= 1);
  return windows7OrLater || cleanBootMetric > 0 ? TRUE : FALSE;
}

BOOL CAntiRkDll::IsDisabledOnThisSystem() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, a program without a matching manifest is told 6.2. That is still past
  // 6.1, so the decision comes out the same.
  GetVersionExW(&version);
#pragma GCC diagnostic pop
  return IsDisabledOn(version.dwMajorVersion, version.dwMinorVersion, GetSystemMetrics(SM_CLEANBOOT));
}

BOOL CAntiRkDll::LoadDriver() {
  if (m_driverLoaded) return TRUE;
  if (m_pLoadDriver == nullptr) return FALSE;
  m_pLoadDriver(1, 0);
  m_driverLoaded = TRUE;
  return TRUE;
}

BOOL CAntiRkDll::UnloadDriver() {
  if (!m_driverLoaded) return TRUE;
  if (m_pUnloadDriver == nullptr) return FALSE;
  m_pUnloadDriver();
  m_driverLoaded = FALSE;
  return TRUE;
}

void CAntiRkDll::KillFile(const CString& path) {
  if (DeleteFileW(path)) return;
  if (m_disabled || !IsLocalDrivePath(path)) return;
  // The library takes an ANSI path: one the code page cannot carry whole (a character it has
  // not, a length beyond MAX_PATH) would name another file, and is not handed over.
  const std::string ansi = ToAnsiString(path);
  if (ansi.size() >= MAX_PATH || CString(ansi.c_str()).Compare(path) != 0) return;
  if (!LoadDriver() || m_pKillFile == nullptr) return;
  m_pKillFile(ansi.c_str(), 0, 0);
  Sleep(200);
}

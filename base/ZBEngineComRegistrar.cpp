/*
 * Registers or unregisters two COM DLLs in the running program's folder by calling each DLL's own
 * registration export. EngineComRegistrar finds the folder, compares each class's registered path
 * with the expected one and calls CallDllRegistration where something has to change. When
 * registering, it then renames the service if its display name does not start with the brand;
 * unregistering leaves the service alone.
 */
#include "ZBEngineComRegistrar.h"

#include <shlwapi.h>

#include <cwchar>

#include "ZynHandle.h"

namespace {

struct EngineServer {
  const wchar_t* classKey;
  const wchar_t* file;
};

const EngineServer kServers[] = {
    {L"CLSID\\{0128F9B2-8DAB-4E2D-A999-66DD9C4C83B2}\\InProcServer32", L"bdfltlib.dll"},
    {L"CLSID\\{65416821-217D-44BD-9C61-F53398FB1B46}\\InProcServer32", L"scan.dll"},
};

const wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\scan";
const wchar_t kServiceName[] = L"scan";
const wchar_t kServiceDisplayName[] = L"Zyn 杀毒全盘扫描辅助服务";
const wchar_t kBrand[] = L"Zyn";

// Calls OleUninitialize only after a successful OleInitialize, S_FALSE included.
// CallDllRegistration declares it before the module, so it is destroyed after it.
class ScopedOle {
 public:
  ScopedOle() : m_ok(SUCCEEDED(OleInitialize(nullptr))) {}
  ~ScopedOle() {
    if (m_ok) OleUninitialize();
  }
  bool Ok() const { return m_ok; }

 private:
  bool m_ok;
};

// A string value of at most MAX_PATH characters; false when absent or not a string.
bool ReadString(HKEY root, const wchar_t* key, const wchar_t* value, wchar_t (&out)[MAX_PATH + 1]) {
  DWORD type = 0;
  // One character less than the array holds, so the terminator's index is at most MAX_PATH.
  DWORD size = MAX_PATH * sizeof(wchar_t);
  if (SHGetValueW(root, key, value, &type, out, &size) != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  out[size / sizeof(wchar_t)] = L'\0';
  return true;
}

// The running executable's folder, without a trailing backslash.
bool ProgramFolder(wchar_t (&out)[MAX_PATH + 1]) {
  const DWORD n = GetModuleFileNameW(nullptr, out, MAX_PATH);
  // A full buffer means the path was cut off.
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t* slash = wcsrchr(out, L'\\');
  if (!slash) return false;
  *slash = L'\0';
  return true;
}

DWORD RenameEngineService() {
  ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return GetLastError();
  ZynServiceHandle service(OpenServiceW(manager.Get(), kServiceName, SERVICE_CHANGE_CONFIG));
  if (!service) return GetLastError();
  // Also sets the start type to demand; SERVICE_NO_CHANGE and the nulls keep the other settings.
  if (!ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, kServiceDisplayName))
    return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

bool CallDllRegistration(const wchar_t* path, BOOL registerServer) {
  try {
    ScopedOle ole;
    if (!ole.Ok()) return false;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // With this flag the DLL's own dependencies are searched for in its folder, which needs a full
    // path.
    ZynModule dll(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (reinterpret_cast<UINT_PTR>(dll.Get()) <= 32) return false;
    using Entry = HRESULT(STDAPICALLTYPE*)();
    const Entry entry = ZynGetProc<Entry>(dll.Get(), registerServer ? "DllRegisterServer" : "DllUnregisterServer");
    return entry && SUCCEEDED(entry());
  } catch (...) {
    return false;
  }
}

DWORD EngineComRegistrar(BOOL registerServers) {
  wchar_t folder[MAX_PATH + 1];
  if (!ProgramFolder(folder)) return GetLastError();
  DWORD status = ERROR_SUCCESS;
  for (const EngineServer& server : kServers) {
    wchar_t registered[MAX_PATH + 1];
    wchar_t expected[MAX_PATH + 1];
    const bool known = ReadString(HKEY_CLASSES_ROOT, server.classKey, nullptr, registered);
    if (swprintf(expected, MAX_PATH, L"%ls\\%ls", folder, server.file) < 0) continue;
    // A class registered from elsewhere is left alone both ways: with the program in C:\App, a
    // registered D:\Other\scan.dll is neither replaced nor unregistered.
    if (registerServers && !known)
      status = CallDllRegistration(expected, TRUE) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    else if (!registerServers && known && _wcsicmp(registered, expected) == 0)
      status = CallDllRegistration(expected, FALSE) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
  }
  wchar_t displayName[MAX_PATH + 1];
  if (registerServers && ReadString(HKEY_LOCAL_MACHINE, kServiceKey, L"DisplayName", displayName) &&
      wcsncmp(displayName, kBrand, 3) != 0)
    status = RenameEngineService();
  return status;
}

/*
 * Writes and removes the registry key through which COM finds an in-process server; both functions
 * derive the key from the class id in the same way.
 */
#include "InprocServerRegistration.h"

#include <shlwapi.h>

#include <string>

namespace {

std::wstring ClassKey(const wchar_t* clsid) { return std::wstring(L"CLSID\\") + clsid; }

}  // namespace

HRESULT RegisterInprocServer(HMODULE module, const wchar_t* clsid) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means that the path was cut off, so it is not registered.
  if (n == 0 || n >= MAX_PATH) return HRESULT_FROM_WIN32(GetLastError());
  const std::wstring key = ClassKey(clsid) + L"\\InprocServer32";
  HKEY server;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &server, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  // n leaves out the terminating null, which REG_SZ data includes: 20 characters make 42 bytes.
  rc = RegSetValueExW(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (n + 1) * sizeof(wchar_t));
  RegCloseKey(server);
  return HRESULT_FROM_WIN32(rc);
}

HRESULT UnregisterInprocServer(const wchar_t* clsid) {
  const LONG rc = SHDeleteKeyW(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
}

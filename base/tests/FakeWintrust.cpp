// A stand-in WINTRUST.DLL for the trust tests: its answers come from the environment, so a test
// can produce what Wine's WinTrust never does (chain errors, expiry, catalogue hits).
//   ZYN_FAKE_WVT_RESULT  WinVerifyTrust's result, hexadecimal (default TRUST_E_NOSIGNATURE)
//   ZYN_FAKE_CATALOG     when set, every hash is listed in the catalogue file of this name
//   ZYN_FAKE_HASH_SIZE   the size of a file's catalogue hash (default 20)
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

#include <cwchar>
#include <cstdlib>

namespace {

DWORD Number(const wchar_t* name, DWORD fallback) {
  wchar_t text[32];
  const DWORD n = GetEnvironmentVariableW(name, text, 32);
  return n > 0 && n < 32 ? static_cast<DWORD>(wcstoul(text, nullptr, 16)) : fallback;
}

int g_context;
int g_catalog;

}  // namespace

extern "C" {

LONG WINAPI WinVerifyTrust(HWND, GUID*, LPVOID) {
  return static_cast<LONG>(Number(L"ZYN_FAKE_WVT_RESULT", 0x800B0100));
}

BOOL WINAPI CryptCATAdminCalcHashFromFileHandle(HANDLE, DWORD* size, BYTE* hash, DWORD) {
  const DWORD needed = Number(L"ZYN_FAKE_HASH_SIZE", 0x14);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = needed;
  for (DWORD i = 0; i < needed; ++i) hash[i] = static_cast<BYTE>(i);
  return TRUE;
}

BOOL WINAPI CryptCATAdminAcquireContext(HCATADMIN* admin, const GUID*, DWORD) {
  *admin = &g_context;
  return TRUE;
}

BOOL WINAPI CryptCATAdminReleaseContext(HCATADMIN, DWORD) { return TRUE; }

HCATINFO WINAPI CryptCATAdminEnumCatalogFromHash(HCATADMIN, BYTE*, DWORD, DWORD, HCATINFO*) {
  return GetEnvironmentVariableW(L"ZYN_FAKE_CATALOG", nullptr, 0) ? &g_catalog : nullptr;
}

BOOL WINAPI CryptCATAdminReleaseCatalogContext(HCATADMIN, HCATINFO, DWORD) { return TRUE; }

BOOL WINAPI CryptCATCatalogInfoFromContext(HCATINFO, CATALOG_INFO* info, DWORD) {
  return GetEnvironmentVariableW(L"ZYN_FAKE_CATALOG", info->wszCatalogFile, MAX_PATH) > 0;
}

}  // extern "C"

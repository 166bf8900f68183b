// A stand-in WINTRUST.DLL for the trust tests: its answers come from the environment, so a test
// can produce what Wine's WinTrust never does (chain errors, expiry, catalogue hits).
//   ZYN_FAKE_WVT_RESULT  WinVerifyTrust's result, hexadecimal (default TRUST_E_NOSIGNATURE)
//   ZYN_FAKE_CATALOG     when set, every hash of a whole file is listed in the catalogue file of
//                        this name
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

constexpr BYTE kWholeFile = 1;
int g_context;
int g_catalog;

}  // namespace

extern "C" {

LONG WINAPI WinVerifyTrust(HWND, GUID*, LPVOID) {
  return static_cast<LONG>(Number(L"ZYN_FAKE_WVT_RESULT", 0x800B0100));
}

// Like Wine's, the hash covers the file from its pointer on and leaves the pointer at the end; its
// first byte says whether that was the whole file.
BOOL WINAPI CryptCATAdminCalcHashFromFileHandle(HANDLE file, DWORD* size, BYTE* hash, DWORD) {
  const DWORD needed = Number(L"ZYN_FAKE_HASH_SIZE", 0x14);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = needed;
  LARGE_INTEGER at = {}, zero = {};
  const bool whole = SetFilePointerEx(file, zero, &at, FILE_CURRENT) && at.QuadPart == 0;
  SetFilePointerEx(file, zero, nullptr, FILE_END);
  for (DWORD i = 0; i < needed; ++i) hash[i] = static_cast<BYTE>(i);
  hash[0] = whole ? kWholeFile : 0;
  return TRUE;
}

BOOL WINAPI CryptCATAdminAcquireContext(HCATADMIN* admin, const GUID*, DWORD) {
  *admin = &g_context;
  return TRUE;
}

BOOL WINAPI CryptCATAdminReleaseContext(HCATADMIN, DWORD) { return TRUE; }

HCATINFO WINAPI CryptCATAdminEnumCatalogFromHash(HCATADMIN, BYTE* hash, DWORD size, DWORD, HCATINFO*) {
  const bool listed = size > 0 && hash[0] == kWholeFile && GetEnvironmentVariableW(L"ZYN_FAKE_CATALOG", nullptr, 0);
  return listed ? &g_catalog : nullptr;
}

BOOL WINAPI CryptCATAdminReleaseCatalogContext(HCATADMIN, HCATINFO, DWORD) { return TRUE; }

BOOL WINAPI CryptCATCatalogInfoFromContext(HCATINFO, CATALOG_INFO* info, DWORD) {
  return GetEnvironmentVariableW(L"ZYN_FAKE_CATALOG", info->wszCatalogFile, MAX_PATH) > 0;
}

}  // extern "C"

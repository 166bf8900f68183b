// Zynverify.dll, the maker's machine-id library: the id is the MD5, as 32 hex digits, of facts
// that belong to this machine alone (its installation GUID, the system volume's serial number
// and the computer name).
#include <windows.h>
#include <wincrypt.h>

#include <cwchar>
#include <string>

namespace {

const DWORD kDigestSize = 16;
const DWORD kIdChars = 2 * kDigestSize;

std::wstring MachineGuid() {
  WCHAR guid[64] = {};
  DWORD size = sizeof guid - sizeof(WCHAR);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return std::wstring();
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"MachineGuid", nullptr, &type,
                                     reinterpret_cast<BYTE*>(guid), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? std::wstring(guid, wcsnlen(guid, size / sizeof(WCHAR))) : std::wstring();
}

DWORD SystemVolumeSerial() {
  WCHAR windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length < 3 || length >= MAX_PATH)
    return 0;
  windows[3] = 0;  // "C:\"
  DWORD serial = 0;
  return GetVolumeInformationW(windows, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ? serial
                                                                                          : 0;
}

std::wstring ComputerName() {
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &length) ? std::wstring(name, length) : std::wstring();
}

std::wstring MachineFacts() {
  WCHAR serial[16] = {};
  swprintf(serial, 16, L"%08lX", SystemVolumeSerial());
  return MachineGuid() + L"|" + serial + L"|" + ComputerName();
}

bool Md5(const void* data, DWORD size, BYTE digest[kDigestSize]) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    return false;
  HCRYPTHASH hash = 0;
  DWORD digestSize = kDigestSize;
  const bool done = CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                    CryptHashData(hash, static_cast<const BYTE*>(data), size, 0) &&
                    CryptGetHashParam(hash, HP_HASHVAL, digest, &digestSize, 0) &&
                    digestSize == kDigestSize;
  if (hash)
    CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  return done;
}

}  // namespace

// Writes the machine id (32 upper-case hex digits and a NUL) into `buffer` of `chars`
// characters; FALSE when the buffer is too small or the machine cannot be told.
extern "C" BOOL WINAPI GetCIDW(DWORD reserved, LPWSTR buffer, DWORD chars) {
  if (buffer == nullptr || chars <= kIdChars)
    return FALSE;
  const std::wstring facts = MachineFacts();
  BYTE digest[kDigestSize] = {};
  if (!Md5(facts.data(), static_cast<DWORD>(facts.size() * sizeof(WCHAR)), digest))
    return FALSE;
  for (DWORD i = 0; i < kDigestSize; ++i)
    swprintf(buffer + 2 * i, 3, L"%02X", digest[i]);
  return TRUE;
}

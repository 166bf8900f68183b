// The trust check of the information call: the system's catalogues first, else the file's
// embedded Authenticode signature, through WinTrust and Crypt32 loaded by name on first use.
#include "ZBPEInfo.h"

#include <softpub.h>

#include "ZBFileOpen.h"
#include "ZynHandle.h"

namespace {

// Decides whether a file is vouched for by a system catalogue or by its own signature, and records
// the answer as bits in trust->status. VerifyTrust obtains a handle, loads the functions, then
// asks CheckCatalog and, when no catalogue lists the hash, CheckAuthenticode. The function table,
// library handles and catalogue context are members set up once and shared with the signer
// reading. UnloadTrustApi tears them down together, both after a failed load and on request, so a
// half-loaded state does not remain.
constexpr DWORD kHashBufferSize = 64;
// As LONG these codes are negative, but their order is kept, so a signed range test works.
// 0x800B0101, the expired code, lies just below the range and 0x80096010 well outside it, which is
// why both are tested separately.
constexpr LONG kTrustFailFirst = static_cast<LONG>(0x800B0102);  // CERT_E_CRITICAL ..
constexpr LONG kTrustFailLast = static_cast<LONG>(0x800B0114);   // .. CERT_E_INVALID_NAME
constexpr LONG kBadDigest = static_cast<LONG>(0x80096010);       // TRUST_E_BAD_DIGEST
constexpr LONG kExpired = static_cast<LONG>(0x800B0101);         // CERT_E_EXPIRED

template <class F>
bool Take(HMODULE module, const char* name, F& slot) {
  slot = ZynGetProc<F>(module, name);
  return slot != nullptr;
}

}  // namespace

BOOL ZBPEInfo::LoadTrustApi() {
  return ZBCallBoundary([&] { LoadTrustApiOrThrow(); });
}

void ZBPEInfo::LoadTrustApiOrThrow() {
  // Both must be set to skip loading. A failure further down clears both through UnloadTrustApi,
  // so the next call starts again from the beginning.
  if (m_wintrust && m_catalogAdmin) return;
  try {
    m_wintrust = LoadLibraryW(L"WINTRUST.DLL");
    if (!m_wintrust) ZB_THROW_SYS(L"装载WinTrust.dll失败");
    if (!Take(m_wintrust, "WinVerifyTrust", m_api.winVerifyTrust) ||
        !Take(m_wintrust, "CryptCATAdminCalcHashFromFileHandle", m_api.calcHash) ||
        !Take(m_wintrust, "CryptCATAdminAcquireContext", m_api.acquireContext) ||
        !Take(m_wintrust, "CryptCATAdminReleaseContext", m_api.releaseContext) ||
        !Take(m_wintrust, "CryptCATAdminEnumCatalogFromHash", m_api.enumCatalog) ||
        !Take(m_wintrust, "CryptCATAdminReleaseCatalogContext", m_api.releaseCatalog) ||
        !Take(m_wintrust, "CryptCATCatalogInfoFromContext", m_api.catalogInfo))
      ZB_THROW_SYS(L"装载WinVerifyTrust()失败");
    if (!m_api.acquireContext(&m_catalogAdmin, nullptr, 0)) ZB_THROW_SYS(L"获取签名校验资源失败");
    if (!CryptAcquireContextW(&m_hashProvider, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
      m_hashProvider = 0;  // only a saving: the calls acquire their own
    m_crypt32 = LoadLibraryW(L"Crypt32.dll");
    if (!m_crypt32) ZB_THROW_SYS(L"装载Crypt32.dll失败");
    if (!Take(m_crypt32, "CryptQueryObject", m_api.queryObject) ||
        !Take(m_crypt32, "CertCloseStore", m_api.closeStore) || !Take(m_crypt32, "CryptMsgClose", m_api.msgClose) ||
        !Take(m_crypt32, "CryptMsgGetParam", m_api.msgGetParam) ||
        !Take(m_crypt32, "CryptDecodeObject", m_api.decodeObject) ||
        !Take(m_crypt32, "CertFindCertificateInStore", m_api.findCertificate) ||
        !Take(m_crypt32, "CertFreeCertificateContext", m_api.freeCertificate) ||
        !Take(m_crypt32, "CertGetNameStringW", m_api.getNameString))
      ZB_THROW_SYS(L"装载Crypt32.lib函数失败");
  } catch (THREADERRORTYPE) {
    // Unloading makes system calls that may change the last error, so the code is saved first and
    // put back before the rethrow.
    m_loadError = GetLastError();
    UnloadTrustApi();
    SetLastError(m_loadError);
    throw;
  }
}

void ZBPEInfo::UnloadTrustApi() {
  if (m_wintrust) {
    // The context is released through a function inside WINTRUST.DLL, so this comes before
    // FreeLibrary and before m_api is cleared. A non-null context also implies that the function
    // pointer was found.
    if (m_catalogAdmin) m_api.releaseContext(m_catalogAdmin, 0);
    FreeLibrary(m_wintrust);
  }
  if (m_crypt32) FreeLibrary(m_crypt32);
  if (m_hashProvider) CryptReleaseContext(m_hashProvider, 0);
  // Cleared handles make a second call harmless and let the next load start afresh.
  m_hashProvider = 0;
  m_catalogAdmin = nullptr;
  m_wintrust = nullptr;
  m_crypt32 = nullptr;
  m_api = {};
}

BOOL ZBPEInfo::VerifyTrust(const wchar_t* path, HANDLE file, ZBTrustInfo* trust) {
  return ZBCallBoundary([&] {
    // Drops the catalogue name of the previous check first, so that it cannot be taken for this
    // file's if a later step throws or no catalogue matches.
    m_catalogFile.Free();
    LoadTrustApiOrThrow();
    ZynKernelHandle own;
    // A given path takes precedence over the `file` argument. Without a path the caller's handle
    // is used as it is, with no disk-file test here.
    if (path) {
      own.Reset(ZBOpenForRead(path));
      if (!own.IsValid()) ZB_THROW_SYS(L"打开文件 %ls 失败", path);
      if (GetFileType(own.Get()) != FILE_TYPE_DISK) ZB_THROW_APP(ZBAPP_BAD_DATA, L"指定文件不是一个磁盘文件");
      file = own.Get();
    }
    CheckCatalogOrAuthenticode(file, trust);
    trust->state = ZBSTATE_DONE;
  });
}

void ZBPEInfo::CheckCatalogOrAuthenticode(HANDLE file, ZBTrustInfo* trust) {
  if (!CheckCatalog(file, trust)) CheckAuthenticode(file, trust);
}

// The hash of the whole file: some implementations hash from the file pointer on, which the
// reads before this check leave anywhere.
bool ZBPEInfo::CalcCatalogHash(HANDLE file, DWORD* size, BYTE* hash) {
  // For a move to offset 0 the error value cannot be a valid position, so no further GetLastError
  // test is needed.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return m_api.calcHash(file, size, hash, 0) != FALSE;
}

// True when a catalogue lists the file's hash (status bits 2 and 3 then set).
bool ZBPEInfo::CheckCatalog(HANDLE file, ZBTrustInfo* trust) {
  BYTE small[kHashBufferSize];
  ZBHeapPtr<BYTE> large;
  BYTE* hash = small;
  DWORD size = kHashBufferSize;
  if (!CalcCatalogHash(file, &size, hash)) {
    // A hashing failure other than a short buffer counts as "not in a catalogue", which sends the
    // caller on to the embedded signature instead of ending the check.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    // `size` now holds the length asked for and is rounded up to a multiple of 4: 70 becomes 72,
    // 72 stays 72.
    size = (size + 3) & ~3u;
    large.reset(static_cast<BYTE*>(ZBAlloc(size)));
    if (!large || !CalcCatalogHash(file, &size, large.get())) ZB_THROW_SYS(L"计算签名失败");
    hash = large.get();
  }
  HCATINFO catalog = m_api.enumCatalog(m_catalogAdmin, hash, size, 0, nullptr);
  if (!catalog) return false;
  // Returns the catalogue context on every way out, including the throw when copying the name
  // fails.
  struct Release {
    const TrustApi& api;
    HCATADMIN admin;
    HCATINFO catalog;
    ~Release() { api.releaseCatalog(admin, catalog, 0); }
  } release{m_api, m_catalogAdmin, catalog};
  trust->status |= ZBTRUST_CATALOG;
  CATALOG_INFO info = {};
  info.cbStruct = sizeof info;
  // The name is an extra: if this query fails, the file still counts as listed and m_catalogFile
  // stays empty.
  if (m_api.catalogInfo(catalog, &info, 0)) {
    info.wszCatalogFile[MAX_PATH - 1] = L'\0';
    wchar_t* name = ZBStrDup(info.wszCatalogFile);
    if (!name) ZB_THROW_SYS(L"复制签名文件名失败");
    m_catalogFile.Attach(name);
  }
  return true;
}

void ZBPEInfo::CheckAuthenticode(HANDLE file, ZBTrustInfo* trust) {
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.hFile = file;
  WINTRUST_DATA data = {};
  // The zeroed dwStateAction means WTD_STATEACTION_IGNORE, so WinVerifyTrust keeps no state that a
  // second call would have to close.
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = m_api.winVerifyTrust(nullptr, &action, &data);
  // Success adds its bit. A failure in the range, such as 0x800B0109, sets ZBTRUST_SIGNED and
  // clears ZBTRUST_VALID_TIME; expiry does the reverse. Other results, such as 0x800B0100 for no
  // signature, leave the status as it was.
  if (result == 0)
    trust->status |= ZBTRUST_AUTHENTICODE;
  else if ((result >= kTrustFailFirst && result <= kTrustFailLast) || result == kBadDigest)
    trust->status = (trust->status | ZBTRUST_SIGNED) & ~ZBTRUST_VALID_TIME;
  else if (result == kExpired)
    trust->status = (trust->status | ZBTRUST_VALID_TIME) & ~ZBTRUST_SIGNED;
}

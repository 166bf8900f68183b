// The file information call of the ZB library: one call opens a file once and fills the items
// of a ZBPEINFO record that the request mask asks for (basic PE facts, image digest, file MD5,
// packer, self-extractor, version strings, import and export texts, trust and signer details,
// the maker signature resource).
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

#include "ZBPEPublic.h"
#include "ZBString.h"

class ZBPEInfo {
 public:
  ZBPEInfo() = default;
  ~ZBPEInfo();
  ZBPEInfo(const ZBPEInfo&) = delete;
  ZBPEInfo& operator=(const ZBPEInfo&) = delete;

  // 1 or 0; the reason of a 0 is in the thread's error record.
  BOOL GetInfo(const wchar_t* path, ZBPEINFO* info, DWORD request);

  // --- trust and signer details ---

  // Loads WinTrust and Crypt32 once; true when loaded.
  BOOL LoadTrustApi();
  void UnloadTrustApi();
  // The catalogue check, else the Authenticode check, of `path` (opened here) or, for a null
  // path, of `file`. 1 when the check ran, whatever it found.
  BOOL VerifyTrust(const wchar_t* path, HANDLE file, ZBTrustInfo* trust);
  // Signer details of the PKCS #7 signature in `path`; `fromCatalog` marks a catalogue file
  // found by VerifyTrust, whose details are cached process-wide.
  BOOL GetSignerInfo(BOOL fromCatalog, const wchar_t* path, ZBSignerInfo* signer);
  // The catalogue in which the last trust check found the file; null when none.
  const wchar_t* CatalogFile() const { return m_catalogFile.c_str(); }

 private:
  // Entry points taken from the two modules.
  struct TrustApi {
    decltype(&::WinVerifyTrust) winVerifyTrust;
    decltype(&::CryptCATAdminCalcHashFromFileHandle) calcHash;
    decltype(&::CryptCATAdminAcquireContext) acquireContext;
    decltype(&::CryptCATAdminReleaseContext) releaseContext;
    decltype(&::CryptCATAdminEnumCatalogFromHash) enumCatalog;
    decltype(&::CryptCATAdminReleaseCatalogContext) releaseCatalog;
    decltype(&::CryptCATCatalogInfoFromContext) catalogInfo;
    decltype(&::CryptQueryObject) queryObject;
    decltype(&::CertCloseStore) closeStore;
    decltype(&::CryptMsgClose) msgClose;
    decltype(&::CryptMsgGetParam) msgGetParam;
    decltype(&::CryptDecodeObject) decodeObject;
    decltype(&::CertFindCertificateInStore) findCertificate;
    decltype(&::CertFreeCertificateContext) freeCertificate;
    decltype(&::CertGetNameStringW) getNameString;
  };
  class SignerReader;

  void Collect(HANDLE file, const wchar_t* path, ZBPEINFO* info, DWORD request);
  void RunParserSteps(ZBPEParser& parser, HANDLE file, const wchar_t* path, ZBPEINFO* info, DWORD request);
  void RunParserItems(ZBPEParser& parser, const wchar_t* path, ZBPEINFO* info, DWORD request);
  void DetectPacker(ZBPEParser& parser, ZBPackerInfo* packer);
  void IsSelfExtractor(ZBPEParser& parser, const ZBBasicInfo& basic, ZBSelfExtractorInfo* result);
  void BuildImportText(ZBPEParser& parser, ZBTextResult* text);
  void BuildExportText(ZBPEParser& parser, ZBTextResult* text);
  void CheckMakerResource(ZBPEParser& parser, const wchar_t* path, ZBPEINFO* info, DWORD request);

  void LoadTrustApiOrThrow();
  void CheckCatalogOrAuthenticode(HANDLE file, ZBTrustInfo* trust);
  bool CheckCatalog(HANDLE file, ZBTrustInfo* trust);
  bool CalcCatalogHash(HANDLE file, DWORD* size, BYTE* hash);
  void CheckAuthenticode(HANDLE file, ZBTrustInfo* trust);

  ZBString m_catalogFile;
  HCATADMIN m_catalogAdmin = nullptr;
  // Held while the interface is loaded: the catalogue calls may acquire a provider of this kind
  // for every file, and loading its module again each time costs more than the lookup itself.
  HCRYPTPROV m_hashProvider = 0;
  DWORD m_loadError = 0;  // the last error of the last failed load
  HMODULE m_wintrust = nullptr;
  HMODULE m_crypt32 = nullptr;
  TrustApi m_api = {};
  wchar_t m_packerText[32] = {};
};

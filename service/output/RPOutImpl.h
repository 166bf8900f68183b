// The service's scan output: the user white list, the white-list library, the arfp list, the
// quarantine store, the forced-delete library, the white cache and the real-time protection log
// behind the scan-output interface. Every operation answers no, 0 or no object when the component
// it needs is missing.
#pragma once

#include <RPOutInterface.h>
#include <TrustList.h>
#include <WListOutput.h>
#include <afx.h>
#include <afxmt.h>

#include <memory>

#include "AntiRkDll.h"
#include "Md5ListFile.h"
#include "ServiceSectionMgr.h"
#include "WhiteCache.h"

class CRPOutImpl : public I_RPOutInterface {
 public:
  CRPOutImpl();
  ~CRPOutImpl() override;
  CRPOutImpl(const CRPOutImpl&) = delete;
  CRPOutImpl& operator=(const CRPOutImpl&) = delete;

  BOOL Init() override;
  BOOL IsPathInUserWhiteList(LPCWSTR path) override;
  BOOL ReloadUserWList() override;
  AVCacheCell* CreateAVCache() override;
  void CloseAVCache(AVCacheCell* cell) override;
  WListQueryRecord* QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file, DWORD* verdict,
                                    DWORD* cloud, DWORD* size) override;
  BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud, DWORD* size) override;
  void FreeBuffer(WListQueryRecord* record) override;
  BOOL QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count, DWORD* verdicts) override;
  void RestartAVCache(AVCacheCell* cell) override;
  DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override;
  DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override;
  BOOL IsInWhiteCache(LPCWSTR path, HANDLE file) override;
  BOOL AddToWhiteCache(LPCWSTR path, HANDLE file) override;
  BOOL AddLog(int kind, LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override;
  CString* AddQuarantine(LPCWSTR path, LPCWSTR secondPath, DWORD number, LPCWSTR source, LPCWSTR threat,
                         DWORD* failureCode) override;
  BOOL DeleteQuarantineItem(CString* item) override;
  void FreeString(CString* item) override;
  BOOL KillFile(LPCWSTR path) override;
  BOOL IsInArfpList(const CString& object, const CString& threat) override;
  CString* AddQuarantineFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat,
                             DWORD* failureCode) override;

  // The failure code of AddQuarantine for a result of the quarantine adapter.
  static DWORD QuarantineFailureCode(int adapterResult);

 private:
  CCriticalSection m_lock;  // guards m_userWhiteList
  CTrustList m_userWhiteList;
  volatile LONG m_nUserEntries = 0;  // its entry count, read without the lock
  CWListOutput m_wlist{L"ZynRP"};
  std::unique_ptr<CMd5ListFile> m_pArfpList;
  std::unique_ptr<CServiceSectionMgr> m_pSectionMgr;
  std::unique_ptr<CAntiRkDll> m_pAntiRk;
  std::unique_ptr<CWhiteCache> m_pWhiteCache;
};

// The main program's scan output: it serves the white-list library (cache and cloud query) and
// answers every other question with a fixed value.
#pragma once

#include <memory>

#include "RPOutInterface.h"
#include "WListDll.h"

class CVGOutImpl : public I_RPOutInterface {
 public:
  CVGOutImpl() = default;
  ~CVGOutImpl() override;

  BOOL Init() override;
  BOOL IsPathInUserWhiteList(LPCWSTR) override { return FALSE; }
  BOOL ReloadUserWList() override { return FALSE; }
  AVCacheCell* CreateAVCache() override;
  void CloseAVCache(AVCacheCell* cell) override;
  WListQueryRecord* QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file, DWORD* verdict,
                                    DWORD* cloud, DWORD* size) override;
  BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud,
                      DWORD* size) override;
  void FreeBuffer(WListQueryRecord* record) override { delete record; }
  BOOL QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count,
                     DWORD* verdicts) override;
  void RestartAVCache(AVCacheCell* cell) override;
  DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override;
  DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override;
  BOOL IsInWhiteCache(LPCWSTR, HANDLE) override { return FALSE; }
  BOOL AddToWhiteCache(LPCWSTR, HANDLE) override { return FALSE; }
  BOOL AddLog(int, LPCWSTR, LPCWSTR, LPCWSTR) override { return FALSE; }
  CString* AddQuarantine(LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD*) override {
    return nullptr;
  }
  BOOL DeleteQuarantineItem(CString*) override { return FALSE; }
  void FreeString(CString*) override {}
  BOOL KillFile(LPCWSTR) override { return FALSE; }
  BOOL IsInArfpList(const CString&, const CString&) override { return TRUE; }

 private:
  // A new cache handle with the main program's creation values; 0 when there is none.
  DWORD NewCacheHandle();

  std::unique_ptr<CWListDll> m_pWListDll;
};

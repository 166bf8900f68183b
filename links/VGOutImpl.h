// The main program's scan output: it serves the white-list library (cache and cloud query) and
// answers every other question with a fixed value.
#pragma once

#include "RPOutInterface.h"
#include "WListOutput.h"

// Adapts the scan's output interface to CWListOutput, to which the cache, query and white-key
// calls are passed unchanged. Init has to run first, since until the library binding exists those
// calls return null or 0. A scan then creates a cache cell, queries files through it, may send the
// returned records to the cloud, and frees records and cell again. User white list, log,
// quarantine and file killing are not served here: their calls do nothing and report failure or
// absence.
class CVGOutImpl : public I_RPOutInterface {
 public:
  BOOL Init() override;
  BOOL IsPathInUserWhiteList(LPCWSTR) override { return FALSE; }
  BOOL ReloadUserWList() override { return FALSE; }
  AVCacheCell* CreateAVCache() override { return m_wlist.CreateAVCache(); }
  void CloseAVCache(AVCacheCell* cell) override { m_wlist.CloseAVCache(cell); }
  WListQueryRecord* QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file, DWORD* verdict,
                                    DWORD* cloud, DWORD* size) override {
    return m_wlist.QueryLocalWList(cell, path, file, verdict, cloud, size);
  }
  BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud,
                      DWORD* size) override {
    return CWListOutput::GetQueryResult(record, verdict, cloud, size);
  }
  // Pairs with the new in CWListOutput::QueryLocalWList, so records from there must be freed here
  // and nowhere else.
  void FreeBuffer(WListQueryRecord* record) override { delete record; }
  BOOL QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count,
                     DWORD* verdicts) override {
    return m_wlist.QueryNetWList(cell, records, count, verdicts);
  }
  void RestartAVCache(AVCacheCell* cell) override { m_wlist.RestartAVCache(cell); }
  DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override {
    return m_wlist.InsertWhite(cell, keys, count);
  }
  DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override {
    return m_wlist.DeleteWhite(cell, keys, count);
  }
  BOOL IsInWhiteCache(LPCWSTR, HANDLE) override { return FALSE; }
  BOOL AddToWhiteCache(LPCWSTR, HANDLE) override { return FALSE; }
  BOOL AddLog(int, LPCWSTR, LPCWSTR, LPCWSTR) override { return FALSE; }
  CString* AddQuarantine(LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD*) override {
    return nullptr;
  }
  BOOL DeleteQuarantineItem(CString*) override { return FALSE; }
  void FreeString(CString*) override {}
  BOOL KillFile(LPCWSTR) override { return FALSE; }
  // Unlike the other fixed BOOL answers in this class, this one is TRUE.
  BOOL IsInArfpList(const CString&, const CString&) override { return TRUE; }
  CString* AddQuarantineFile(HANDLE, LPCWSTR, LPCWSTR, LPCWSTR, DWORD*) override { return nullptr; }

 private:
  CWListOutput m_wlist{L"ZynVG"};  // unloads the library when the output goes
};

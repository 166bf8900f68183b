// The scan-output interface: what a scanner hands to its host program and asks of it (trusted
// list, white-list cache and cloud, white cache, log, quarantine, forced delete, the arfp list).
// The service implements it with CRPOutImpl, the main program with CVGOutImpl.
#pragma once

#include <afx.h>

#include "WListApi.h"

// A heap cell holding one wlist.dll cache handle; made by CreateAVCache, freed by CloseAVCache.
struct AVCacheCell {
  DWORD hCache;
};

// The log kinds of AddLog; only on-access detections are logged.
enum { LOGTYPE_ONACCESS = 1 };

class I_RPOutInterface {
 public:
  virtual ~I_RPOutInterface() {}
  virtual BOOL Init() = 0;
  virtual BOOL IsPathInUserWhiteList(LPCWSTR path) = 0;
  virtual BOOL ReloadUserWList() = 0;
  virtual AVCacheCell* CreateAVCache() = 0;
  virtual void CloseAVCache(AVCacheCell* cell) = 0;
  // A new query record (freed with FreeBuffer), or null; the outputs given receive the verdict,
  // the cloud flag and the record's size.
  virtual WListQueryRecord* QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file,
                                            DWORD* verdict, DWORD* cloud, DWORD* size) = 0;
  virtual BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud,
                              DWORD* size) = 0;
  virtual void FreeBuffer(WListQueryRecord* record) = 0;
  virtual BOOL QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count,
                             DWORD* verdicts) = 0;
  virtual void RestartAVCache(AVCacheCell* cell) = 0;
  // keys: count MD5 digests of kWListKeyBytes each.
  virtual DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) = 0;
  virtual DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) = 0;
  virtual BOOL IsInWhiteCache(LPCWSTR path, HANDLE file) = 0;
  virtual BOOL AddToWhiteCache(LPCWSTR path, HANDLE file) = 0;
  virtual BOOL AddLog(int kind, LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) = 0;
  // The new item's name inside the store (freed with FreeString), or null with *failureCode set.
  virtual CString* AddQuarantine(LPCWSTR path, LPCWSTR secondPath, DWORD number, LPCWSTR source,
                                 LPCWSTR threat, DWORD* failureCode) = 0;
  virtual BOOL DeleteQuarantineItem(CString* item) = 0;
  virtual void FreeString(CString* item) = 0;
  virtual BOOL KillFile(LPCWSTR path) = 0;
  virtual BOOL IsInArfpList(const CString& object, const CString& threat) = 0;
  // AddQuarantine for a file the caller holds open for reading: the copy is what the handle
  // reads, and `path` (the scanned one) is its former place.
  virtual CString* AddQuarantineFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat,
                                     DWORD* failureCode) = 0;
};

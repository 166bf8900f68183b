// The white-list part of the scan outputs: the wlist.dll binding (none until Load) and the cache
// handles it makes for one caller. Every call answers no, 0 or no object without a binding.
#pragma once

#include <memory>

#include "RPOutInterface.h"
#include "WListDll.h"

class CWListOutput {
 public:
  // callerTag: the second tag of every cache this makes ("ZynVG" for the main program).
  explicit CWListOutput(LPCWSTR callerTag) : m_callerTag(callerTag) {}
  ~CWListOutput() { Unload(); }
  CWListOutput(const CWListOutput&) = delete;
  CWListOutput& operator=(const CWListOutput&) = delete;

  // Binds wlist.dll of the program folder once; the binding stays, loaded or not.
  void Load();
  // Frees the library and drops the binding.
  void Unload();

  AVCacheCell* CreateAVCache();
  void CloseAVCache(AVCacheCell* cell);
  WListQueryRecord* QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file, DWORD* verdict,
                                    DWORD* cloud, DWORD* size);
  static BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud,
                             DWORD* size);
  BOOL QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count, DWORD* verdicts);
  void RestartAVCache(AVCacheCell* cell);
  DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count);
  DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count);

 private:
  // A new cache handle with this caller's creation values; 0 when there is none.
  DWORD NewCacheHandle();

  LPCWSTR m_callerTag;
  std::unique_ptr<CWListDll> m_pWListDll;
};

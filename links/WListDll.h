// The binding of wlist.dll, the maker's white-list cache and cloud query, loaded by path. Every
// call answers 0 (and does nothing) when its entry point is missing or the handle given is 0.
#pragma once

#include <afx.h>

#include "ZynHandle.h"

#include "WListApi.h"

class CWListDll {
 public:
  explicit CWListDll(LPCWSTR path);
  CWListDll(const CWListDll&) = delete;
  CWListDll& operator=(const CWListDll&) = delete;

  // Clears the entry points and frees the library.
  void Unload();

  // Fills a creation block (texts cut to fit) and hands it to "AVCacheCreate"; the cache handle.
  DWORD CacheCreate(LPCWSTR productTag, LPCWSTR callerTag, LPCWSTR databasePath, LPCWSTR path2,
                    LPCWSTR path3, LPCWSTR path4, DWORD maxFileSize, DWORD lifetimeSeconds,
                    DWORD timeoutMs, DWORD cloudFlag);
  BOOL CacheClose(DWORD cache);
  BOOL CacheQuery(DWORD cache, WListQueryRecord* record);
  BOOL NetQuery(DWORD cache, WListQueryRecord** records, DWORD count);
  BOOL NetQueryCancel(DWORD cache);
  DWORD InsertWhite(DWORD cache, const BYTE* keys, DWORD count);
  DWORD DeleteWhite(DWORD cache, const BYTE* keys, DWORD count);
  // Non-zero when the false-alarm judge takes the file for clean.
  BOOL JudgeWhite(LPCWSTR path);

 private:
  // Runs the judge on the path; false when the library raised an exception.
  bool Judge(LPCWSTR path, BOOL& clean);

  ZynModule m_module;
  PFN_AVCacheCreate m_pfnCacheCreate = nullptr;
  PFN_AVCacheClose m_pfnCacheClose = nullptr;
  PFN_AVCacheQuery m_pfnCacheQuery = nullptr;
  PFN_AVNetQuery m_pfnNetQuery = nullptr;
  PFN_AVInsertWhite m_pfnInsertWhite = nullptr;
  PFN_AVDeleteWhite m_pfnDeleteWhite = nullptr;
  PFN_AVNetQueryCancel m_pfnNetQueryCancel = nullptr;
  PFN_MisKillCreate m_pfnMisKillCreate = nullptr;
  PFN_MisKillJudgeWhite m_pfnMisKillJudgeWhite = nullptr;
  PFN_MisKillClose m_pfnMisKillClose = nullptr;
};

// Program folder + "wlist.dll" and + "wlistdb.db".
CString GetWListDllPath();
CString GetWListDbPath();

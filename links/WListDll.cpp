/*
 * Binds the exports of the white-list library and puts checks around them, so that callers need
 * not know which entry points were found. A cache handle from CacheCreate is passed to the query,
 * insert and delete calls and ends with CacheClose. CacheQuery also consults the false-alarm
 * judge, which can settle a file without the cloud. The cloud and judge calls run guarded, so an
 * exception in them becomes a failure result.
 */
#include "WListDll.h"

#include <ZynGuard.h>

#include "BoundedText.h"
#include "ProtectSettings.h"

CWListDll::CWListDll(LPCWSTR path) : m_module(LoadLibraryW(path)) {
  // The entry points then keep their null initialisers, and each method tests its own before use.
  if (!m_module)
    return;
  m_pfnCacheCreate = ZynGetProc<PFN_AVCacheCreate>(m_module.Get(), "AVCacheCreate");
  m_pfnCacheClose = ZynGetProc<PFN_AVCacheClose>(m_module.Get(), "AVCacheClose");
  m_pfnCacheQuery = ZynGetProc<PFN_AVCacheQuery>(m_module.Get(), "AVCacheQuery");
  m_pfnNetQuery = ZynGetProc<PFN_AVNetQuery>(m_module.Get(), "AVNetQuery");
  m_pfnInsertWhite = ZynGetProc<PFN_AVInsertWhite>(m_module.Get(), "AVInsertWhite");
  m_pfnDeleteWhite = ZynGetProc<PFN_AVDeleteWhite>(m_module.Get(), "AVDeleteWhite");
  m_pfnNetQueryCancel = ZynGetProc<PFN_AVNetQueryCancel>(m_module.Get(), "AVNetQueryCancel");
  m_pfnMisKillCreate = ZynGetProc<PFN_MisKillCreate>(m_module.Get(), "MisKillCreate");
  m_pfnMisKillJudgeWhite = ZynGetProc<PFN_MisKillJudgeWhite>(m_module.Get(), "MisKillJudgeWhite");
  m_pfnMisKillClose = ZynGetProc<PFN_MisKillClose>(m_module.Get(), "MisKillClose");
}

// The pointers are cleared along with the library because they point into its code; later calls
// then fail their null test instead of jumping into unmapped memory.
void CWListDll::Unload() {
  m_pfnCacheCreate = nullptr;
  m_pfnCacheClose = nullptr;
  m_pfnCacheQuery = nullptr;
  m_pfnNetQuery = nullptr;
  m_pfnInsertWhite = nullptr;
  m_pfnDeleteWhite = nullptr;
  m_pfnNetQueryCancel = nullptr;
  m_pfnMisKillCreate = nullptr;
  m_pfnMisKillJudgeWhite = nullptr;
  m_pfnMisKillClose = nullptr;
  m_module.Reset();
}

DWORD CWListDll::CacheCreate(LPCWSTR productTag, LPCWSTR callerTag, LPCWSTR databasePath,
                             LPCWSTR path2, LPCWSTR path3, LPCWSTR path4, DWORD maxFileSize,
                             DWORD lifetimeSeconds, DWORD timeoutMs, DWORD cloudFlag) {
  if (m_pfnCacheCreate == nullptr)
    return 0;
  // Zeroed first, so whatever is not filled below reaches the library as 0.
  WListCacheCreateBlock block = {};
  block.cbSize = sizeof(block);
  CopyBoundedText(block.szProductTag, productTag);
  CopyBoundedText(block.szCallerTag, callerTag);
  block.dwMaxFileSize = maxFileSize;
  block.dwLifetimeSeconds = lifetimeSeconds;
  CopyBoundedText(block.szDatabasePath, databasePath);
  CopyBoundedText(block.szPath2, path2);
  CopyBoundedText(block.szPath3, path3);
  CopyBoundedText(block.szPath4, path4);
  block.dwTimeoutMs = timeoutMs;
  block.dwCloudEnabled = cloudFlag;
  return m_pfnCacheCreate(&block);
}

BOOL CWListDll::CacheClose(DWORD cache) {
  return m_pfnCacheClose != nullptr && cache != 0 && m_pfnCacheClose(cache) ? TRUE : FALSE;
}

// Only what the cache knows counts: a file it does not know keeps "no verdict", whatever its name.
BOOL CWListDll::CacheQuery(DWORD cache, WListQueryRecord* record) {
  if (m_pfnCacheQuery == nullptr || cache == 0 || record == nullptr ||
      !m_pfnCacheQuery(cache, record))
    return FALSE;
  // dwCloud is left as the library set it, so the caller can still see that a cloud query is
  // wanted.
  if (record->dwFound == 0) {
    record->dwVerdict = 0;
    return TRUE;
  }
  // The judge is asked only about a known file the cache would send to the cloud. If it finds the
  // file clean, the query is dropped and the verdict becomes 1; otherwise the record stays as it
  // was.
  if (record->dwCloud != 0) {
    BOOL clean = FALSE;
    if (!Judge(record->szPath, clean))
      return FALSE;
    if (clean) {
      record->dwCloud = 0;
      record->dwVerdict = 1;
    }
  }
  return TRUE;
}

BOOL CWListDll::NetQuery(DWORD cache, WListQueryRecord** records, DWORD count) {
  if (m_pfnNetQuery == nullptr || cache == 0)
    return FALSE;
  // Two outcomes are kept apart: the guard tells whether the call ran through, answered what the
  // library returned.
  BOOL answered = FALSE;
  if (!ZynGuardedCall([&] { answered = m_pfnNetQuery(cache, records, count); })) {
    OutputDebugStringA("QueryNet error");
    return FALSE;
  }
  return answered ? TRUE : FALSE;
}

BOOL CWListDll::NetQueryCancel(DWORD cache) {
  if (m_pfnNetQueryCancel == nullptr || cache == 0)
    return FALSE;
  return ZynGuardedCall([&] { m_pfnNetQueryCancel(cache); }) ? TRUE : FALSE;
}

DWORD CWListDll::InsertWhite(DWORD cache, const BYTE* keys, DWORD count) {
  return m_pfnInsertWhite != nullptr && cache != 0 ? m_pfnInsertWhite(cache, keys, count) : 0;
}

DWORD CWListDll::DeleteWhite(DWORD cache, const BYTE* keys, DWORD count) {
  return m_pfnDeleteWhite != nullptr && cache != 0 ? m_pfnDeleteWhite(cache, keys, count) : 0;
}

BOOL CWListDll::JudgeWhite(LPCWSTR path) {
  BOOL clean = FALSE;
  // An exception in the judge and a file not found clean both give FALSE here; CacheQuery tells
  // them apart.
  return Judge(path, clean) && clean ? TRUE : FALSE;
}

bool CWListDll::Judge(LPCWSTR path, BOOL& clean) {
  clean = FALSE;
  // A library without the judge is no error: true with clean FALSE means "no opinion", so
  // CacheQuery still succeeds. The same holds when no judge can be created.
  if (m_pfnMisKillCreate == nullptr || m_pfnMisKillJudgeWhite == nullptr ||
      m_pfnMisKillClose == nullptr)
    return true;
  return ZynGuardedCall([&] {
    const DWORD judge = m_pfnMisKillCreate(1);
    if (judge == 0)
      return;
    // Each judgement creates and closes its own judge, so none is kept between calls.
    clean = m_pfnMisKillJudgeWhite(judge, path);
    m_pfnMisKillClose(judge);
  });
}

CString GetWListDllPath() { return GetModuleFolder() + L"wlist.dll"; }
CString GetWListDbPath() { return GetModuleFolder() + L"wlistdb.db"; }

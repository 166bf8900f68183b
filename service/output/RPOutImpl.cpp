/*
 * Puts the scan-output interface in front of several components and translates their results into
 * its BOOLs, codes and heap objects. The constructor builds the user white list and the arfp list;
 * Init adds the quarantine store, the forced-delete binding and the white cache, and until then
 * the calls that need these answer FALSE or null. White-list queries are passed straight on to
 * m_wlist. The user white list is the one member replaced while lookups may be running, so lookups
 * and the swap share m_lock. Strings returned by the quarantine calls belong to the caller, who
 * gives them back through FreeString.
 */
#include "RPOutImpl.h"

#include <ProtectSettings.h>
#include <RealtimeLog.h>

namespace {

CString ProgramFile(LPCWSTR name) { return GetModuleFolder() + name; }

// The lookups of IsPathInUserWhiteList, in order: the extension, every folder from the nearest
// up, the whole path.
bool ContainsPathOrParent(const CTrustList& list, const CString& path) {
  const int dot = path.ReverseFind(L'.');
  if (dot >= 0 && list.Contains(path.Mid(dot))) return true;
  int slash = path.ReverseFind(L'\\');
  if (slash >= 0) {
    CString folder = path.Left(slash + 1);
    if (list.Contains(folder)) return true;
    for (;;) {
      folder.TrimRight(L'\\');
      slash = folder.ReverseFind(L'\\');
      if (slash < 0) break;
      folder = folder.Left(slash + 1);
      if (list.Contains(folder)) return true;
    }
  }
  return list.Contains(path);
}

}  // namespace

// Members are built in the order the header declares them. The count is taken from
// m_userWhiteList, so the list must stay declared before m_nUserEntries.
CRPOutImpl::CRPOutImpl()
    : m_userWhiteList(TRUE),
      m_nUserEntries(static_cast<LONG>(m_userWhiteList.Entries().size())),
      m_pArfpList(new CMd5ListFile(ProgramFile(L"arfp.db"))) {}

CRPOutImpl::~CRPOutImpl() {
  m_wlist.Unload();
  m_pSectionMgr.reset();
  m_pAntiRk.reset();
  if (m_pWhiteCache) m_pWhiteCache->Close();
  m_pWhiteCache.reset();
  m_pArfpList.reset();
}

// May be called again: the null checks keep the components that exist, while the user list and the
// white-list library are loaded anew. TRUE does not say that the store or the cache opened, since
// those results are not looked at.
BOOL CRPOutImpl::Init() {
  ReloadUserWList();
  m_wlist.Load();
  if (!m_pSectionMgr) {
    m_pSectionMgr.reset(new CServiceSectionMgr);
    m_pSectionMgr->Open();
  }
  if (!m_pAntiRk) m_pAntiRk.reset(new CAntiRkDll(ProgramFile(L"antirk.dll")));
  if (!m_pWhiteCache) {
    m_pWhiteCache.reset(new CWhiteCache(ProgramFile(L"wcachedb.db"), GetWhiteCachePassPhrase()));
    m_pWhiteCache->Open();
  }
  return TRUE;
}

BOOL CRPOutImpl::IsPathInUserWhiteList(LPCWSTR path) {
  // Exchanging 0 for 0 changes nothing and serves as an atomic read. With an empty user list the
  // answer comes without a string copy or the lock.
  if (path == nullptr || path[0] == L'\0' || InterlockedCompareExchange(&m_nUserEntries, 0, 0) == 0)
    return FALSE;
  CString copy(path);
  copy.Replace(L'/', L'\\');
  // An object inside a container is judged by the container: C:\a.zip=>b.exe is looked up as
  // C:\a.zip.
  const int container = copy.Find(L"=>");
  if (container >= 0) copy = copy.Left(container);
  CSingleLock lock(&m_lock, TRUE);
  return ContainsPathOrParent(m_userWhiteList, copy) ? TRUE : FALSE;
}

// The fresh list is read before the lock is taken, so lookups wait for no more than the
// assignment. TRUE means that the entries differed and were replaced, FALSE that the list stayed
// as it was.
BOOL CRPOutImpl::ReloadUserWList() {
  CTrustList fresh(TRUE);
  if (fresh.Entries() == m_userWhiteList.Entries()) return FALSE;
  CSingleLock lock(&m_lock, TRUE);
  m_userWhiteList = fresh;
  // Set while the lock is still held, so that two reloads cannot leave the count of one beside the
  // list of the other.
  InterlockedExchange(&m_nUserEntries, static_cast<LONG>(fresh.Entries().size()));
  return TRUE;
}

AVCacheCell* CRPOutImpl::CreateAVCache() { return m_wlist.CreateAVCache(); }

void CRPOutImpl::CloseAVCache(AVCacheCell* cell) { m_wlist.CloseAVCache(cell); }

WListQueryRecord* CRPOutImpl::QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file, DWORD* verdict,
                                              DWORD* cloud, DWORD* size) {
  return m_wlist.QueryLocalWList(cell, path, file, verdict, cloud, size);
}

BOOL CRPOutImpl::GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud, DWORD* size) {
  return CWListOutput::GetQueryResult(record, verdict, cloud, size);
}

void CRPOutImpl::FreeBuffer(WListQueryRecord* record) { delete record; }

BOOL CRPOutImpl::QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count, DWORD* verdicts) {
  return m_wlist.QueryNetWList(cell, records, count, verdicts);
}

void CRPOutImpl::RestartAVCache(AVCacheCell* cell) { m_wlist.RestartAVCache(cell); }

DWORD CRPOutImpl::InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) {
  return m_wlist.InsertWhite(cell, keys, count);
}

DWORD CRPOutImpl::DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) {
  return m_wlist.DeleteWhite(cell, keys, count);
}

BOOL CRPOutImpl::IsInWhiteCache(LPCWSTR path, HANDLE file) {
  if (path == nullptr || !m_pWhiteCache) return FALSE;
  // Only the result 1 is a hit; whatever else Check returns counts as not cached, so the file is
  // not passed over on a doubtful answer.
  return m_pWhiteCache->Check(path, file) == 1 ? TRUE : FALSE;
}

BOOL CRPOutImpl::AddToWhiteCache(LPCWSTR path, HANDLE file) {
  if (path != nullptr && m_pWhiteCache) m_pWhiteCache->Add(path, file);
  return FALSE;
}

BOOL CRPOutImpl::AddLog(int kind, LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  // Kinds other than LOGTYPE_ONACCESS are turned down with FALSE and leave no record.
  if (path == nullptr || threat == nullptr || outcome == nullptr || kind != LOGTYPE_ONACCESS) return FALSE;
  RealtimeLogRecord record = {};
  GetLocalTime(&record.time);
  record.outcome = outcome;
  record.path = path;
  record.threat = threat;
  RealtimeLog::Append(RealtimeLog::TodayPath(), record);
  return TRUE;
}

// Code 0 stands for a file that is too large, not for success. A full disk (-202) becomes 1, while
// kStoreRefused (-100) and unlisted results fall to 2.
DWORD CRPOutImpl::QuarantineFailureCode(int adapterResult) {
  switch (adapterResult) {
    case CServiceSectionMgr::kTooLarge:
      return 0;
    case CServiceSectionMgr::kDiskFull:
      return 1;
    case CServiceSectionMgr::kStoreUnavailable:
      return 3;
    case CServiceSectionMgr::kFileMissing:
      return 4;
    default:
      return 2;
  }
}

// Success shows in the non-null string, never in the code. *failureCode is written only after the
// adapter has refused; on success, or before Init has made the adapter, it keeps the caller's
// value.
CString* CRPOutImpl::AddQuarantine(LPCWSTR path, LPCWSTR secondPath, DWORD number, LPCWSTR source,
                                   LPCWSTR threat, DWORD* failureCode) {
  if (!m_pSectionMgr) return nullptr;
  CString name;
  const int result = m_pSectionMgr->Add(path, secondPath, number, source, threat, name);
  if (result == CServiceSectionMgr::kAdded) return new CString(name);
  if (failureCode != nullptr) *failureCode = QuarantineFailureCode(result);
  return nullptr;
}

CString* CRPOutImpl::AddQuarantineFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat,
                                       DWORD* failureCode) {
  if (!m_pSectionMgr) return nullptr;
  CString name;
  const int result = m_pSectionMgr->AddFile(file, path, source, threat, name);
  if (result == CServiceSectionMgr::kAdded) return new CString(name);
  if (failureCode != nullptr) *failureCode = QuarantineFailureCode(result);
  return nullptr;
}

BOOL CRPOutImpl::DeleteQuarantineItem(CString* item) {
  if (item == nullptr || !m_pSectionMgr) return FALSE;
  return m_pSectionMgr->DeleteItem(*item);
}

// Counterpart of the new in AddQuarantine and AddQuarantineFile. Null is harmless, as delete
// ignores it.
void CRPOutImpl::FreeString(CString* item) { delete item; }

BOOL CRPOutImpl::KillFile(LPCWSTR path) {
  if (path == nullptr || !m_pAntiRk) return FALSE;
  // The binding reports no result, so the TRUE below means that the attempt was made. Whether the
  // file is gone has to be checked separately.
  m_pAntiRk->KillFile(CString(path));
  return TRUE;
}

BOOL CRPOutImpl::IsInArfpList(const CString& object, const CString& threat) {
  // Needs no null check, unlike the components made in Init: the constructor creates this list and
  // it lives until the destructor.
  return m_pArfpList->Contains(object, threat);
}

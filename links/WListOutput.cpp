/*
 * Serves white-list queries on top of CWListDll, handing out cache cells and query records that
 * the caller owns. Load must come before CreateAVCache, and a cell goes back through CloseAVCache.
 * A file is first looked up locally; the record that yields can then go to QueryNetWList, which
 * brings its verdict up to date. The cell wraps the library's handle, so a cache can be replaced
 * while callers keep the same pointer.
 */
#include "WListOutput.h"

#include "BoundedText.h"
#include "ZynHandle.h"

namespace {

// These are 104,857,600 bytes (100 MB), seven days (7 * 24 * 3600 seconds) and one minute.
constexpr DWORD kMaxFileSize = 0x6400000;
constexpr DWORD kLifetimeSeconds = 604800;
constexpr DWORD kTimeoutMs = 60000;

}  // namespace

void CWListOutput::Load() {
  // Loading twice keeps the first binding. The object is kept even when the library is missing,
  // and its calls then answer 0.
  if (!m_pWListDll)
    m_pWListDll.reset(new CWListDll(GetWListDllPath()));
}

void CWListOutput::Unload() {
  if (m_pWListDll)
    m_pWListDll->Unload();
  m_pWListDll.reset();
}

DWORD CWListOutput::NewCacheHandle() {
  return m_pWListDll->CacheCreate(L"ZynVG", m_callerTag, GetWListDbPath(), L"", L"", L"",
                                  kMaxFileSize, kLifetimeSeconds, kTimeoutMs, 1);
}

AVCacheCell* CWListOutput::CreateAVCache() {
  if (!m_pWListDll)
    return nullptr;
  const DWORD handle = NewCacheHandle();
  // A cell is made only for a real handle, so a caller sees a failed creation as null.
  return handle != 0 ? new AVCacheCell{handle} : nullptr;
}

void CWListOutput::CloseAVCache(AVCacheCell* cell) {
  if (cell == nullptr)
    return;
  // After Unload there is no library to close the cache with, but the cell itself is still freed.
  if (m_pWListDll)
    m_pWListDll->CacheClose(cell->hCache);
  delete cell;
}

WListQueryRecord* CWListOutput::QueryLocalWList(AVCacheCell* cell, LPCWSTR path, HANDLE file,
                                                DWORD* verdict, DWORD* cloud, DWORD* size) {
  if (cell == nullptr || path == nullptr || !m_pWListDll)
    return nullptr;
  ZynKernelHandle opened;
  if (file == nullptr || file == INVALID_HANDLE_VALUE) {
    // Sharing everything lets the open succeed while other programs have the file open for writing
    // or deleting.
    opened.Reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                             FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    if (!opened.IsValid())
      return nullptr;
    file = opened.Get();
  }
  WListQueryRecord* record = new WListQueryRecord();
  record->cbSize = sizeof(WListQueryRecord);
  CopyBoundedText(record->szPath, path);
  record->hFile = file;
  const BOOL answered = m_pWListDll->CacheQuery(cell->hCache, record);
  // A handle the caller passed in stays in the record instead, so it has to remain open as long as
  // the record is used for queries.
  if (opened.IsValid())
    record->hFile = nullptr;  // the handle this call opened is closed on return
  if (!answered) {
    delete record;
    return nullptr;
  }
  // The three outputs are optional; the record carries the same verdict and cloud flag.
  GetQueryResult(record, verdict, cloud, size);
  return record;
}

BOOL CWListOutput::GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloud,
                                  DWORD* size) {
  if (record == nullptr)
    return FALSE;
  if (verdict != nullptr)
    *verdict = record->dwVerdict;
  if (cloud != nullptr)
    *cloud = record->dwCloud;
  if (size != nullptr)
    *size = sizeof(WListQueryRecord);
  return TRUE;
}

BOOL CWListOutput::QueryNetWList(AVCacheCell* cell, WListQueryRecord** records, DWORD count,
                                 DWORD* verdicts) {
  if (cell == nullptr || records == nullptr || count == 0 || verdicts == nullptr ||
      !m_pWListDll || !m_pWListDll->NetQuery(cell->hCache, records, count))
    return FALSE;
  // The arrays must hold count elements and no null record. Clearing dwCloud marks the file as
  // already asked; on failure neither records nor verdicts are changed here.
  for (DWORD i = 0; i < count; ++i) {
    records[i]->dwCloud = 0;
    verdicts[i] = records[i]->dwVerdict;
  }
  return TRUE;
}

// When no new cache can be made the cell keeps 0, which every later call refuses.
void CWListOutput::RestartAVCache(AVCacheCell* cell) {
  if (!m_pWListDll || cell == nullptr)
    return;
  // Cancelling needs the old handle, so it comes before the close; only then is the handle
  // replaced in the cell.
  m_pWListDll->NetQueryCancel(cell->hCache);
  m_pWListDll->CacheClose(cell->hCache);
  cell->hCache = NewCacheHandle();
}

DWORD CWListOutput::InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) {
  if (cell == nullptr || keys == nullptr || count == 0 || !m_pWListDll)
    return 0;
  // The keys are passed on as one block of count * kWListKeyBytes bytes, so two keys take 32.
  return m_pWListDll->InsertWhite(cell->hCache, keys, count);
}

DWORD CWListOutput::DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) {
  if (cell == nullptr || keys == nullptr || count == 0 || !m_pWListDll)
    return 0;
  return m_pWListDll->DeleteWhite(cell->hCache, keys, count);
}

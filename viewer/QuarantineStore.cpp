/*
 * Owns the store handle and the one thread that lists the store. The constructor opens the store,
 * and StartEnumeration hands the thread a heap-allocated job. The thread appends items and
 * publishes their number through an atomic count, until the store ends or the destructor raises
 * the stop flag.
 */
#include "QuarantineStore.h"

#include <memory>
#include <new>

namespace {

const wchar_t kStoreFolderName[] = L"Zynrec";
constexpr UINT kDriveRootChars = 3;  // "C:\"

}  // namespace

QuarantineStore::QuarantineStore(IStowbinLib& library) : m_library(library) {
  const CString folder = StoreFolder();
  if (!folder.IsEmpty())
    m_hStore = m_library.OpenStore(folder);
}

QuarantineStore::~QuarantineStore() {
  m_bStop.exchange(true);
  // The thread still uses m_hStore, so it must have ended before the store is closed.
  if (m_hThread)
    WaitForSingleObject(m_hThread.Get(), INFINITE);
  m_hThread.Reset();
  if (m_hStore != 0)
    m_library.CloseStore(m_hStore);
}

CString QuarantineStore::StoreFolder() {
  WCHAR windows[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length < kDriveRootChars || length >= MAX_PATH)
    return CString();
  // For example, "C:\Windows" gives "C:\Zynrec".
  return CString(windows, kDriveRootChars) + kStoreFolderName;
}

void QuarantineStore::StartEnumeration(QuarantineItems& items) {
  if (m_hThread)
    return;
  std::unique_ptr<EnumerationJob> job(new (std::nothrow) EnumerationJob{this, &items});
  if (!job)
    return;
  // The job stays owned here until the thread exists; if CreateThread fails, it is freed on
  // return.
  m_hThread.Reset(CreateThread(nullptr, 0, QuarantineEnumThreadProc, job.get(), 0, nullptr));
  if (m_hThread)
    job.release();  // the thread frees it
}

bool QuarantineStore::IsEnumerationDone() const {
  return !m_hThread || WaitForSingleObject(m_hThread.Get(), 0) == WAIT_OBJECT_0;
}

int QuarantineStore::EnumeratedCount() const { return m_nEnumerated.load(); }

DWORD WINAPI QuarantineStore::QuarantineEnumThreadProc(LPVOID parameter) {
  std::unique_ptr<EnumerationJob> job(static_cast<EnumerationJob*>(parameter));
  job->store->EnumerateStore(*job->items);
  return 0;
}

void QuarantineStore::EnumerateStore(QuarantineItems& items) {
  if (m_hStore == 0)
    return;
  const DWORD find = m_library.FindFirstItem(m_hStore);
  if (find == 0)
    return;
  // Running out of memory must not leave the thread procedure, and the search still has to be
  // closed below.
  try {
    std::unique_ptr<QuarantineRecord> record(new QuarantineRecord());
    // The stop flag is read after the fetch, so a record fetched while stopping is dropped.
    while (m_library.FindNextItem(find, record.get(), m_hStore) && !m_bStop) {
      items.push_back(QuarantineItem::FromRecord(*record));
      // Counted after the append, so the count never runs ahead of the list.
      ++m_nEnumerated;
    }
  } catch (const std::bad_alloc&) {
    // The items read so far stay.
  }
  m_library.FindClose(find, m_hStore);
}

BOOL QuarantineStore::Restore(const CString& storeName, const CString& destination) {
  if (IsSectionStoreName(storeName))
    return FALSE;
  return m_library.RestoreItem(storeName, destination, m_hStore);
}

BOOL QuarantineStore::Delete(const CString& storeName) {
  if (IsSectionStoreName(storeName))
    return FALSE;
  return m_library.DeleteItem(storeName, m_hStore);
}

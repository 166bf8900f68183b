// The viewer's access to the quarantine store (Stowbin.dll): opens the store in the folder the
// service fills, reads all its items once on a thread of its own, and restores or deletes single
// items by their name inside the store. Deep-scan section items are never handed to the store.
//
//   QuarantineStore store;                  // opens the store
//   store.StartEnumeration(items);          // the thread appends to `items`
//   while (!store.IsEnumerationDone())      // meanwhile only the count may be read:
//     ShowCount(store.EnumeratedCount());   //   `items` belongs to the thread
//   SortNewestFirst(items);                 // from here on `items` is the caller's alone
//   store.Restore(item.storeName, destination);
#pragma once

#include <afx.h>

#include <atomic>

#include "QuarantineItem.h"
#include "StowbinLib.h"
#include "ZynHandle.h"

class QuarantineStore {
 public:
  // Opens the store of the Windows drive's store folder; without it every item operation gets
  // a null store handle, and the enumeration finds nothing.
  explicit QuarantineStore(IStowbinLib& library = IStowbinLib::Default());
  // Stops the enumeration after the store call it is in, waits for it, and closes the store.
  ~QuarantineStore();
  QuarantineStore(const QuarantineStore&) = delete;
  QuarantineStore& operator=(const QuarantineStore&) = delete;

  // The store folder: the Windows drive's root followed by "Zynrec".
  static CString StoreFolder();

  // Starts the one enumeration, which appends every item of the store to `items` (which must
  // outlive it); a second call does nothing. When the thread cannot be started `items` stays
  // empty.
  void StartEnumeration(QuarantineItems& items);
  // True when no enumeration was started or it has ended.
  bool IsEnumerationDone() const;
  // The number of items the enumeration has appended so far.
  int EnumeratedCount() const;

  // Non-zero when the store restored the item to the destination (a full path) and dropped it;
  // 0 for a section item, which the store is not asked about.
  BOOL Restore(const CString& storeName, const CString& destination);
  // Non-zero when the store deleted the item; 0 for a section item.
  BOOL Delete(const CString& storeName);

 private:
  struct EnumerationJob {
    QuarantineStore* store;
    QuarantineItems* items;
  };
  static DWORD WINAPI QuarantineEnumThreadProc(LPVOID parameter);
  void EnumerateStore(QuarantineItems& items);

  std::atomic<bool> m_bStop{false};
  ZynKernelHandle m_hThread;
  DWORD m_hStore = 0;
  std::atomic<int> m_nEnumerated{0};
  IStowbinLib& m_library;
};

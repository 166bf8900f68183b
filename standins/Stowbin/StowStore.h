// One open quarantine store: a folder holding item files and their index. Every change takes the
// store's machine-wide mutex and works on the index as it is on disk, so the service adding items
// and the viewer restoring them never lose each other's changes. A caller that may not take the
// mutex or secure the folder (a program running as a plain user) gets a store it can only read.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ZynHandle.h"
#include "QuarantineRecord.h"

class StowStore {
 public:
  // Null with the last error set when the folder is missing, is no folder or is a reparse point.
  static std::shared_ptr<StowStore> Open(const wchar_t* folder);

  // Takes a copy of the file named by the record's former path and fills the record's store
  // fields (the first 36 bytes and the store name).
  bool Add(QuarantineRecord& record);
  // The same for a file the caller holds open (for reading): the copy is what the handle reads,
  // whatever the former path names now.
  bool AddFrom(QuarantineRecord& record, HANDLE source);
  // Writes the item's content to the destination, which must not exist, then drops the item. A
  // destination in a folder that is, or lies under, a reparse point a user could have made is
  // refused: the content would land wherever that points.
  bool Restore(const wchar_t* storeName, const wchar_t* destination);
  bool Delete(const wchar_t* storeName);
  // The records of the index as it is now.
  bool Snapshot(std::vector<QuarantineRecord>& records) const;

  bool IsWritable() const { return m_mutex.IsValid(); }

 private:
  class Lock;

  explicit StowStore(std::wstring folder) : m_folder(std::move(folder)) {}
  bool CheckFolder() const;
  bool CheckWritable() const;
  void Reconcile();
  // Runs change(records, item) under the store's lock on the index as it is on disk and the
  // entry of the store name; false with the last error set when there is no such item.
  template <typename Change>
  bool ChangeItem(const wchar_t* storeName, Change change);
  // The index entry of a store name, or end().
  static std::vector<QuarantineRecord>::iterator FindItem(std::vector<QuarantineRecord>& records,
                                                          const wchar_t* storeName);

  const std::wstring m_folder;
  ZynKernelHandle m_mutex;
};

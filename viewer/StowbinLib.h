// The calls of the quarantine-store library Stowbin.dll that the viewer makes, behind one
// interface: Default() is the library itself (imported by ordinal); tests give their own store.
#pragma once

#include <QuarantineRecord.h>
#include <windows.h>

class IStowbinLib {
 public:
  virtual ~IStowbinLib() = default;
  // Ordinal 1: the store handle, 0 when the store is unavailable.
  virtual DWORD OpenStore(LPCWSTR folder) = 0;
  // Ordinal 2.
  virtual void CloseStore(DWORD store) = 0;
  // Ordinal 4: non-zero when the file is at the destination and the item left the store.
  virtual BOOL RestoreItem(LPCWSTR storeName, LPCWSTR destination, DWORD store) = 0;
  // Ordinal 5: the find handle, 0 when there is nothing to walk.
  virtual DWORD FindFirstItem(DWORD store) = 0;
  // Ordinal 6: non-zero when one record was written.
  virtual BOOL FindNextItem(DWORD find, QuarantineRecord* record, DWORD store) = 0;
  // Ordinal 7.
  virtual void FindClose(DWORD find, DWORD store) = 0;
  // Ordinal 8: non-zero when the item was deleted.
  virtual BOOL DeleteItem(LPCWSTR storeName, DWORD store) = 0;

  static IStowbinLib& Default();
};

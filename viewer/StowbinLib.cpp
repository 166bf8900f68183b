/*
 * Forwards each call of the interface to the matching SB_ function of the quarantine-store
 * library, with no checks or state of its own.
 */
#include "StowbinLib.h"

#include <StowbinApi.h>

namespace {

class CStowbinDll : public IStowbinLib {
 public:
  DWORD OpenStore(LPCWSTR folder) override { return SB_OpenStore(folder); }
  void CloseStore(DWORD store) override { SB_CloseStore(store); }
  BOOL RestoreItem(LPCWSTR storeName, LPCWSTR destination, DWORD store) override {
    return SB_RestoreItem(storeName, destination, store);
  }
  DWORD FindFirstItem(DWORD store) override { return SB_FindFirstItem(store); }
  BOOL FindNextItem(DWORD find, QuarantineRecord* record, DWORD store) override {
    return SB_FindNextItem(find, record, store);
  }
  void FindClose(DWORD find, DWORD store) override { SB_FindClose(find, store); }
  BOOL DeleteItem(LPCWSTR storeName, DWORD store) override {
    return SB_DeleteItem(storeName, store);
  }
};

}  // namespace

// The one instance is made on the first call and shared by every caller, so no caller may delete
// it.
IStowbinLib& IStowbinLib::Default() {
  static CStowbinDll library;
  return library;
}

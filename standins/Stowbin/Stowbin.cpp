// Stowbin.dll, the maker's quarantine store. The service adds the files it quarantines, the
// viewer lists, restores and deletes them, the main program counts them. Everything about an
// item is in the store folder (see StowStore); this file turns the exported calls into it.
#define STOWBIN_BUILD
#include "StowbinApi.h"

#include <mutex>
#include <vector>

#include "ExportGuard.h"
#include "HandleTable.h"
#include "StowStore.h"

namespace {

// A walk over the items as they were when it began.
struct StoreFind {
  DWORD store = 0;
  std::vector<QuarantineRecord> records;
  size_t next = 0;
  std::mutex lock;
};

HandleTable<StowStore>& Stores() {
  static HandleTable<StowStore> stores;
  return stores;
}

HandleTable<StoreFind>& Finds() {
  static HandleTable<StoreFind> finds;
  return finds;
}

std::shared_ptr<StowStore> FindStore(DWORD store) {
  std::shared_ptr<StowStore> found = Stores().Find(store);
  if (!found) SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

// The walk of a find handle, when it belongs to an open store.
std::shared_ptr<StoreFind> FindWalk(DWORD find, DWORD store) {
  std::shared_ptr<StoreFind> walk = Finds().Find(find);
  if (!walk || walk->store != store || !Stores().Find(store)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return walk;
}

// Steps the walk on; copies the record when one is asked for.
BOOL NextItem(DWORD find, DWORD store, QuarantineRecord* record) {
  std::shared_ptr<StoreFind> walk = FindWalk(find, store);
  if (!walk) return FALSE;
  std::lock_guard<std::mutex> lock(walk->lock);
  if (walk->next >= walk->records.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  if (record != nullptr) *record = walk->records[walk->next];
  ++walk->next;
  return TRUE;
}

}  // namespace

extern "C" {

DWORD WINAPI SB_OpenStore(LPCWSTR folder) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<StowStore> store = StowStore::Open(folder);
    return store ? Stores().Add(std::move(store)) : 0;
  });
}

void WINAPI SB_CloseStore(DWORD store) {
  Guarded<int>(0, [&] {
    Stores().Remove(store);
    return 0;
  });
}

BOOL WINAPI SB_AddItem(QuarantineRecord* record, DWORD store) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (record == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::shared_ptr<StowStore> open = FindStore(store);
    return open && open->Add(*record);
  });
}

BOOL WINAPI SB_AddItemFromFile(QuarantineRecord* record, HANDLE file, DWORD store) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (record == nullptr || file == nullptr || file == INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::shared_ptr<StowStore> open = FindStore(store);
    return open && open->AddFrom(*record, file);
  });
}

BOOL WINAPI SB_RestoreItem(LPCWSTR storeName, LPCWSTR destination, DWORD store) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<StowStore> open = FindStore(store);
    return open && open->Restore(storeName, destination);
  });
}

DWORD WINAPI SB_FindFirstItem(DWORD store) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<StowStore> open = FindStore(store);
    if (!open) return 0;
    auto walk = std::make_shared<StoreFind>();
    walk->store = store;
    if (!open->Snapshot(walk->records)) return 0;
    if (walk->records.empty()) {
      SetLastError(ERROR_NO_MORE_ITEMS);
      return 0;
    }
    return Finds().Add(std::move(walk));
  });
}

BOOL WINAPI SB_FindNextItem(DWORD find, QuarantineRecord* record, DWORD store) {
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded<BOOL>(FALSE, [&] { return NextItem(find, store, record); });
}

BOOL WINAPI _SB_FindNextItemForCount(DWORD find, DWORD store) {
  return Guarded<BOOL>(FALSE, [&] { return NextItem(find, store, nullptr); });
}

void WINAPI SB_FindClose(DWORD find, DWORD store) {
  Guarded<int>(0, [&] {
    std::shared_ptr<StoreFind> walk = Finds().Find(find);
    if (walk && walk->store == store) Finds().Remove(find);
    return 0;
  });
}

BOOL WINAPI SB_DeleteItem(LPCWSTR storeName, DWORD store) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<StowStore> open = FindStore(store);
    return open && open->Delete(storeName);
  });
}

}  // extern "C"

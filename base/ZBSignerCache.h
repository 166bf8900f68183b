// The process-wide cache of signer details read from catalogue files, sorted by path
// (case-sensitive), guarded by a mutex.
#pragma once

#include <windows.h>

#include "ZBPEPublic.h"
#include "ZBString.h"
#include "ZBTLBlockArray.h"
#include "ZynHandle.h"

// A mutex for the base library's shared state.
class ZBMutexLock {
 public:
  ZBMutexLock() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}
  ZBMutexLock(const ZBMutexLock&) = delete;
  ZBMutexLock& operator=(const ZBMutexLock&) = delete;

  bool IsValid() const { return m_mutex.IsValid(); }
  // True when the wait ended with the mutex owned.
  bool Wait(DWORD milliseconds) {
    const DWORD r = WaitForSingleObject(m_mutex.Get(), milliseconds);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  void Release() { ReleaseMutex(m_mutex.Get()); }

 private:
  ZynKernelHandle m_mutex;
};

struct ZBSignerCacheEntry {
  ZBString path;
  ZBSignerInfo signer;  // owns its strings

  ZBSignerCacheEntry() : signer() {}
  ~ZBSignerCacheEntry() { signer.Free(); }
  ZBSignerCacheEntry(const ZBSignerCacheEntry&) = delete;
  ZBSignerCacheEntry& operator=(const ZBSignerCacheEntry&) = delete;
  ZBSignerCacheEntry& operator=(ZBSignerCacheEntry&& other) noexcept {
    path = static_cast<ZBString&&>(other.path);
    signer.Free();
    signer = other.signer;
    other.signer.Clear();
    return *this;
  }
};
static_assert(sizeof(ZBSignerCacheEntry) == 80, "cache entries are 80 bytes");

class ZBSignerCache {
 public:
  static ZBSignerCache& Instance();

  // On a hit copies the cached record into `signer` and answers true; raises when the copy
  // cannot be made.
  bool Lookup(const wchar_t* path, ZBSignerInfo* signer);
  // Deep copy of `signer` under `path`; an entry already cached stays as it is.
  void Insert(const wchar_t* path, const ZBSignerInfo& signer);

 private:
  class Held;

  ZBMutexLock m_lock;
  ZBBlockArray<ZBSignerCacheEntry> m_entries;
  DWORD m_used = 0;
};

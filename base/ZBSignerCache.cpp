/*
 * Serves signer records by path from one array kept in path order. Lookup and Insert copy the path
 * before they take the mutex, then run the same halving search. A hit ends Insert early, while a
 * miss gives it the place for the new entry.
 */
#include "ZBSignerCache.h"

namespace {

int ComparePath(const ZBSignerCacheEntry& entry, const ZBString& key) { return entry.path.Compare(key); }

}  // namespace

// The cache's mutex, held for a whole search, copy and insertion.
class ZBSignerCache::Held {
 public:
  explicit Held(ZBMutexLock& lock) : m_lock(lock) {
    // A throw here means no Held object exists, so its destructor cannot release a mutex that was
    // not acquired.
    if (!lock.IsValid() || !lock.Wait(INFINITE)) ZB_THROW_SYS(L"等待签名缓存失败");
  }
  ~Held() { m_lock.Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  ZBMutexLock& m_lock;
};

ZBSignerCache& ZBSignerCache::Instance() {
  static ZBSignerCache cache;
  return cache;
}

bool ZBSignerCache::Lookup(const wchar_t* path, ZBSignerInfo* signer) {
  ZBString key;
  key.Assign(path);
  Held held(m_lock);
  DWORD position = 0;
  if (!m_entries.Find(m_used, key, ComparePath, &position)) return false;
  if (!signer->Assign(m_entries.At(position).signer)) ZBRethrowLastError();
  return true;
}

void ZBSignerCache::Insert(const wchar_t* path, const ZBSignerInfo& signer) {
  ZBSignerCacheEntry entry;
  entry.path.Assign(path);
  if (!entry.signer.Assign(signer)) ZBRethrowLastError();
  Held held(m_lock);
  DWORD position = 0;
  // A miss leaves the insertion point: with a and c stored, b gives 1 and c moves to 2.
  if (m_used > 0 && m_entries.Find(m_used, entry.path, ComparePath, &position)) return;
  if (m_used >= ZBBlockArray<ZBSignerCacheEntry>::kCapacity) ZB_THROW_OOM();
  m_entries.InsertGap(position, 1);
  m_entries.At(position) = static_cast<ZBSignerCacheEntry&&>(entry);
  ++m_used;
}

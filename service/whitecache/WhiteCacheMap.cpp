/*
 * Holds the known files in two tables. Rows from the database go to m_loaded, which is searched
 * without a lock; later additions go to m_added under m_lock. Loading and Clear alter m_loaded
 * itself, so neither may overlap with other calls; in between, its entries are only marked
 * invalid.
 */
#include "WhiteCacheMap.h"

namespace {

bool SameIdentity(const WhiteCacheEntry& entry, LONG mtime, ULONGLONG size) {
  return entry.mtime == mtime && entry.size == size;
}

}  // namespace

int CWhiteCacheMap::Open() { return 0; }

const WhiteCacheEntry* CWhiteCacheMap::FindLoaded(const std::string& key) const {
  const auto it = m_loaded.find(key);
  // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
  if (it == m_loaded.end() || InterlockedCompareExchange(&it->second.valid, 0, 0) == 0) return nullptr;
  return &it->second;
}

int CWhiteCacheMap::Insert(const std::string& key, LONG mtime, ULONGLONG size, BOOL fromDatabase) {
  if (key.empty()) return -1;
  if (fromDatabase) {
    m_loaded.emplace(key, WhiteCacheEntry{size, mtime, 1});
    return 0;
  }
  if (const WhiteCacheEntry* loaded = FindLoaded(key)) {
    if (SameIdentity(*loaded, mtime, size)) return 0;
    // Marked, not erased: other threads may be searching the table or holding a pointer to this
    // entry. The new identity goes to m_added.
    InterlockedExchange(&loaded->valid, 0);
  }
  CSingleLock lock(&m_lock, TRUE);
  const auto added = m_added.find(key);
  if (added != m_added.end()) {
    if (SameIdentity(added->second, mtime, size)) return 0;
    // emplace keeps an existing entry, so the outdated one has to go first.
    m_added.erase(added);
  }
  m_added.emplace(key, WhiteCacheEntry{size, mtime, 1});
  return 0;
}

int CWhiteCacheMap::Remove(const std::string& key) {
  if (const WhiteCacheEntry* loaded = FindLoaded(key)) {
    InterlockedExchange(&loaded->valid, 0);
    return 0;
  }
  CSingleLock lock(&m_lock, TRUE);
  m_added.erase(key);
  return 0;
}

int CWhiteCacheMap::Clear() {
  m_loaded.clear();
  CSingleLock lock(&m_lock, TRUE);
  m_added.clear();
  return 0;
}

// Insert records no access time, so there is no age to select by and everything goes.
int CWhiteCacheMap::Purge() { return Clear(); }

int CWhiteCacheMap::IsKnown(const std::string& key, LONG mtime, ULONGLONG size) {
  if (const WhiteCacheEntry* loaded = FindLoaded(key)) {
    if (SameIdentity(*loaded, mtime, size)) return 1;
  }
  CSingleLock lock(&m_lock, TRUE);
  const auto added = m_added.find(key);
  return added != m_added.end() && SameIdentity(added->second, mtime, size) ? 1 : 0;
}

// The outputs are left untouched when the answer is 0.
int CWhiteCacheMap::Lookup(const std::string& key, LONG* mtime, ULONGLONG* size) {
  if (const WhiteCacheEntry* loaded = FindLoaded(key)) {
    *mtime = loaded->mtime;
    *size = loaded->size;
    return 1;
  }
  CSingleLock lock(&m_lock, TRUE);
  const auto added = m_added.find(key);
  if (added == m_added.end()) return 0;
  *mtime = added->second.mtime;
  *size = added->second.size;
  return 1;
}

int CWhiteCacheMap::Touch(const std::string&) { return 1; }

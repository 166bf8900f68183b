/*
 * Keeps one shared state entry per path, keyed by the MD5 of its text, and detects rapid repeats
 * on an entry. Lookup takes the exclusive lock only when the shared search finds nothing.
 */
#include "FileStateCache.h"

namespace {
constexpr DWORD kQuickRepeatGapMs = 5000;
constexpr LONG kQuickRepeatsBeforeAllowed = 3;
}  // namespace

FileStateRef FileStateCache::Lookup(const wchar_t* path) {
  Md5Key key;
  Md5OfWideText(path, &key);
  {
    CSharedSpinLock shared(m_lock);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) return found->second;
  }
  CExclusiveSpinLock exclusive(m_lock);
  auto found = m_entries.find(key);
  if (found != m_entries.end()) {  // inserted meanwhile by another thread
    InterlockedExchange(&found->second->state, kFileUnknown);
    return found->second;
  }
  // A full map is emptied whole; callers holding a FileStateRef keep their detached entry alive.
  if (m_entries.size() >= m_bound) m_entries.clear();
  FileStateRef entry = std::make_shared<FileStateEntry>();
  m_entries.emplace(key, entry);
  return entry;
}

void FileStateCache::ResetAll() {
  CSharedSpinLock shared(m_lock);
  // The shared lock is enough because entries change in place and the map does not.
  for (auto& item : m_entries) {
    FileStateEntry& entry = *item.second;
    InterlockedExchange(&entry.tick, 0);
    InterlockedExchange(&entry.count, 0);
    InterlockedExchange(&entry.state, kFileUnknown);
  }
}

size_t FileStateCache::Size() {
  CSharedSpinLock shared(m_lock);
  return m_entries.size();
}

// With tick and count at 0, calls at 10000, 11000, 12000, 13000 and 14000 give counts 0 to 4, so
// the fifth returns true.
bool FileStateCache::IsQuickRepeat(FileStateEntry& entry, DWORD now) {
  const DWORD last = static_cast<DWORD>(entry.tick);
  if (now - last < kQuickRepeatGapMs) {
    InterlockedIncrement(&entry.count);
  } else {
    InterlockedExchange(&entry.count, 0);
  }
  InterlockedExchange(&entry.tick, static_cast<LONG>(now));
  return entry.count > kQuickRepeatsBeforeAllowed;
}

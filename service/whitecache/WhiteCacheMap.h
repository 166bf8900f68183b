// The memory half of the white cache: what the database held at open, and what was added since.
#pragma once

#include <afxmt.h>

#include <map>

#include "IWhiteCacheStore.h"

struct WhiteCacheEntry {
  ULONGLONG size;
  LONG mtime;
  // 1, or 0 once the file changed; read and cleared by several threads at once.
  mutable volatile LONG valid;
};

class CWhiteCacheMap : public IWhiteCacheStore {
 public:
  CWhiteCacheMap() = default;
  CWhiteCacheMap(const CWhiteCacheMap&) = delete;
  CWhiteCacheMap& operator=(const CWhiteCacheMap&) = delete;

  int Open() override;
  int Insert(const std::string& key, LONG mtime, ULONGLONG size, BOOL fromDatabase) override;
  int Remove(const std::string& key) override;
  int Clear() override;
  int Purge() override;
  int IsKnown(const std::string& key, LONG mtime, ULONGLONG size) override;
  int Lookup(const std::string& key, LONG* mtime, ULONGLONG* size) override;
  int Touch(const std::string& key) override;

 private:
  // The valid entry of m_loaded under `key`, or null.
  const WhiteCacheEntry* FindLoaded(const std::string& key) const;

  CCriticalSection m_lock;  // guards m_added
  // Filled at open, before any other use; afterwards only the valid flags change.
  std::map<std::string, WhiteCacheEntry> m_loaded;
  std::map<std::string, WhiteCacheEntry> m_added;
};

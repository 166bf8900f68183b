// The on-access check's memory of each file it has seen, keyed by the MD5 of the path.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "Md5Key.h"
#include "RWSpinLock.h"

enum FileState : LONG {
  kFileClean = 0,
  kFileInfected = 1,      // infected and blocked
  kFileCloudPending = 2,  // infected, the cloud check still pending
  kFileUnknown = 3,
  kFileScanning = 4,      // queued or being scanned
};

struct FileStateEntry {
  volatile LONG state = kFileUnknown;
  volatile LONG tick = 0;   // tick count of the last repeated access
  volatile LONG count = 0;  // quick repeated accesses
};

// Queues and cloud answers keep a reference to an entry and change its state later; the
// reference stays valid when the cache forgets the entry.
typedef std::shared_ptr<FileStateEntry> FileStateRef;

class FileStateCache {
 public:
  static constexpr size_t kDefaultBound = 65536;

  // When a new entry would pass `bound`, every entry is forgotten first (their files are then
  // looked at afresh).
  explicit FileStateCache(size_t bound = kDefaultBound) : m_bound(bound) {}
  FileStateCache(const FileStateCache&) = delete;
  FileStateCache& operator=(const FileStateCache&) = delete;

  // The entry of the path as the driver gave it, created in state 3 when missing.
  FileStateRef Lookup(const wchar_t* path);
  // Every entry back to state 3 with tick and count 0.
  void ResetAll();
  size_t Size();

  // Counts a repeated access at `now`: yes from the fourth access whose gap to the one before
  // is under 5000 ms.
  static bool IsQuickRepeat(FileStateEntry& entry, DWORD now);
  static void ResetCount(FileStateEntry& entry) { InterlockedExchange(&entry.count, 0); }

 private:
  RWSpinLock m_lock;
  std::map<Md5Key, FileStateRef, Md5KeyLess> m_entries;
  const size_t m_bound;
};

// The database half of the white cache: the encrypted file wcachedb.db, table WhiteCache. It is
// read once at open (into the memory half) and written from a queue of statements: when the
// queue is full and when the cache is closed, so that no change is lost at any exit.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <deque>
#include <string>

#include "IWhiteCacheStore.h"

struct sqlite3;

class CWhiteCacheDb : public IWhiteCacheStore {
 public:
  // At most this many statements wait; the one that fills the queue writes it.
  static constexpr size_t kMostQueued = 4096;
  // At open, rows not touched for this many hours are deleted.
  static constexpr int kPurgeHours = 168;
  // At most this many rows, the most recently touched, are loaded.
  static constexpr int kMostLoaded = 2000;

  // `passPhrase` keys the database; without one the database is not opened.
  CWhiteCacheDb(const CString& path, const std::string& passPhrase, IWhiteCacheStore* map);
  ~CWhiteCacheDb() override;
  CWhiteCacheDb(const CWhiteCacheDb&) = delete;
  CWhiteCacheDb& operator=(const CWhiteCacheDb&) = delete;

  // 0, or the database's error code (the cache then works in memory only).
  int Open() override;
  int Insert(const std::string& key, LONG mtime, ULONGLONG size, BOOL fromDatabase) override;
  int Remove(const std::string& key) override;
  int Clear() override;
  int Purge() override;
  int IsKnown(const std::string& key, LONG mtime, ULONGLONG size) override;
  int Lookup(const std::string& key, LONG* mtime, ULONGLONG* size) override;
  int Touch(const std::string& key) override;

  // Writes every queued statement in one transaction.
  void Flush();

 private:
  int OpenKeyed(sqlite3* db);
  void LoadRows(sqlite3* db);
  // Queues a statement made by sqlite3_mprintf (and frees it); -1 when none was made.
  int Queue(char* statement);
  void Write(const std::deque<std::string>& statements);

  CString m_path;
  std::string m_passPhrase;
  CCriticalSection m_lock;  // guards m_queue
  std::deque<std::string> m_queue;
  CCriticalSection m_writeLock;  // one writer of the database at a time; taken before m_lock
  sqlite3* m_db = nullptr;
  IWhiteCacheStore* m_pMap;
};

// Seconds since 1970 of local standard-time fields (daylight saving off), and back; the pair is
// exact, so that what is stored as local time text reads back as the same value.
bool LocalStandardTimeToSeconds(const struct tm& fields, LONG* seconds);
bool SecondsToLocalStandardTime(LONG seconds, struct tm* fields);

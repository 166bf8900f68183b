// The white cache of one caller: what is known about files, keyed by the MD5 of their content,
// kept in the database file named at creation. Entries come from white lists that callers insert
// (they stay) and from cloud answers (they stay for the lifetime given at creation, after which
// the cache asks the cloud again).
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CloudClient.h"
#include "WListApi.h"

class WhiteCache {
 public:
  // Reads the database (a missing one is an empty cache); the cloud server comes from the
  // library's configuration. Null when the block is not a creation block.
  static std::shared_ptr<WhiteCache> Create(const WListCacheCreateBlock& block,
                                            const std::wstring& cloudUrl);

  bool Query(WListQueryRecord& record);
  // Asks the cloud about the records' files; false (every verdict 0) when it gave no answer.
  bool NetQuery(WListQueryRecord* const* records, DWORD count);
  // Ends every cloud query of this cache that is running now.
  void CancelQueries();
  DWORD InsertWhite(const BYTE* keys, DWORD count);
  DWORD DeleteWhite(const BYTE* keys, DWORD count);
  // Cancels running queries and writes the database; later queries fail.
  void Close();

 private:
  struct Key {
    BYTE md5[16];
    bool operator<(const Key& other) const { return memcmp(md5, other.md5, 16) < 0; }
  };
  struct Entry {
    DWORD verdict = 0;     // 1 white
    DWORD origin = 0;      // kFromList or kFromCloud
    ULONGLONG time = 0;    // FILETIME of the answer
  };
  enum : DWORD { kFromList = 1, kFromCloud = 2 };

  WhiteCache() = default;
  bool Load();
  bool Save();
  bool IsFresh(const Entry& entry) const;
  bool CloudUsable() const { return m_cloudEnabled && !m_server.host.empty(); }
  // The record's digest, from its library area or read now; false when the file cannot be read.
  bool RecordDigest(WListQueryRecord& record, Key& key);
  // One exchange with the cloud that CancelQueries and Close can end.
  CloudResult AskCloud(const std::string& question, size_t maxAnswer, std::string& answer);
  void Remember(const std::vector<Key>& keys, const std::set<Key>& white);

  std::wstring m_database;
  ULONGLONG m_maxFileSize = 0;
  ULONGLONG m_lifetime = 0;  // in FILETIME units
  DWORD m_timeoutMs = 0;
  bool m_cloudEnabled = false;
  CloudServer m_server;

  std::mutex m_lock;  // guards the entries, the running queries and the closed flag
  std::map<Key, Entry> m_entries;
  std::set<HANDLE> m_running;  // cancel events of the queries in progress
  bool m_closed = false;
};

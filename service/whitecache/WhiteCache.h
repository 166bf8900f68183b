// The white cache: files found clean, known by their upper-cased path, size and modification
// time, kept in memory and in the encrypted database wcachedb.db across runs. A path is kept as
// Windows names the file (UTF-16, stored as UTF-8 text), so that no two names share a key; rows
// of older runs keyed in the ANSI code page simply miss.
#pragma once

#include <afx.h>

#include <memory>
#include <string>

#include "WhiteCacheDb.h"
#include "WhiteCacheMap.h"

class CWhiteCache {
 public:
  CWhiteCache(const CString& databasePath, const std::string& passPhrase);
  ~CWhiteCache();
  CWhiteCache(const CWhiteCache&) = delete;
  CWhiteCache& operator=(const CWhiteCache&) = delete;

  // Opens the database, then the memory half; -1 when either answers a negative value, else 0.
  int Open();
  // Writes the queued changes, closes the database and frees both halves.
  void Close();
  // Remembers the file as clean; -1 when its identity cannot be read, else 0.
  int Add(const wchar_t* path, HANDLE file);
  // 1 when the file is known clean as it is now; 0 when not; -1 when its identity cannot be read.
  int Check(const wchar_t* path, HANDLE file);

  // The file's modification time (seconds) and size, from the handle when it answers, else from
  // the path. 0, or -1 when neither can be read.
  static int GetFileIdentity(const wchar_t* path, HANDLE file, LONG* mtime, ULONGLONG* size);
  // The path in UTF-8 with a to z upper-cased.
  static std::string MakeKey(const wchar_t* path);

 private:
  std::unique_ptr<CWhiteCacheMap> m_pMap;
  std::unique_ptr<CWhiteCacheDb> m_pDb;
};

// The white-cache pass phrase, a setting of the service: [WhiteCache] "PassPhrase" of Zynrp.ini
// in the program folder, written at installation. Empty when the setting is missing.
std::string GetWhiteCachePassPhrase();

// The two halves of the white cache (memory and database) answer the same operations.
#pragma once

#include <windows.h>

#include <string>

class IWhiteCacheStore {
 public:
  virtual ~IWhiteCacheStore() = default;
  // 0 on success.
  virtual int Open() = 0;
  // Keys are upper-cased ANSI paths; mtime counts seconds since 1970, size bytes.
  virtual int Insert(const std::string& key, LONG mtime, ULONGLONG size, BOOL fromDatabase) = 0;
  virtual int Remove(const std::string& key) = 0;
  virtual int Clear() = 0;
  virtual int Purge() = 0;
  // 1 when the key is known with this identity, else 0.
  virtual int IsKnown(const std::string& key, LONG mtime, ULONGLONG size) = 0;
  // 1 and the identity when the key is known, else 0.
  virtual int Lookup(const std::string& key, LONG* mtime, ULONGLONG* size) = 0;
  virtual int Touch(const std::string& key) = 0;
};

// A text file of MD5 keys, one per line as 32 hexadecimal digits (arfp.db): the pairs of an
// object inside a container and the threat found in it that count as white.
#pragma once

#include <afx.h>

#include <set>

#include "Md5Key.h"

class CMd5ListFile {
 public:
  explicit CMd5ListFile(const CString& path);
  ~CMd5ListFile();
  CMd5ListFile(const CMd5ListFile&) = delete;
  CMd5ListFile& operator=(const CMd5ListFile&) = delete;

  // Reads the keys of the file; 0 when it cannot be opened (the set stays empty), else 1.
  BOOL Load();
  // 1 when the pair's key is listed; 0 when it is not or no key can be formed.
  BOOL Contains(const CString& objectName, const CString& threatName) const;
  // The key of a pair: the MD5 of the ANSI text after the object name's first "=>" followed by
  // the threat name. 0 when the object name holds no "=>" or nothing follows it.
  static BOOL MakePairKey(const CString& objectName, const CString& threatName, Md5Key* key);

  size_t GetCount() const { return m_keys.size(); }
  const std::set<Md5Key, Md5KeyLess>& Keys() const { return m_keys; }

 private:
  void TakeLine(const std::string& line, size_t limit);

  CString m_path;
  std::set<Md5Key, Md5KeyLess> m_keys;
};

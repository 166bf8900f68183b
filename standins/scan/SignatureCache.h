// The engine cache Plugins\cache.000: the signature files of the Plugins folder compiled into one
// binary file of our own. It records the files it was made from (name, size, time), carries a
// format version and a CRC-32 of its contents, and every field is checked on load, so a damaged
// or stale cache is rebuilt rather than trusted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "SignatureSet.h"

namespace scanengine {

struct SignatureSource {
  std::wstring name;  // file name inside the Plugins folder
  ULONGLONG size = 0;
  ULONGLONG time = 0;  // last write, FILETIME
  bool operator==(const SignatureSource& other) const {
    return name == other.name && size == other.size && time == other.time;
  }
};

constexpr size_t kMaxSignatureFileBytes = 64u << 20;
constexpr size_t kMaxCacheBytes = 256u << 20;

std::wstring PluginsFolder(const std::wstring& engineFolder);  // with a trailing backslash
std::wstring CachePath(const std::wstring& engineFolder);

// The .hdb, .hsb and .ndb files of the folder, by name.
std::vector<SignatureSource> ListSignatureFiles(const std::wstring& pluginsFolder);

// Parses the listed files into a set (hashes sorted, time the newest file's). False when a file
// cannot be read.
bool CompileSignatureFiles(const std::wstring& pluginsFolder, const std::vector<SignatureSource>& sources,
                           SignatureSet& set);

std::string SerializeCache(const SignatureSet& set, const std::vector<SignatureSource>& sources);
// False, with nothing trusted, unless the bytes are a whole, undamaged cache of this version.
bool ParseCache(const std::string& bytes, SignatureSet& set, std::vector<SignatureSource>& sources);

// Reads and parses the cache file; false when it is missing, damaged or too large.
bool LoadCacheFile(const std::wstring& path, SignatureSet& set, std::vector<SignatureSource>& sources);

}  // namespace scanengine

// The engine cache Plugins\cache.000: the signature files of the Plugins folder compiled into the
// image of SignatureImage.h. It records the files it was made from (name, size, time); the engine
// maps it and uses it where it lies when it is current (made from the files the folder holds now,
// and not older than any of them) and whole (SignatureDatabase::Open); otherwise it is rebuilt.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "SignatureDatabase.h"
#include "SignatureImage.h"
#include "SignatureSet.h"

namespace scanengine {

constexpr size_t kMaxSignatureFileBytes = 256u << 20;

std::wstring PluginsFolder(const std::wstring& engineFolder);  // with a trailing backslash
std::wstring CachePath(const std::wstring& engineFolder);

// The .hdb, .hsb and .ndb files of the folder, by name.
std::vector<SignatureSource> ListSignatureFiles(const std::wstring& pluginsFolder);

// Parses the listed files into a set (time the newest file's). False when a file cannot be read.
bool CompileSignatureFiles(const std::wstring& pluginsFolder, const std::vector<SignatureSource>& sources,
                           SignatureSet& set);

enum class CacheState { kCurrent, kMissingOrDamaged, kStale };

// The cache of the engine folder when it is whole (and current, when asked); otherwise null, and
// `state` tells why.
std::shared_ptr<const SignatureDatabase> LoadCache(const std::wstring& engineFolder, bool requireCurrent,
                                                   CacheState& state);

// Compiles the folder's signature files into its cache: 0, -1 when the cache cannot be written,
// -2 when the files hold no usable signature.
int RebuildCache(const std::wstring& engineFolder);

}  // namespace scanengine

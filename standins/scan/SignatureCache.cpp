/*
 * Compiles a folder's signature files into one cache image and decides whether an existing image
 * may be used. RebuildCache lists the files, parses them into a set and writes the image together
 * with that list. LoadCache opens the image and, when asked for a current one, compares the stored
 * list with a fresh listing. Both sides rely on the sorted order ListSignatureFiles gives, since
 * the lists are compared as they stand.
 */
#include "SignatureCache.h"

#include <algorithm>

#include "FileContent.h"

namespace scanengine {

namespace {

ULONGLONG ToNumber(const FILETIME& time) {
  return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

ULONGLONG LastWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The 0 returned on failure is lower than any real file time, so LoadCache takes a cache whose
  // time cannot be read for stale.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return ToNumber(data.ftLastWriteTime);
}

}  // namespace

std::wstring PluginsFolder(const std::wstring& engineFolder) { return engineFolder + L"Plugins\\"; }

std::wstring CachePath(const std::wstring& engineFolder) { return PluginsFolder(engineFolder) + L"cache.000"; }

std::vector<SignatureSource> ListSignatureFiles(const std::wstring& pluginsFolder) {
  std::vector<SignatureSource> sources;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((pluginsFolder + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return sources;
  do {
    SignatureFileKind kind;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SignatureFileKindOf(found.cFileName, kind))
      continue;
    SignatureSource source;
    source.name = found.cFileName;
    source.size = static_cast<ULONGLONG>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    source.time = ToNumber(found.ftLastWriteTime);
    sources.push_back(source);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // The system promises no order for found files; without the sort, an unchanged folder could seem
  // to differ from the stored list.
  std::sort(sources.begin(), sources.end(),
            [](const SignatureSource& a, const SignatureSource& b) { return a.name < b.name; });
  return sources;
}

bool CompileSignatureFiles(const std::wstring& pluginsFolder, const std::vector<SignatureSource>& sources,
                           SignatureSet& set) {
  // Starts from an empty set, but a file that fails midway leaves the earlier ones in it, so the
  // set is usable only when the result is true.
  set = SignatureSet();
  for (const SignatureSource& source : sources) {
    SignatureFileKind kind;
    std::string content;
    if (!SignatureFileKindOf(source.name, kind) ||
        !ReadFileContent(pluginsFolder + source.name, kMaxSignatureFileBytes, content))
      return false;
    ParseSignatureFile(kind, content, set);
    set.time = std::max(set.time, source.time);
  }
  return true;
}

std::shared_ptr<const SignatureDatabase> LoadCache(const std::wstring& engineFolder, bool requireCurrent,
                                                   CacheState& state) {
  const std::wstring cache = CachePath(engineFolder);
  std::vector<SignatureSource> madeFrom;
  std::shared_ptr<const SignatureDatabase> database = SignatureDatabase::Open(ImageBytes::MapFile(cache), &madeFrom);
  if (!database) {
    state = CacheState::kMissingOrDamaged;
    return nullptr;
  }
  state = CacheState::kCurrent;
  // Without requireCurrent the folder is not looked at, and kCurrent then says only that the cache
  // is whole.
  if (!requireCurrent) return database;
  const std::vector<SignatureSource> sources = ListSignatureFiles(PluginsFolder(engineFolder));
  ULONGLONG newest = 0;
  for (const SignatureSource& source : sources) newest = std::max(newest, source.time);
  // The list comparison catches files added, removed or changed. The time test adds that with
  // files of times 10 and 20, a cache written at 15 is stale and one written at 20 is not.
  if (sources.empty() || madeFrom != sources || LastWriteTime(cache) < newest) {
    state = CacheState::kStale;
    return nullptr;
  }
  return database;
}

int RebuildCache(const std::wstring& engineFolder) {
  const std::wstring plugins = PluginsFolder(engineFolder);
  const std::vector<SignatureSource> sources = ListSignatureFiles(plugins);
  std::string image;
  {
    // The inner scope frees the parsed set before the image is written.
    SignatureSet set;
    if (sources.empty() || !CompileSignatureFiles(plugins, sources, set) || set.Count() == 0) return -2;
    image = BuildImage(set, sources);
  }
  if (image.empty()) return -2;
  return ReplaceFileContent(CachePath(engineFolder), image.data(), image.size()) ? 0 : -1;
}

}  // namespace scanengine

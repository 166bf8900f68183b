// Wrapper.dll: the engine's start-up. It brings the engine cache Plugins\cache.000 up to date with
// the signature files of the Plugins folder (rebuilding it when it is missing, damaged, of another
// version, made from other files, or older than any of them) and has SCAN.DLL load it.
#include <algorithm>

#include "EngineTestSwitches.h"
#include "ExportGuard.h"
#include "FileContent.h"
#include "SignatureCache.h"
#include "ThreatScanner.h"

namespace {

using namespace scanengine;

ULONGLONG LastWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

bool IsCacheCurrent(const std::wstring& cache, const std::vector<SignatureSource>& sources) {
  SignatureSet set;
  std::vector<SignatureSource> madeFrom;
  if (!LoadCacheFile(cache, set, madeFrom) || madeFrom != sources) return false;
  const ULONGLONG newest = std::max_element(sources.begin(), sources.end(), [](const auto& a, const auto& b) {
                             return a.time < b.time;
                           })->time;
  return LastWriteTime(cache) >= newest;
}

// 0, -1 when the cache cannot be written, -2 when the files hold no usable signature.
int RebuildCache(const std::wstring& plugins, const std::wstring& cache, const std::vector<SignatureSource>& sources) {
  SignatureSet set;
  if (!CompileSignatureFiles(plugins, sources, set)) return -2;
  if (set.Count() == 0) return -2;
  const std::string bytes = SerializeCache(set, sources);
  return ReplaceFileContent(cache, bytes.data(), bytes.size()) ? 0 : -1;
}

}  // namespace

// The second argument is the registration's product text; this engine needs none.
extern "C" int ThreatScanner_Initialize(const wchar_t* engineFolder, const wchar_t*) {
  return Guarded(-1, [&] {
    if (!engineFolder || !*engineFolder) return -3;
    std::wstring folder = engineFolder;
    if (folder.back() != L'\\') folder += L'\\';
    const EngineTestSwitches switches = ReadEngineTestSwitches(folder);
    if (switches.initResult != 0) return switches.initResult;
    const std::wstring plugins = PluginsFolder(folder);
    const std::vector<SignatureSource> sources = ListSignatureFiles(plugins);
    if (sources.empty()) return -2;
    const std::wstring cache = CachePath(folder);
    if (!IsCacheCurrent(cache, sources)) {
      const int rebuilt = RebuildCache(plugins, cache, sources);
      if (rebuilt != 0) return rebuilt;
    }
    return ThreatScanner_LoadCache(folder.c_str());
  });
}

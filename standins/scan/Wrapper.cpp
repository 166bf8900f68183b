// Wrapper.dll: the engine's start-up. SCAN.DLL loads the engine cache Plugins\cache.000 when it is
// current; otherwise (missing, damaged, of another version, made from other files, or older than
// any of them) it is compiled again from the signature files of the Plugins folder and loaded.
#include "EngineTestSwitches.h"
#include "ExportGuard.h"
#include "SignatureCache.h"
#include "ThreatScanner.h"

using namespace scanengine;

// The second argument is the registration's product text; this engine needs none.
extern "C" int ThreatScanner_Initialize(const wchar_t* engineFolder, const wchar_t*) {
  return Guarded(-1, [&] {
    if (!engineFolder || !*engineFolder) return -3;
    std::wstring folder = engineFolder;
    if (folder.back() != L'\\') folder += L'\\';
    const EngineTestSwitches switches = ReadEngineTestSwitches(folder);
    if (switches.initResult != 0) return switches.initResult;
    if (ListSignatureFiles(PluginsFolder(folder)).empty()) return -2;
    if (ThreatScanner_LoadCache(folder.c_str(), 1) == 0) return 0;
    // The set loaded before maps the old cache, which could not be replaced while it does (engine
    // objects still alive keep theirs, and with it the old file).
    ThreatScanner_Uninitialize();
    const int rebuilt = RebuildCache(folder);
    return rebuilt != 0 ? rebuilt : ThreatScanner_LoadCache(folder.c_str(), 0);
  });
}

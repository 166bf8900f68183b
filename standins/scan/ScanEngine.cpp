// SCAN.DLL's engine entry points: the loaded signature database shared by every engine object.
#include <memory>
#include <mutex>

#include "EngineTestSwitches.h"
#include "ExportGuard.h"
#include "SignatureCache.h"
#include "ThreatScanner.h"
#include "ThreatScannerObject.h"

namespace {

// Guards the database and the switches, which are replaced together so that a new scanner gets
// both from the same load.
std::mutex g_lock;
std::shared_ptr<const scanengine::SignatureDatabase> g_database;
scanengine::EngineTestSwitches g_switches;

}  // namespace

extern "C" int ThreatScanner_LoadCache(const wchar_t* engineFolder, int requireCurrent) {
  return Guarded(-1, [&] {
    if (!engineFolder) return -3;
    scanengine::CacheState state;
    std::shared_ptr<const scanengine::SignatureDatabase> database = scanengine::LoadCache(engineFolder, requireCurrent != 0, state);
    if (!database) return state == scanengine::CacheState::kStale ? -4 : -1;
    scanengine::EngineTestSwitches switches = scanengine::ReadEngineTestSwitches(engineFolder);
    // Taken only after the slow loading, so creating scanners is held up just for the two moves. A
    // failed load has returned before this and leaves the former database in use.
    std::lock_guard<std::mutex> lock(g_lock);
    g_database = std::move(database);
    g_switches = std::move(switches);
    return 0;
  });
}

extern "C" int ThreatScanner_CreateInstance(IThreatScanner** scanner) {
  return Guarded(-1, [&] {
    if (!scanner) return -3;
    *scanner = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    // Before the first successful load, and again after ThreatScanner_Uninitialize, there is no
    // database to share and the caller's pointer stays null.
    if (!g_database) return -1;
    *scanner = new scanengine::ThreatScannerObject(g_database, g_switches);
    return 0;
  });
}

extern "C" void ThreatScanner_DestroyInstance(IThreatScanner* scanner) {
  delete static_cast<scanengine::ThreatScannerObject*>(scanner);
}

// Engine objects still alive keep the database they were made with.
extern "C" void ThreatScanner_Uninitialize() {
  std::lock_guard<std::mutex> lock(g_lock);
  // Only the database is dropped; g_switches keeps its values until the next load replaces them.
  g_database.reset();
}

extern "C" void ThreatScanner_DeleteException(ThreatScannerException* exception) { delete exception; }

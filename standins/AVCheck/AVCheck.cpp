// AVCheck.dll, the maker's other-antivirus detector. Its one export fills the caller's function
// table; an engine loads the signature file AVLib.dat (see ProductLibrary.h), detects, and lends
// out the records of what it found until the next detection or its end.
#include "AVCheckApi.h"

#include <mutex>
#include <vector>

#include "ExportGuard.h"
#include "HandleTable.h"
#include "ProductDetector.h"
#include "ProductLibrary.h"

namespace {

constexpr DWORD kTableVersion = 1;

// The lock guards the other fields and is taken by WithEngine, not by the callbacks. Pointers
// given out by GetProduct point into found.
struct Engine {
  std::mutex lock;
  bool loaded = false;
  bool listAll = false;
  std::vector<ProductSignature> products;
  std::vector<AVCheckProductRecord> found;
};

HandleTable<Engine>& Engines() {
  static HandleTable<Engine> engines;
  return engines;
}

// Runs the call on the engine under its lock; failure when the handle names no engine.
template <typename Result, typename Call>
Result WithEngine(DWORD handle, Result failure, Call call) {
  return Guarded<Result>(failure, [&]() -> Result {
    // This reference keeps the engine alive for the whole call, even if its handle is removed
    // meanwhile. The lock guard is declared after it and so released first, before the engine and
    // its mutex can be destroyed.
    std::shared_ptr<Engine> engine = Engines().Find(handle);
    if (!engine) {
      SetLastError(ERROR_INVALID_HANDLE);
      return failure;
    }
    std::lock_guard<std::mutex> lock(engine->lock);
    return call(*engine);
  });
}

DWORD WINAPI CreateEngine(const int* version) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (version == nullptr || *version != AVCHECK_ENGINE_VERSION) return 0;
    return Engines().Add(std::make_shared<Engine>());
  });
}

BOOL WINAPI LoadSignatures(DWORD handle, LPCWSTR path) {
  return WithEngine<BOOL>(handle, FALSE, [&](Engine& engine) -> BOOL {
    // wcsnlen answers MAX_PATH when it meets no terminator within that many characters, so the
    // longest path accepted has 259.
    if (path == nullptr || wcsnlen(path, MAX_PATH) == MAX_PATH) return FALSE;
    // A failed load also empties products and clears loaded, so Detect refuses until a later load
    // succeeds; the records found earlier stay.
    engine.loaded = LoadProductLibrary(path, engine.products);
    return engine.loaded;
  });
}

BOOL WINAPI Detect(DWORD handle, const int* mode, DWORD, DWORD) {
  return WithEngine<BOOL>(handle, FALSE, [&](Engine& engine) -> BOOL {
    if (!engine.loaded || mode == nullptr || *mode != AVCHECK_DETECT_ALL) return FALSE;
    // Replacing the vector invalidates the record pointers lent out before. The two unnamed
    // parameters have no effect.
    engine.found = DetectProducts(engine.products, engine.listAll);
    return TRUE;
  });
}

BOOL WINAPI Count(DWORD handle, DWORD* count) {
  return WithEngine<BOOL>(handle, FALSE, [&](Engine& engine) -> BOOL {
    if (count == nullptr) return FALSE;
    *count = static_cast<DWORD>(engine.found.size());
    return TRUE;
  });
}

BOOL WINAPI GetProduct(DWORD handle, DWORD index, const AVCheckProductRecord** record) {
  return WithEngine<BOOL>(handle, FALSE, [&](Engine& engine) -> BOOL {
    // Before the first detection found is empty, so even index 0 is refused.
    if (record == nullptr || index >= engine.found.size()) return FALSE;
    *record = &engine.found[index];
    return TRUE;
  });
}

void WINAPI DestroyEngine(DWORD handle) {
  Guarded<int>(0, [&] {
    Engines().Remove(handle);
    return 0;
  });
}

void WINAPI SetOption(DWORD handle, DWORD option) {
  WithEngine<int>(handle, 0, [&](Engine& engine) {
    // Takes effect at the next Detect; records already found are not filtered again.
    engine.listAll = (option & AVCHECK_OPTION_LIST_ALL) != 0;
    return 0;
  });
}

}  // namespace

extern "C" BOOL WINAPI InitAntiVirusScanEng(AVCheckFunctionTable* table) {
  // The size must match exactly. A caller built with another layout is refused before any field is
  // written.
  if (table == nullptr || table->cbSize != sizeof(AVCheckFunctionTable)) return FALSE;
  table->dwVersion = kTableVersion;
  table->pfnCreate = CreateEngine;
  table->pfnLoadSignatures = LoadSignatures;
  table->pfnDetect = Detect;
  table->pfnCount = Count;
  table->pfnGetProduct = GetProduct;
  table->pfnDestroy = DestroyEngine;
  table->pfnSetOption = SetOption;
  return TRUE;
}

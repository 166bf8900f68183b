#include "AVCheckEngine.h"

#include <ZynGuard.h>

#include <algorithm>
#include <cwchar>

#include "ProtectSettings.h"

namespace {

constexpr DWORD kNeverShownKind = 15;
constexpr wchar_t kOwnProductPrefix[] = L"Zyn杀毒";

bool IsOwnProduct(const AVCheckProductRecord& record) {
  const int length = static_cast<int>(wcslen(kOwnProductPrefix));
  return wcsnlen(record.szName, 620) >= static_cast<size_t>(length) &&
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, record.szName, length,
                        kOwnProductPrefix, length) == CSTR_EQUAL;
}

}  // namespace

template <typename Call>
bool AVCheckEngine::Step(Call call) {
  bool done = false;
  return ZynGuardedCall([&] { done = call(); }) && done;
}

BOOL AVCheckEngine::Load(LPCWSTR path) {
  if (m_loaded)
    return TRUE;
  m_module.Reset(LoadLibraryW(path));
  const auto init = m_module ? ZynGetProc<PFN_InitAntiVirusScanEng>(m_module.Get(), "InitAntiVirusScanEng")
                             : nullptr;
  m_table = AVCheckFunctionTable();
  m_table.cbSize = sizeof(m_table);
  if (init == nullptr || !Step([&] { return init(&m_table) != FALSE; })) {
    m_module.Reset();
    return FALSE;
  }
  m_pfnCreate = m_table.pfnCreate;
  m_pfnLoadSignatures = m_table.pfnLoadSignatures;
  m_pfnDetect = m_table.pfnDetect;
  m_pfnCount = m_table.pfnCount;
  m_pfnGetProduct = m_table.pfnGetProduct;
  m_pfnDestroy = m_table.pfnDestroy;
  m_pfnSetOption = m_table.pfnSetOption;
  m_loaded = TRUE;
  return TRUE;
}

BOOL AVCheckEngine::Detect(AVCheckProductList& list) {
  if (!Load(GetAVCheckDllPath()) || m_pfnCreate == nullptr)
    return FALSE;
  DestroyEngine();  // one of an earlier run
  const int version = AVCHECK_ENGINE_VERSION;
  if (!ZynGuardedCall([&] { m_engine = m_pfnCreate(&version); })) {
    OutputDebugStringA("m_pCreateEng is falied...");
    m_engine = 0;
  }
  if (m_engine == 0 || m_pfnSetOption == nullptr ||
      !Step([&] { m_pfnSetOption(m_engine, AVCHECK_OPTION_LIST_ALL); return true; }))
    return FALSE;
  const CString library = GetAVLibPath();
  const int mode = AVCHECK_DETECT_ALL;
  if (m_pfnLoadSignatures == nullptr ||
      !Step([&] { return m_pfnLoadSignatures(m_engine, library) != FALSE; }) ||
      m_pfnDetect == nullptr || !Step([&] { return m_pfnDetect(m_engine, &mode, 0, 0) != FALSE; }))
    return FALSE;
  return CollectProducts(list);
}

// Only a record that the library says it handed out is copied.
BOOL AVCheckEngine::CollectProducts(AVCheckProductList& list) {
  DWORD count = 0;
  if (m_pfnCount == nullptr || !Step([&] { return m_pfnCount(m_engine, &count) != FALSE; }))
    return FALSE;
  if (count == 0)
    return TRUE;
  if (m_pfnGetProduct == nullptr)
    return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    AVCheckProductRecord copy;
    bool present = false;
    if (!Step([&] {
          const AVCheckProductRecord* record = nullptr;
          if (!m_pfnGetProduct(m_engine, i, &record) || record == nullptr)
            return true;  // nothing handed out: nothing to copy
          present = record->dwPresent != 0;
          if (present)
            copy = *record;
          return true;
        }))
      return FALSE;
    if (present)
      list.push_back(copy);
  }
  return TRUE;
}

void AVCheckEngine::DestroyEngine() {
  if (m_engine != 0 && m_pfnDestroy != nullptr)
    ZynGuardedCall([&] { m_pfnDestroy(m_engine); });
  m_engine = 0;
}

void AVCheckEngine::Unload() {
  DestroyEngine();
  m_pfnCreate = nullptr;
  m_pfnLoadSignatures = nullptr;
  m_pfnDetect = nullptr;
  m_pfnCount = nullptr;
  m_pfnGetProduct = nullptr;
  m_pfnDestroy = nullptr;
  m_pfnSetOption = nullptr;
  m_table = AVCheckFunctionTable();
  m_module.Reset();
  m_loaded = FALSE;
}

BOOL FindOtherAntivirus(AVCheckProductList& list, BOOL dropOwn) {
  AVCheckEngine engine;
  const BOOL detected = engine.Detect(list);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [dropOwn](const AVCheckProductRecord& record) {
                              return record.dwKind == kNeverShownKind ||
                                     (dropOwn && IsOwnProduct(record));
                            }),
             list.end());
  engine.Unload();
  return detected;
}

CString GetAVCheckDllPath() { return GetModuleFolder() + L"AVCheck.dll"; }
CString GetAVLibPath() { return GetModuleFolder() + L"AVLib.dat"; }

// The binding of AVCheck.dll, the maker's other-antivirus detector, loaded by path with its
// signature file AVLib.dat beside it.
#pragma once

#include <afx.h>

#include "ZynHandle.h"

#include <vector>

#include "AVCheckApi.h"

using AVCheckProductList = std::vector<AVCheckProductRecord>;

class AVCheckEngine {
 public:
  AVCheckEngine() = default;
  ~AVCheckEngine() { Unload(); }
  AVCheckEngine(const AVCheckEngine&) = delete;
  AVCheckEngine& operator=(const AVCheckEngine&) = delete;

  // 1 when the library is (already) loaded and filled its function table.
  BOOL Load(LPCWSTR path);
  // One whole detection; appends a copy of every installed product's record to the list. 1 when
  // it ran to the end (also when nothing was found), 0 when a step failed.
  BOOL Detect(AVCheckProductList& list);
  void Unload();

 private:
  // Runs one call into the library; false when it raised an exception.
  template <typename Call>
  static bool Step(Call call);
  BOOL CollectProducts(AVCheckProductList& list);
  void DestroyEngine();

  AVCheckFunctionTable m_table = {};
  PFN_AVCheckCreate m_pfnCreate = nullptr;
  PFN_AVCheckLoadSignatures m_pfnLoadSignatures = nullptr;
  PFN_AVCheckDetect m_pfnDetect = nullptr;
  PFN_AVCheckCount m_pfnCount = nullptr;
  PFN_AVCheckGetProduct m_pfnGetProduct = nullptr;
  PFN_AVCheckDestroy m_pfnDestroy = nullptr;
  PFN_AVCheckSetOption m_pfnSetOption = nullptr;
  ZynModule m_module;
  DWORD m_engine = 0;
  BOOL m_loaded = FALSE;
};

// Runs the detector and drops what is never shown: kind 15, and with dropOwn the product's own
// entries (names beginning with "Zyn杀毒"). The result of the detection.
BOOL FindOtherAntivirus(AVCheckProductList& list, BOOL dropOwn);

// Program folder + "AVCheck.dll" and + "AVLib.dat".
CString GetAVCheckDllPath();
CString GetAVLibPath();

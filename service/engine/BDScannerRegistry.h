// The process's scan-engine adapters by name; the service registers one under "BD".
#pragma once

#include <map>

#include "IBDScanner.h"
#include "afxmt.h"
#include "afxstr.h"

class CBDScannerRegistry {
 public:
  static CBDScannerRegistry& Instance();
  ~CBDScannerRegistry();
  CBDScannerRegistry(const CBDScannerRegistry&) = delete;
  CBDScannerRegistry& operator=(const CBDScannerRegistry&) = delete;

  // 1 when a new adapter was made and entered, 0 when the name is taken.
  int Register(const CString& name, const CString& secondArgument, const CString& engineFolder);
  IBDScanner* Lookup(const CString& name);

 private:
  CBDScannerRegistry() = default;
  struct NameLess {
    bool operator()(const CString& a, const CString& b) const { return wcscmp(a, b) < 0; }
  };

  CCriticalSection m_lock;
  std::map<CString, IBDScanner*, NameLess> m_scanners;
};

// The adapter registered under "BD" (kept once found).
IBDScanner* GetBDScanner();

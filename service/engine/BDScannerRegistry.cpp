/*
 * Keeps scan-engine adapters in a map by name and owns them: Register makes one, Lookup lends out
 * a pointer that stays valid until the registry is destroyed, since no entry is removed before
 * that, and GetBDScanner remembers the one named "BD".
 */
#include "BDScannerRegistry.h"

#include <atomic>

#include "BDScanner.h"

CBDScannerRegistry& CBDScannerRegistry::Instance() {
  static CBDScannerRegistry registry;
  return registry;
}

CBDScannerRegistry::~CBDScannerRegistry() {
  for (auto& entry : m_scanners) delete entry.second;
}

int CBDScannerRegistry::Register(const CString& name, const CString& secondArgument, const CString& engineFolder) {
  {
    CSingleLock lock(&m_lock, TRUE);
    if (m_scanners.count(name) != 0) return 0;
  }
  IBDScanner* scanner = new CBDScanner(secondArgument, engineFolder);
  CSingleLock lock(&m_lock, TRUE);
  if (!m_scanners.emplace(name, scanner).second) {  // registered by another thread meanwhile
    delete scanner;
    return 0;
  }
  return 1;
}

IBDScanner* CBDScannerRegistry::Lookup(const CString& name) {
  CSingleLock lock(&m_lock, TRUE);
  const auto it = m_scanners.find(name);
  return it == m_scanners.end() ? nullptr : it->second;
}

IBDScanner* GetBDScanner() {
  static std::atomic<IBDScanner*> kept{nullptr};
  IBDScanner* scanner = kept.load();
  // A miss stores null again, so a call made before "BD" is registered does not spoil later ones.
  if (!scanner) {
    scanner = CBDScannerRegistry::Instance().Lookup(L"BD");
    kept.store(scanner);
  }
  return scanner;
}

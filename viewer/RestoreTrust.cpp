/*
 * Adds paths to the trusted list and remembers in upper case which of them were new, so that
 * Withdraw can take off those alone.
 */
#include "RestoreTrust.h"

#include "ServiceNotice.h"

namespace {

CString UpperCase(CString path) {
  path.MakeUpper();
  return path;
}

}  // namespace

RestoreTrust::RestoreTrust() : m_list(TRUE) {}

void RestoreTrust::Trust(const std::vector<CString>& paths) {
  bool added = false;
  for (const CString& path : paths) {
    if (m_list.Add(path, kTrustFile)) {
      m_added.insert(UpperCase(path));
      added = true;
    }
  }
  if (added)
    SaveAndNotify();
}

void RestoreTrust::Withdraw(const std::vector<CString>& paths) {
  bool removed = false;
  for (const CString& path : paths) {
    // erase gives 0 for a path that Trust did not add or that was already withdrawn, and its entry
    // stays.
    if (m_added.erase(UpperCase(path)) > 0) {
      m_list.Remove(path);
      removed = true;
    }
  }
  if (removed)
    SaveAndNotify();
}

void RestoreTrust::SaveAndNotify() {
  m_list.Save();
  NotifyServiceTrustListChanged();
}

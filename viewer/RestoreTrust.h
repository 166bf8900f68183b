// The trusted-list entries that a restore adds for the files it brings back. They are saved and
// announced to the service before the files come back, so that protection leaves the restored
// files alone; the entries added for files that then did not come back are taken off again. An
// entry the user had before the restore is never touched.
#pragma once

#include <TrustList.h>
#include <afx.h>

#include <set>
#include <vector>

class RestoreTrust {
 public:
  // Reads the program folder's trusted list.
  RestoreTrust();
  RestoreTrust(const RestoreTrust&) = delete;
  RestoreTrust& operator=(const RestoreTrust&) = delete;

  // Puts the files on the list; when any was missing, saves the list once and tells the service.
  void Trust(const std::vector<CString>& paths);
  // Takes off the entries that Trust added for these files; when any, saves the list once and
  // tells the service, which would otherwise go on trusting them.
  void Withdraw(const std::vector<CString>& paths);

 private:
  void SaveAndNotify();

  CTrustList m_list;
  std::set<CString> m_added;  // upper case, as the list compares
};

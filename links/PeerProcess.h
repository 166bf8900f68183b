// Who is at the other end: the suite's own links talk only to its own programs, started from
// this program's folder.
#pragma once

#include <afx.h>

#include <initializer_list>
#include <vector>

// The programs (file names in the program folder) a link accepts as its peer.
class CSuitePeers {
 public:
  CSuitePeers(std::initializer_list<LPCWSTR> programs);

  // True when `processId` runs one of the programs from the program folder. Where the system
  // cannot tell a process's image (before NT 6), every peer is taken.
  bool Accepts(DWORD processId) const;
  // True when the process at the other end of the connected pipe is accepted; `serverEnd` says
  // which end `pipe` is.
  bool AcceptsPipePeer(HANDLE pipe, bool serverEnd) const;

 private:
  std::vector<CString> m_paths;  // full paths in the program folder, long form
};

// The full image path of a process; empty when it cannot be read.
CString GetProcessImagePath(DWORD processId);

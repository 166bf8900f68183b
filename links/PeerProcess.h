// Who is at the other end: the suite's own links talk only to its own programs, started from
// this program's folder. The service runs as LocalSystem, whose process a standard user may not
// open: the user's side knows the service's end by what it may read instead, the privileged
// owner of the service's pipe and the process id the service manager gives for it.
#pragma once

#include <afx.h>

#include <initializer_list>
#include <vector>

// The system calls of the peer checks that a test cannot make real under every account.
class IPeerSystem {
 public:
  virtual ~IPeerSystem() = default;
  // The full image path of a process; empty when it cannot be opened (the SYSTEM service's,
  // for a standard user) or read.
  virtual CString ProcessImage(DWORD processId) = 0;
  // The process of the running (or starting) service `name` as the service manager tells it;
  // 0 when there is none.
  virtual DWORD ServiceProcessId(LPCWSTR name) = 0;

  static IPeerSystem& Default();
};

// The programs (file names in the program folder) a link accepts as its peer.
class CSuitePeers {
 public:
  CSuitePeers(std::initializer_list<LPCWSTR> programs, IPeerSystem& system = IPeerSystem::Default());
  // The real-time protection service, Zynrp.exe: also recognised where its process cannot be
  // opened, by its pipe's owner (LocalSystem or the Administrators) or its service process id.
  static CSuitePeers Service(IPeerSystem& system = IPeerSystem::Default());

  // True when `processId` runs one of the programs from the program folder. Where the system
  // cannot tell a process's image (before NT 6), every peer is taken.
  bool Accepts(DWORD processId) const;
  // True when the process at the other end of the connected pipe is accepted; `serverEnd` says
  // which end `pipe` is.
  bool AcceptsPipePeer(HANDLE pipe, bool serverEnd) const;

 private:
  bool IsAcceptedImage(const CString& image) const;
  bool AcceptsServiceEnd(HANDLE pipe, bool serverEnd, DWORD processId) const;

  std::vector<CString> m_paths;  // full paths in the program folder, long form
  IPeerSystem* m_system;
  bool m_service = false;
};

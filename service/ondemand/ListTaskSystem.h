// What the list tasks ask of the system that a test cannot make real under every account: whether
// the user who asked for a file's handling may remove that file himself.
#pragma once

#include <afx.h>

class IListTaskSystem {
 public:
  virtual ~IListTaskSystem() = default;
  // True when the user of process `processId` may delete `path`: acting as that user, the file
  // opens for deletion (or only another program's open keeps it from that). False without a
  // process, or when the user cannot be acted as.
  virtual bool UserMayDelete(DWORD processId, const CString& path) = 0;

  static IListTaskSystem& Default();
};

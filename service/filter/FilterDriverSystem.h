// Where the filter driver's files and keys are, and the system calls of its control that tests
// replace: the debugger output and the start of the INF installer.
#pragma once

#include <afx.h>

struct FilterDriverPaths {
  CString programFolder;     // with a trailing backslash
  CString systemDriverFile;  // system folder + "\drivers\bdfsfltr.sys"
  CString systemFolder;      // without a trailing backslash
  CString serviceKey;        // under HKLM: "SYSTEM\CurrentControlSet\Services\bdfsfltr"
  CString tdiKey;            // under HKLM, only read: "...\Services\bdftdif"

  static FilterDriverPaths Default();
};

class IFilterDriverSystem {
 public:
  virtual ~IFilterDriverSystem() = default;
  virtual void DebugOutput(LPCWSTR text) = 0;
  // CreateProcessW of `application` with the command line, in `folder`.
  virtual BOOL StartProcess(LPCWSTR application, LPWSTR commandLine, LPCWSTR folder,
                            PROCESS_INFORMATION* process) = 0;

  // The running system (CFilterDriverSystem).
  static IFilterDriverSystem& Default();
};

class CFilterDriverSystem : public IFilterDriverSystem {
 public:
  void DebugOutput(LPCWSTR text) override;
  BOOL StartProcess(LPCWSTR application, LPWSTR commandLine, LPCWSTR folder,
                    PROCESS_INFORMATION* process) override;
};

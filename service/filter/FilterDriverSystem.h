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

class CFilterDriverSystem {
 public:
  virtual ~CFilterDriverSystem() = default;
  virtual void DebugOutput(LPCWSTR text);
  // CreateProcessW of `application` with the command line, in `folder`.
  virtual BOOL StartProcess(LPCWSTR application, LPWSTR commandLine, LPCWSTR folder,
                            PROCESS_INFORMATION* process);

  static CFilterDriverSystem& Default();
};

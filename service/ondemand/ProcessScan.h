// The process step of the full scan: the outside process-scan server (a COM local server) looks
// at the running processes and what they load below the given roots; the service scans what it
// found and ends the processes it names.
#pragma once

#include <afx.h>
#include <windows.h>

#include <vector>

// What the process scan asks of the scan task, in slot order.
class IProcessScanCallback {
 public:
  virtual ~IProcessScanCallback() = default;
  // One item of the server: `second` is a file to scan.
  virtual void ReportProcessItem(ULONGLONG cookie, const wchar_t* first, const wchar_t* second) = 0;
  // Waits while the scan is paused, then answers whether a stop was asked for.
  virtual BOOL IsStopRequested() = 0;
};

// The whole step. A server that is missing, refuses a root or does not start ends it quietly.
// The calling thread must have COM initialised.
void ProcessScan(const std::vector<CString>& roots, IProcessScanCallback& callback);

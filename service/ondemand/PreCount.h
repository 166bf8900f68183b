// The pre-count of an on-demand scan: on a thread of its own at the lowest priority it counts the
// objects below a copy of the task's queued paths, for the progress display, and reports a
// provisional total first, then the final one. It ends at the task's stop or when cancelled.
#pragma once

#include <afx.h>

#include <deque>
#include <vector>

#include "ScanTaskHolders.h"
#include "ScanTaskSystem.h"
#include "ZynHandle.h"

struct PrecountJob {
  std::deque<CString> paths;
  CString extensions;  // ";"-separated, without dots; empty: every file counts
  CString exclusions;  // ";"-separated folders
  DWORD clientPid;     // whose user reads network paths; 0 = none
};

class CPrecount {
 public:
  static constexpr ULONGLONG kProvisionalTotal = 10000;

  // Starts the thread.
  CPrecount(PrecountJob job, ScanEventsHolder& events, const volatile LONG& taskStop, IScanTaskSystem& system);
  // Cancels the count and waits for the thread.
  ~CPrecount();
  CPrecount(const CPrecount&) = delete;
  CPrecount& operator=(const CPrecount&) = delete;

  // The count of one path: 1 for a file (or a path whose attributes cannot be read), for a folder
  // 1 per subfolder plus its count and 1 per file with a listed extension; 0 below an excluded
  // folder. Runs on the caller's thread.
  ULONGLONG CountFiles(const CString& path) const;

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Run();
  bool Cancelled() const { return m_cancel || m_taskStop; }
  bool IsListedExtension(const CString& name) const;

  PrecountJob m_job;
  std::vector<CString> m_extensions;
  std::vector<CString> m_exclusions;
  ScanEventsHolder& m_events;
  const volatile LONG& m_taskStop;
  IScanTaskSystem& m_system;
  volatile LONG m_cancel = 0;
  ZynKernelHandle m_cancelEvent;
  ZynKernelHandle m_thread;
};

// The base of the scan-task engine: the task state the main program sees, the engine options of
// the task and the queue of paths to scan.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <deque>

#include "EngineOptions.h"
#include "IZynScanner.h"

class CScanTaskBase {
 public:
  CScanTaskBase();
  virtual ~CScanTaskBase() = default;
  CScanTaskBase(const CScanTaskBase&) = delete;
  CScanTaskBase& operator=(const CScanTaskBase&) = delete;

  virtual void NotifyStateChanged(LONG previous, LONG current) = 0;

  LONG State() const { return m_state; }
  // Notifies first (when asked), then stores the state.
  void SetState(LONG state, bool notify);

  void SetParameters(const EngineOptions& options);
  void GetParameters(EngineOptions& out);

  void AddPath(const CString& path);
  // Takes the oldest path; false when the queue is empty.
  bool PopPath(CString& out);
  void ClearPathQueue();
  // A copy of the queued paths, in order.
  std::deque<CString> CopyPathQueue();

 private:
  CCriticalSection m_lock;  // guards the path queue and the options
  volatile LONG m_state;
  EngineOptions m_options;
  std::deque<CString> m_paths;
};

// Background tasks: work on a thread of its own that can be told to stop, and the
// process-wide manager that deletes each task once its thread has ended.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <atomic>
#include <deque>

#include "ZynHandle.h"

class CInvokeTask {
 public:
  CInvokeTask() = default;
  virtual ~CInvokeTask() = default;
  CInvokeTask(const CInvokeTask&) = delete;
  CInvokeTask& operator=(const CInvokeTask&) = delete;

  // Starts the thread once and hands the task to the manager, which owns it from then on.
  virtual BOOL Start();
  // Starts the thread once and keeps the task with its caller: the manager never ends it by
  // force. For work that must not be terminated midway (a thread killed inside a library's
  // initialisation can leave the loader or heap lock held).
  BOOL StartOwned();
  void Cancel();
  // Non-zero once the task was told to stop.
  LONG IsStopRequested() const;
  // Waits up to `ms` for the thread; true when it has ended (or never started).
  bool WaitForEnd(DWORD ms) const;

 protected:
  // The work, on the task's thread; polls IsStopRequested and returns soon after it is set.
  virtual void Run() {}

 private:
  friend class CInvokeTaskManager;
  static unsigned __stdcall ThreadMain(void* self);
  bool HasEnded() const;

  ZynKernelHandle m_thread;
  BOOL m_bStarted = FALSE;
  std::atomic<LONG> m_nStop{0};
};

class CInvokeTaskManager {
 public:
  static CInvokeTaskManager& Instance();

  // Registers a started task; 0 for none. Arms the reaper on the calling thread's message loop.
  BOOL Add(CInvokeTask* task);
  // Tells every task to stop, waits up to 1000 ms for each, terminates what still runs and
  // deletes them all.
  void StopAll();

 private:
  // Deletes the tasks whose threads have ended (the reaper's tick).
  void Reap();
  CInvokeTaskManager() = default;
  ~CInvokeTaskManager();
  static void CALLBACK OnReaperTimer(HWND, UINT, UINT_PTR, DWORD);

  std::deque<CInvokeTask*> m_tasks;
  CCriticalSection m_lock;
  UINT_PTR m_nTimer = 0;
};

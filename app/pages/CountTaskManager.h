// The one queue of the statistics pings: a hidden window ("HttpTask Notify Wnd") that keeps the
// URLs of the reports added, oldest first, and on every tick of its own thread (every 5000 ms,
// the first at once) starts the oldest as an HTTP task when no request runs, so that a burst of
// reports never opens several connections at once. Answers are ignored, failures not retried;
// only a good crash report deletes the marker file "app.run" of the program folder.
//
//   CCountTask_Crash crash;
//   if (CCountTaskManager* pings = CCountTaskManager::GetInstance()) pings->AddTask(crash);
//   ...
//   CCountTaskManager::Release();  // at exit
#pragma once

#include <winsock2.h>

#include <afxwin.h>

#include <atomic>
#include <deque>

#include "CountTask.h"
#include "FCHttpTaskManager.h"
#include "ZynHandle.h"

class CCountTaskManager : public FCHttpTaskManager<CWnd> {
 public:
  // The window's messages: a URL to queue (wParam: a CString*, only from the window's own
  // thread), and the tick.
  static constexpr UINT WM_COUNT_ADD_URL = 0x8053;
  static constexpr UINT WM_COUNT_TICK = 0x805A;
  static constexpr DWORD kTickMs = 5000;
  static constexpr DWORD kStopWaitMs = 2000;

  // The process's manager, made (and started) at the first call on the user-interface thread;
  // null only when it cannot be allocated.
  static CCountTaskManager* GetInstance();
  // Deletes the process's manager; at exit.
  static void Release();

  // Starts at once: the window, the WinSock use of the lookups, the timer and its thread.
  explicit CCountTaskManager(DWORD tickMs = kTickMs);
  ~CCountTaskManager() override;

  BOOL IsStarted() const { return m_bStarted; }
  // Queues the task's URL; a manager that did not start, or a task without URL (no statistics
  // host set), drops it.
  void AddTask(const CCountTask_Base& task);
  size_t GetQueuedCount() const { return m_queue.size(); }

 protected:
  void OnFinish(FCHttpTask* task, BOOL success) override;
  // A finished report: a good crash report deletes "app.run".
  virtual void OnTaskFinish(const CString& url, BOOL success);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Start();
  // Ends the tick thread (serving what it sends to the window while waiting, so that a thread
  // blocked in SendMessage ends too), closes the timer and the event and destroys the window.
  void Stop();
  void OnTick();
  bool IsRequestRunning() const;
  static unsigned __stdcall TickThreadProc(void* param);
  void TickLoop();

  std::deque<CString> m_queue;
  BOOL m_bStarted;
  std::atomic<bool> m_bStopping;
  bool m_bWinsock;
  DWORD m_tickMs;
  ZynKernelHandle m_thread;
  ZynKernelHandle m_timer;
  ZynKernelHandle m_stopEvent;
};

#pragma once
// Runs HTTP GET tasks, one worker thread each, and reports them on the window's thread:
// FCHttpTaskManager<CWnd> is a window (the owner creates it hidden and top-level) whose
// procedure turns the task messages into OnResponseHeader, OnReceive and OnFinish calls and
// deletes each task once its worker has ended.
//
//   class CPings : public FCHttpTaskManager<CWnd> {
//     void OnFinish(FCHttpTask* task, BOOL success) override;
//   };
//   pings.CreateEx(0, AfxRegisterWndClass(0), L"HttpTask Notify Wnd", 0, 0, 0, 0, 0, nullptr, nullptr);
//   pings.StartTask(std::make_unique<FCHttpTask>(url));
//
// The owner starts WinSock: the worker resolves the host name to judge a body whose length was
// not announced or that ended short.
#include <afxwin.h>

#include <deque>
#include <memory>

#include "FCHttpTask.h"

// The task list and the handling of the task messages, apart from the window class.
class FCHttpTaskManagerImpl {
 public:
  FCHttpTaskManagerImpl() = default;
  // Abandons every task, closes its WinINet handles, waits up to 500 ms for its worker
  // (terminating it only when it does not end then) and deletes it. Pumps no messages.
  virtual ~FCHttpTaskManagerImpl();
  FCHttpTaskManagerImpl(const FCHttpTaskManagerImpl&) = delete;
  FCHttpTaskManagerImpl& operator=(const FCHttpTaskManagerImpl&) = delete;

  // Appends the task and starts its worker, reporting to `notifyWnd`; the task then belongs to
  // the manager until its worker has ended. Null (the task deleted) when the window does not
  // exist or the thread cannot be created.
  FCHttpTask* StartTask(HWND notifyWnd, std::unique_ptr<FCHttpTask> task);
  // The tasks in start order, running or not yet reaped.
  const std::deque<std::unique_ptr<FCHttpTask>>& GetTaskList() const { return m_tasks; }

 protected:
  // The response header of a running task has arrived.
  virtual void OnResponseHeader(FCHttpTask* task) {}
  // A chunk of a running task's body has arrived (bytes received, sink and speed updated).
  virtual void OnReceive(FCHttpTask* task, const BYTE* data, DWORD count) {}
  // A running task has ended; the task is abandoned right after.
  virtual void OnFinish(FCHttpTask* task, BOOL success) {}

  // Handles a task message and answers true; false for any other message.
  bool OnTaskMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void OnChunk(FCHttpTask* task, FCHttpChunk* chunk);
  void OnFinished(FCHttpTask* task, BOOL success);
  void OnThreadWillExit(FCHttpTask* task);

  std::deque<std::unique_ptr<FCHttpTask>> m_tasks;
};

template <class TBase>
class FCHttpTaskManager : public TBase, public FCHttpTaskManagerImpl {
 public:
  // Starts the task, reporting to this window.
  FCHttpTask* StartTask(std::unique_ptr<FCHttpTask> task) {
    return FCHttpTaskManagerImpl::StartTask(this->m_hWnd, std::move(task));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (OnTaskMessage(message, wParam, lParam))
      return 0;
    return TBase::WindowProc(message, wParam, lParam);
  }
};

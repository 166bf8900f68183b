#include "FCHttpTaskManager.h"

#include <algorithm>

namespace {

const DWORD kStopWaitMs = 500;
const DWORD kSpeedIntervalMs = 2000;

FCHttpTask* TaskOf(WPARAM wParam) { return reinterpret_cast<FCHttpTask*>(wParam); }

}  // namespace

FCHttpTaskManagerImpl::~FCHttpTaskManagerImpl() {
  // Closing the handles cuts a blocking read short (WinINet on Windows); the abandoned worker
  // then sends nothing more, so the waits below end without a message being handled here.
  for (const auto& task : m_tasks) {
    task->m_bRun = 0;
    task->CloseHandles();
  }
  for (auto& task : m_tasks) {
    // The last resort: a worker that was already inside a sent message when it was abandoned.
    if (task->m_thread.IsValid() && WaitForSingleObject(task->m_thread.Get(), kStopWaitMs) == WAIT_TIMEOUT)
      TerminateThread(task->m_thread.Get(), 0);
    task.reset();
  }
  m_tasks.clear();
}

FCHttpTask* FCHttpTaskManagerImpl::StartTask(HWND notifyWnd, std::unique_ptr<FCHttpTask> task) {
  if (!task || !IsWindow(notifyWnd))
    return nullptr;
  task->m_hNotifyWnd = notifyWnd;
  FCHttpTask* started = task.get();
  m_tasks.push_back(std::move(task));
  started->m_thread.Reset(CreateThread(nullptr, 0, HttpTaskThreadProc, started, 0, nullptr));
  if (!started->m_thread.IsValid()) {
    m_tasks.pop_back();
    return nullptr;
  }
  return started;
}

bool FCHttpTaskManagerImpl::OnTaskMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const FCHttpTaskMessages& messages = FCHttpTaskMessages::Get();
  FCHttpTask* task = TaskOf(wParam);
  if (message == 0) {
    return false;  // WM_NULL, or a message that could not be registered
  } else if (message == messages.HTTPTASK_RESPONSE_HEADER) {
    if (task->IsRunning())
      OnResponseHeader(task);
  } else if (message == messages.HTTPTASK_RECEIVE) {
    OnChunk(task, reinterpret_cast<FCHttpChunk*>(lParam));
  } else if (message == messages.HTTPTASK_FINISH) {
    OnFinished(task, static_cast<BOOL>(lParam));
  } else if (message == messages.HTTPTASK_THREAD_WILL_EXIT) {
    OnThreadWillExit(task);
  } else {
    return false;
  }
  return true;
}

void FCHttpTaskManagerImpl::OnChunk(FCHttpTask* task, FCHttpChunk* chunk) {
  if (!task->IsRunning())
    return;
  task->m_nReceived += chunk->nCount;
  if (FCHttpDataSink* sink = task->GetSink())
    sink->Write(chunk->pData, chunk->nCount);
  const DWORD now = GetTickCount();
  const DWORD elapsed = now - chunk->dwLastTick;
  if (elapsed > kSpeedIntervalMs) {
    task->m_nSpeed =
        static_cast<DWORD>(static_cast<ULONGLONG>(task->m_nReceived - chunk->nLastReceived) * 1000 / elapsed);
    chunk->dwLastTick = now;
    chunk->nLastReceived = task->m_nReceived;
  }
  OnReceive(task, chunk->pData, chunk->nCount);
}

void FCHttpTaskManagerImpl::OnFinished(FCHttpTask* task, BOOL success) {
  if (task->IsRunning())
    OnFinish(task, success);
  task->m_bRun = 0;
  task->CloseHandles();
}

void FCHttpTaskManagerImpl::OnThreadWillExit(FCHttpTask* task) {
  const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                               [task](const std::unique_ptr<FCHttpTask>& entry) { return entry.get() == task; });
  if (it == m_tasks.end())
    return;
  // The worker ends right after posting; its handle is closed with the task.
  WaitForSingleObject((*it)->m_thread.Get(), INFINITE);
  m_tasks.erase(it);
}

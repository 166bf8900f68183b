#include "InvokeTask.h"

#include <process.h>

namespace {

const UINT kReaperMs = 1000;
const DWORD kStopWaitMs = 1000;

}  // namespace

BOOL CInvokeTask::Start() {
  if (m_bStarted)
    return m_bStarted;
  const BOOL running = StartOwned();
  // The manager owns the task from here on; one without a thread counts as ended.
  const BOOL added = CInvokeTaskManager::Instance().Add(this);
  return running ? added : FALSE;
}

BOOL CInvokeTask::StartOwned() {
  if (m_bStarted)
    return m_thread.IsValid();
  m_bStarted = TRUE;
  m_thread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, this, 0, nullptr)));
  return m_thread.IsValid();
}

bool CInvokeTask::WaitForEnd(DWORD ms) const {
  return !m_thread.IsValid() || WaitForSingleObject(m_thread.Get(), ms) == WAIT_OBJECT_0;
}

void CInvokeTask::Cancel() { m_nStop.exchange(1); }

LONG CInvokeTask::IsStopRequested() const { return m_nStop.load(); }

unsigned __stdcall CInvokeTask::ThreadMain(void* self) {
  static_cast<CInvokeTask*>(self)->Run();
  return 0;
}

bool CInvokeTask::HasEnded() const {
  DWORD code = 0;
  return !m_thread.IsValid() || (GetExitCodeThread(m_thread.Get(), &code) && code != STILL_ACTIVE);
}

CInvokeTaskManager& CInvokeTaskManager::Instance() {
  static CInvokeTaskManager manager;
  return manager;
}

CInvokeTaskManager::~CInvokeTaskManager() {
  StopAll();
  if (m_nTimer)
    KillTimer(nullptr, m_nTimer);
}

BOOL CInvokeTaskManager::Add(CInvokeTask* task) {
  if (task == nullptr)
    return FALSE;
  CSingleLock lock(&m_lock, TRUE);
  m_tasks.push_back(task);
  if (m_nTimer == 0)
    m_nTimer = SetTimer(nullptr, 0, kReaperMs, OnReaperTimer);
  return TRUE;
}

void CALLBACK CInvokeTaskManager::OnReaperTimer(HWND, UINT, UINT_PTR, DWORD) { Instance().Reap(); }

void CInvokeTaskManager::Reap() {
  CSingleLock lock(&m_lock, TRUE);
  for (size_t i = m_tasks.size(); i-- > 0;) {
    if (m_tasks[i]->HasEnded()) {
      delete m_tasks[i];
      m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (m_tasks.empty() && m_nTimer != 0) {
    KillTimer(nullptr, m_nTimer);
    m_nTimer = 0;
  }
}

void CInvokeTaskManager::StopAll() {
  CSingleLock lock(&m_lock, TRUE);
  for (CInvokeTask* task : m_tasks)
    task->Cancel();
  for (CInvokeTask* task : m_tasks) {
    if (task->m_bStarted && !task->HasEnded() &&
        WaitForSingleObject(task->m_thread.Get(), kStopWaitMs) == WAIT_TIMEOUT) {
      SuspendThread(task->m_thread.Get());
      TerminateThread(task->m_thread.Get(), 0);
    }
    delete task;
  }
  m_tasks.clear();
}

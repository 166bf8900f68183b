/*
 * Sends the queued reports one at a time. AddTask builds the URL on the caller's thread and hands
 * it to the hidden window, while the tick thread only sends that window a message, so the queue is
 * filled and emptied on the window's own thread and needs no lock. A tick moves the oldest URL
 * into an HTTP task, whose end arrives through OnFinish. That thread must keep serving messages,
 * or ticks wait in SendMessageW.
 */
#include "CountTaskManager.h"

#include <process.h>

#include <memory>
#include <new>

#include "ProtectSettings.h"
#include "SuiteAddresses.h"

namespace {

CCountTaskManager* g_instance = nullptr;

}  // namespace

CCountTaskManager* CCountTaskManager::GetInstance() {
  // No lock guards this check, and the window belongs to the thread that makes the first call.
  if (!g_instance) g_instance = new (std::nothrow) CCountTaskManager();
  return g_instance;
}

void CCountTaskManager::Release() {
  delete g_instance;
  // Cleared so that a later GetInstance makes a new manager instead of returning the deleted one.
  g_instance = nullptr;
}

CCountTaskManager::CCountTaskManager(DWORD tickMs)
    : m_bStarted(FALSE), m_bStopping(false), m_bWinsock(false), m_tickMs(tickMs) {
  Start();
}

CCountTaskManager::~CCountTaskManager() {
  Stop();
  m_queue.clear();  // reports still queued are never sent
  // The kit's manager then abandons the running tasks and reaps their workers.
}

void CCountTaskManager::Start() {
  WSADATA data;
  // The result is kept because each successful WSAStartup needs exactly one WSACleanup; a failure
  // here does not stop the manager from starting.
  m_bWinsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  const bool window = CreateEx(0, AfxRegisterWndClass(0), L"HttpTask Notify Wnd", 0, 0, 0, 0, 0, nullptr, nullptr);
  // The timer resets itself, so ticks that fall due while the thread is still in SendMessageW
  // merge into one.
  m_timer.Reset(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER due;
  due.LowPart = now.dwLowDateTime;  // an absolute time: the first tick comes at once
  due.HighPart = static_cast<LONG>(now.dwHighDateTime);
  const bool timer = m_timer && SetWaitableTimer(m_timer.Get(), &due, static_cast<LONG>(m_tickMs), nullptr, nullptr,
                                                 FALSE);
  m_stopEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // The thread comes last because TickLoop reads the window and both handles as soon as it runs.
  if (window && timer && m_stopEvent)
    m_thread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TickThreadProc, this, 0, nullptr)));
  m_bStarted = window && timer && m_stopEvent && m_thread;
  // Stop copes with a part that was never made. It leaves m_bStopping set, so this manager stays
  // idle and AddTask drops its reports.
  if (!m_bStarted) Stop();
}

void CCountTaskManager::Stop() {
  // Set before the wait, so that a tick served inside the loop starts no new request.
  m_bStopping = true;
  if (m_thread) {
    SetEvent(m_stopEvent.Get());
    const HANDLE thread = m_thread.Get();
    const DWORD deadline = GetTickCount() + kStopWaitMs;
    for (;;) {
      // The signed difference stays right when GetTickCount wraps, and is negative once the time
      // is up.
      const LONG left = static_cast<LONG>(deadline - GetTickCount());
      const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, left > 0 ? left : 0, QS_SENDMESSAGE);
      if (woke == WAIT_OBJECT_0 + 1) {
        MSG msg;  // serves the messages sent to this thread's windows, the tick among them
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        continue;
      }
      if (woke != WAIT_OBJECT_0) TerminateThread(thread, 0);  // the last resort
      break;
    }
    m_thread.Reset();
  }
  // Closed only now, since TickLoop waits on copies of these handles.
  m_stopEvent.Reset();
  m_timer.Reset();
  if (m_hWnd) DestroyWindow();
  if (m_bWinsock) WSACleanup();
  m_bWinsock = false;
  m_bStarted = FALSE;
}

unsigned __stdcall CCountTaskManager::TickThreadProc(void* param) {
  static_cast<CCountTaskManager*>(param)->TickLoop();
  return 0;
}

void CCountTaskManager::TickLoop() {
  // If both are signalled, the timer's lower index wins and one more tick is sent; the event stays
  // set for a later wait.
  const HANDLE waits[2] = {m_timer.Get(), m_stopEvent.Get()};
  const HWND window = m_hWnd;
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) ::SendMessageW(window, WM_COUNT_TICK, 0, 0);
}

void CCountTaskManager::AddTask(const CCountTask_Base& task) {
  if (!m_bStarted) return;
  CString url = task.GetURL();
  // SendMessageW returns after WindowProc has copied the text, so the pointer to a local is
  // enough. From another thread WindowProc ignores the message, so AddTask belongs on the window's
  // thread.
  if (!url.IsEmpty()) ::SendMessageW(m_hWnd, WM_COUNT_ADD_URL, reinterpret_cast<WPARAM>(&url), 0);
}

bool CCountTaskManager::IsRequestRunning() const {
  for (const auto& task : GetTaskList())
    if (task->IsRunning()) return true;
  return false;
}

void CCountTaskManager::OnTick() {
  // A tick that finds a request running takes nothing from the queue; the report waits for the
  // next tick.
  if (m_bStopping || m_queue.empty() || IsRequestRunning()) return;
  const CString url = m_queue.front();
  m_queue.pop_front();
  auto task = std::make_unique<FCHttpTask>(url);
  task->m_nChunkSize = FCHttpTask::kDefaultChunkSize;
  task->m_bReload = TRUE;
  StartTask(std::move(task));
}

LRESULT CCountTaskManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COUNT_ADD_URL) {
    // The pointer is only trusted from this thread: another thread or process could send anything.
    if (!InSendMessage() && wParam) m_queue.push_back(*reinterpret_cast<const CString*>(wParam));
    return 0;
  }
  if (message == WM_COUNT_TICK) {
    OnTick();
    return 0;
  }
  return FCHttpTaskManager<CWnd>::WindowProc(message, wParam, lParam);
}

void CCountTaskManager::OnFinish(FCHttpTask* task, BOOL success) { OnTaskFinish(task->m_strURL, success); }

void CCountTaskManager::OnTaskFinish(const CString& url, BOOL success) {
  const CString& host = CSuiteAddresses::Get().m_strStatisticsHost;
  if (!success || host.IsEmpty()) return;
  const CString crash = L"http://" + host + L"/crash.htm?";
  // The host is compared along with the page, so a scan report, for example, leaves the marker
  // alone.
  if (url.Left(crash.GetLength()) != crash) return;
  const CString marker = GetModuleFolder() + L"app.run";
  // DeleteFileW refuses a read-only file, so the attributes are reset first.
  SetFileAttributesW(marker, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(marker);
}

/*
 * Restores a list of items on a worker thread and reports to the view on the thread that built the
 * job. Each report is sent to a message-only window, whose procedure calls the view, and the
 * worker waits until the view returns. An event holds the worker between items while paused, and a
 * cancel flag ends the loop. The building thread must therefore handle sent messages while the job
 * runs, as WaitForEnd does.
 */
#include "RestoreAllJob.h"

#include <process.h>

#include <new>
#include <vector>

#include "RestoreTrust.h"

namespace {

const wchar_t kRelayClass[] = L"ZynRidadRestoreAllRelay";
constexpr UINT kRelayMessage = WM_APP + 1;

bool RegisterRelayClass(WNDPROC procedure) {
  // The static runs the registration once and keeps its result for later jobs.
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass = {sizeof(windowClass)};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kRelayClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

RestoreAllJob::RestoreAllJob(const QuarantineItems& items, QuarantineStore& store,
                             IRestoreAllView& view)
    : m_items(items),
      m_store(store),
      m_view(view),
      m_go(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  if (RegisterRelayClass(RelayWindowProc))
    m_relay.Reset(CreateWindowExW(0, kRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this));
}

RestoreAllJob::~RestoreAllJob() {
  if (IsRunning()) {
    Cancel();
    WaitForEnd();
  }
}

bool RestoreAllJob::Start(bool addToTrustList) {
  // m_thread stays set after the worker ends, so a job starts at most once.
  if (m_thread || !m_relay || !m_go)
    return false;
  m_addToTrustList = addToTrustList;
  m_thread.Reset(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, RestoreAllThreadProc, this, 0, nullptr)));
  return m_thread.IsValid();
}

bool RestoreAllJob::IsRunning() const {
  return m_thread && WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT;
}

void RestoreAllJob::Pause() {
  // After a cancel the event must stay set, or the worker would wait for good and never see the
  // flag.
  if (!m_cancelled)
    ResetEvent(m_go.Get());
}

void RestoreAllJob::Resume() { SetEvent(m_go.Get()); }

void RestoreAllJob::Cancel() {
  // The flag goes first, so a worker woken by the event already finds it set.
  m_cancelled = true;
  SetEvent(m_go.Get());
}

void RestoreAllJob::WaitForEnd() {
  if (!m_thread)
    return;
  const HANDLE thread = m_thread.Get();
  for (;;) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // makes sent calls
    // A plain wait would deadlock with a worker blocked in SendMessage. Any result other than the
    // thread's end or a failure means sent calls are waiting, and the loop goes round to handle
    // them.
    const DWORD result = MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE,
                                                     MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0 || result == WAIT_FAILED)
      return;
  }
}

unsigned __stdcall RestoreAllJob::RestoreAllThreadProc(void* job) {
  static_cast<RestoreAllJob*>(job)->Run();
  return 0;
}

void RestoreAllJob::Run() {
  try {
    RestoreAll();
  } catch (const std::bad_alloc&) {
    // The items not tried count as failures.
  }
  // With 10 items and 7 restored this gives 3, whether the others were refused or not tried.
  m_failures = static_cast<int>(m_items.size()) - m_successes;
  if (!m_cancelled)
    Relay(kFinished, 0);
}

void RestoreAllJob::RestoreAll() {
  const int count = static_cast<int>(m_items.size());
  // For kBegin the index argument carries the number of items.
  Relay(kBegin, count);
  RestoreTrust trust;
  std::vector<CString> notBack;
  if (m_addToTrustList) {
    std::vector<CString> paths;
    for (int index = count - 1; index >= 0; --index)
      paths.push_back(m_items[index].formerPath);
    trust.Trust(paths);
  }
  int index = count - 1;
  for (; index >= 0; --index) {
    // A pause takes effect here, between two items, and never interrupts a restore.
    WaitForSingleObject(m_go.Get(), INFINITE);
    if (m_cancelled)
      break;
    const QuarantineItem& item = m_items[index];
    const bool restored = m_store.Restore(item.storeName, item.formerPath) != FALSE;
    if (restored)
      ++m_successes;
    else
      notBack.push_back(item.formerPath);
    if (!m_cancelled)
      Relay(kProgress, index);
    // Sent even after a cancel, because the item has already left the store and the view must
    // learn of it.
    if (restored)
      Relay(kRestored, index);
  }
  // After a cancel the items from `index` down to 0 were not tried. With 5 items and a stop at
  // index 2, items 2, 1 and 0 join the refused ones.
  for (; index >= 0; --index)
    notBack.push_back(m_items[index].formerPath);
  trust.Withdraw(notBack);
}

void RestoreAllJob::Relay(RelayCall call, int index) {
  SendMessageW(m_relay.Get(), kRelayMessage, call, index);
}

LRESULT CALLBACK RestoreAllJob::RelayWindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kRelayMessage) {
    // Null for a window that has not stored its job yet, hence the check below.
    auto* job = reinterpret_cast<RestoreAllJob*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    try {
      if (job)
        job->OnRelay(static_cast<RelayCall>(wParam), static_cast<int>(lParam));
    } catch (...) {
      // The view's failure must not unwind through the system's message dispatch.
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RestoreAllJob::OnRelay(RelayCall call, int index) {
  switch (call) {
    case kBegin:
      m_view.OnRestoreAllBegin(index);
      break;
    case kProgress:
      m_view.OnRestoreAllProgress(m_items[index]);
      break;
    case kRestored:
      m_view.OnItemRestored(m_items[index]);
      break;
    case kFinished:
      m_view.OnRestoreAllFinished(Successes(), Failures());
      break;
  }
}

/*
 * Runs the threads that report file accesses to the scan callback. Each waits in Run for the stop
 * event, its own pipe or the semaphore that counts queued changes; requests from the pipe and from
 * the queue both end in Report. Submit fills the queue and TakeChange empties it, with m_lock
 * keeping the queue and its set of paths in step. Stop drops what is queued, wakes the threads and
 * joins them before the pipes go.
 */
#include "FlScanner.h"

#include <climits>
#include <system_error>

FlScanner::FlScanner(const FlOptions& options, ULONG threadCount)
    : m_options(options), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_changes(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)) {
  if (!m_stop || !m_changes)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "event");
  // The pipes come before the threads, because Run picks its pipe by index at once.
  m_pipes = FlControlPipe::CreateInstances(threadCount);
  m_threads.reserve(threadCount);
  try {
    for (ULONG index = 0; index < threadCount; ++index)
      m_threads.emplace_back(&FlScanner::Run, this, index);
  } catch (...) {
    // The destructor does not run after a throwing constructor, so the threads already started are
    // joined here.
    Stop();
    throw;
  }
}

FlScanner::~FlScanner() { Stop(); }

bool FlScanner::Submit(FlRequest request) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_stopping) return false;
  // The paths are compared as spelled, so two spellings that differ in case are queued separately.
  if (m_queuedChanges.count(request.path) != 0) return true;
  if (m_queuedChanges.size() >= kMaxQueuedChanges) return false;
  m_queuedChanges.insert(request.path);
  m_queue.push_back(std::move(request));
  ReleaseSemaphore(m_changes.Get(), 1, nullptr);
  return true;
}

void FlScanner::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the lock, so no Submit can add to the queue after it was cleared.
    m_stopping = true;
    m_queue.clear();
    m_queuedChanges.clear();
  }
  SetEvent(m_stop.Get());
  // A second call finds no threads left and does no harm.
  for (std::thread& thread : m_threads)
    if (thread.joinable()) thread.join();
  m_threads.clear();
  m_pipes.clear();
}

bool FlScanner::TakeChange(FlRequest& request) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_queue.empty()) return false;  // dropped by Stop
  request = std::move(m_queue.front());
  m_queue.pop_front();
  // Forgotten before the file is reported, so a change during the scan is queued anew instead of
  // being merged into a request already taken.
  m_queuedChanges.erase(request.path);
  return true;
}

void FlScanner::Run(ULONG threadIndex) {
  FlControlPipe& pipe = *m_pipes[threadIndex];
  const FlControlPipe::Answerer answer = [this, threadIndex](const FlRequest& request) {
    // Asked for each request: one that arrives after Stop began gets the default outcome,
    // kFlNotRunning.
    return m_stopping ? FlOutcome() : Report(threadIndex, request);
  };
  pipe.Listen();
  // The stop first, then a requester, then the queued changes.
  const HANDLE events[] = {m_stop.Get(), pipe.Event(), m_changes.Get()};
  for (;;) {
    // The lowest signaled index wins, which gives the order of the array its meaning.
    const DWORD signaled = WaitForMultipleObjects(3, events, FALSE, INFINITE);
    if (signaled == WAIT_OBJECT_0 + 1) {
      pipe.Serve(m_stop.Get(), answer);
    } else if (signaled == WAIT_OBJECT_0 + 2) {
      FlRequest request;
      if (TakeChange(request)) Report(threadIndex, request);
    } else {
      break;  // stopping, or the wait failed
    }
  }
  pipe.StopListening();
}

FlOutcome FlScanner::Report(ULONG threadIndex, const FlRequest& request) const {
  FlOutcome outcome;
  // Set first, so a bypassed or excluded request also names its thread.
  outcome.threadIndex = threadIndex;
  if (m_options.IsBypassed(request.processId)) {
    outcome.disposition = kFlBypassed;
    return outcome;
  }
  if (m_options.IsExcluded(request.path)) {
    outcome.disposition = kFlExcluded;
    return outcome;
  }
  // Read once into a local, as the caller may change the callback between the test and the call.
  const FlScanFileCallback callback = m_options.ScanCallback();
  if (callback == nullptr) return outcome;
  // Sharing read, write and delete lets other programs go on using the file during the scan.
  ZynKernelHandle file(
      CreateFileW(request.path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr));
  // The disposition is then still kFlNotRunning.
  if (!file && !request.reportUnopened) return outcome;
  // The callback gets a copy: whatever it does to the value, the driver closes its own handle.
  HANDLE handle = file ? file.Get() : nullptr;
  outcome.result = callback(threadIndex, request.processId, request.path.c_str(), &handle, 0, 0, 0,
                            0, request.flags);
  outcome.disposition = kFlAnswered;
  outcome.fileOpened = static_cast<bool>(file);
  return outcome;
}

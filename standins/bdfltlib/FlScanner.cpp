#include "FlScanner.h"

#include "ZynHandle.h"

FlScanner::FlScanner(const FlOptions& options, ULONG threadCount) : m_options(options) {
  m_threads.reserve(threadCount);
  try {
    for (ULONG index = 0; index < threadCount; ++index)
      m_threads.emplace_back(&FlScanner::Run, this, index);
  } catch (...) {
    Stop();
    throw;
  }
}

FlScanner::~FlScanner() { Stop(); }

bool FlScanner::Submit(FlRequest request) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_stopping) return false;
  if (!request.answer) {
    if (m_queuedChanges.count(request.path) != 0) return true;
    if (m_queuedChanges.size() >= kMaxQueuedChanges) return false;
    m_queuedChanges.insert(request.path);
  }
  m_queue.push_back(std::move(request));
  m_wake.notify_one();
  return true;
}

void FlScanner::Stop() {
  std::deque<FlRequest> dropped;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
    dropped.swap(m_queue);
    m_queuedChanges.clear();
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads)
    if (thread.joinable()) thread.join();
  m_threads.clear();
  for (FlRequest& request : dropped)
    if (request.answer) request.answer->set_value(FlOutcome());
}

void FlScanner::Run(ULONG threadIndex) {
  for (;;) {
    FlRequest request;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      request = std::move(m_queue.front());
      m_queue.pop_front();
      if (!request.answer) m_queuedChanges.erase(request.path);
    }
    const FlOutcome outcome = Report(threadIndex, request);
    if (request.answer) request.answer->set_value(outcome);
  }
}

FlOutcome FlScanner::Report(ULONG threadIndex, const FlRequest& request) const {
  FlOutcome outcome;
  outcome.threadIndex = threadIndex;
  if (m_options.IsBypassed(request.processId)) {
    outcome.disposition = kFlBypassed;
    return outcome;
  }
  if (m_options.IsExcluded(request.path)) {
    outcome.disposition = kFlExcluded;
    return outcome;
  }
  const FlScanFileCallback callback = m_options.ScanCallback();
  if (callback == nullptr) return outcome;
  ZynKernelHandle file(
      CreateFileW(request.path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file && !request.reportUnopened) return outcome;
  // The callback gets a copy: whatever it does to the value, the driver closes its own handle.
  HANDLE handle = file ? file.Get() : nullptr;
  outcome.result = callback(threadIndex, request.processId, request.path.c_str(), &handle, 0, 0, 0,
                            0, request.flags);
  outcome.disposition = kFlAnswered;
  outcome.fileOpened = static_cast<bool>(file);
  return outcome;
}

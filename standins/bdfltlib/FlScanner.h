// The driver's scanner threads: they take requests in arrival order and report each to the scan
// callback with the index of the thread, a handle opened for reading, and the request's flags.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "FlOptions.h"
#include "FlRequest.h"

class FlScanner {
 public:
  // Watch-mode requests waiting at most; further changes are dropped until threads catch up.
  static constexpr size_t kMaxQueuedChanges = 4096;

  FlScanner(const FlOptions& options, ULONG threadCount);
  ~FlScanner();
  FlScanner(const FlScanner&) = delete;
  FlScanner& operator=(const FlScanner&) = delete;

  // Queues a request; false when the scanner stops or the change queue is full. A change of a
  // file that is already queued is merged into the waiting request.
  bool Submit(FlRequest request);
  // Ends the threads after the requests they are serving; the waiting ones get kFlNotRunning.
  void Stop();

 private:
  void Run(ULONG threadIndex);
  FlOutcome Report(ULONG threadIndex, const FlRequest& request) const;

  const FlOptions& m_options;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<FlRequest> m_queue;
  std::set<std::wstring> m_queuedChanges;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

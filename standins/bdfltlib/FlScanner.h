// The driver's scanner threads: they report each request to the scan callback with the index of
// the thread, a handle opened for reading, and the request's flags. Each thread serves an
// instance of the control pipe of its own (a requester is answered by the thread that took the
// connection) and, in between, takes the changes watch mode queued, in arrival order.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "FlControlPipe.h"
#include "FlOptions.h"
#include "FlRequest.h"
#include "ZynHandle.h"

class FlScanner {
 public:
  // Watch-mode requests waiting at most; further changes are dropped until threads catch up.
  static constexpr size_t kMaxQueuedChanges = 4096;

  // Throws when a thread, the pipe or an event cannot be made.
  FlScanner(const FlOptions& options, ULONG threadCount);
  ~FlScanner();
  FlScanner(const FlScanner&) = delete;
  FlScanner& operator=(const FlScanner&) = delete;

  // Queues a change seen in watch mode; false when the scanner stops or the queue is full. A
  // change of a file that is already queued is merged into the waiting request.
  bool Submit(FlRequest request);
  // Ends the threads after the requests they are serving (a requester read meanwhile gets
  // kFlNotRunning); the queued changes are dropped and the pipe goes away.
  void Stop();

 private:
  void Run(ULONG threadIndex);
  bool TakeChange(FlRequest& request);
  FlOutcome Report(ULONG threadIndex, const FlRequest& request) const;

  const FlOptions& m_options;
  ZynKernelHandle m_stop;     // manual-reset event
  ZynKernelHandle m_changes;  // semaphore: one count per queued change
  std::atomic<bool> m_stopping{false};
  std::mutex m_lock;
  std::deque<FlRequest> m_queue;
  std::set<std::wstring> m_queuedChanges;
  std::vector<std::unique_ptr<FlControlPipe>> m_pipes;
  std::vector<std::thread> m_threads;
};

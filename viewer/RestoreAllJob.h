// Restoring every item to its former place on a worker thread: what the restore-all dialog runs
// once the user pressed start. The worker reads its own copy of the items and never touches the
// caller's sequence or its windows: every change of the window (progress, a row that goes, the
// summary) is a call on the view, made on the thread that made the job while the worker waits.
//
//   RestoreAllJob job(list.Items(), store, *this);   // on the window thread
//   job.Start(addToTrustList);
//   // stop button:
//   job.Pause();
//   if (AfxMessageBox(108, MB_OKCANCEL) == IDOK) {
//     job.Cancel();
//     job.WaitForEnd();                             // the worker's calls are handled meanwhile
//     ShowSummary(job.Successes(), job.Failures());
//   } else {
//     job.Resume();
//   }
#pragma once

#include <afx.h>

#include <atomic>

#include "QuarantineItem.h"
#include "QuarantineStore.h"
#include "ZynHandle.h"

// What the restore-all dialog shows of the run. Every call comes on the job's window thread.
class IRestoreAllView {
 public:
  virtual ~IRestoreAllView() = default;
  // The run begins over `count` items: the progress goes from 0 to `count` in steps of 1.
  virtual void OnRestoreAllBegin(int count) = 0;
  // An item was tried, restored or not, and the run was not stopped: its former path is the
  // progress text, and the progress steps once.
  virtual void OnRestoreAllProgress(const QuarantineItem& item) = 0;
  // An item is back at its former place and out of the store: its row goes (also when the run
  // was stopped while it was being restored).
  virtual void OnItemRestored(const QuarantineItem& item) = 0;
  // The run went through every item without being stopped: the summary.
  virtual void OnRestoreAllFinished(int successes, int failures) = 0;
};

class RestoreAllJob {
 public:
  // On the window thread: the items are copied, the store and the view are borrowed.
  RestoreAllJob(const QuarantineItems& items, QuarantineStore& store, IRestoreAllView& view);
  // A worker still running is stopped and waited for.
  ~RestoreAllJob();
  RestoreAllJob(const RestoreAllJob&) = delete;
  RestoreAllJob& operator=(const RestoreAllJob&) = delete;

  // Starts the worker, which goes from the last item to the first; with `addToTrustList` every
  // former path is put on the trusted list first (taken off again for the files that did not
  // come back, unless it was there before). False when it was started already or cannot start.
  bool Start(bool addToTrustList);
  bool IsStarted() const { return m_thread.IsValid(); }
  // Started and not yet ended.
  bool IsRunning() const;

  // Called on the window thread. Pause holds the worker before its next item until Resume or
  // Cancel; Cancel ends it before its next item, the items not restored counting as failures.
  void Pause();
  void Resume();
  void Cancel();
  // Waits for the worker to end, handling its calls on the view meanwhile (never from inside a
  // call on the view: the worker waits for that call to return).
  void WaitForEnd();

  int Successes() const { return m_successes.load(); }
  // Items not restored: refused, or left undone by a stop. Final once the worker has ended.
  int Failures() const { return m_failures.load(); }

 private:
  struct WindowTraits {
    using Type = HWND;
    static Type None() noexcept { return nullptr; }
    static bool IsValid(Type window) noexcept { return window != nullptr; }
    static void Close(Type window) noexcept { DestroyWindow(window); }
  };
  enum RelayCall : WPARAM { kBegin, kProgress, kRestored, kFinished };

  static unsigned __stdcall RestoreAllThreadProc(void* job);
  void Run();
  void RestoreAll();
  // Makes a call on the view from the worker and waits until the window thread has made it.
  void Relay(RelayCall call, int index);
  static LRESULT CALLBACK RelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnRelay(RelayCall call, int index);

  const QuarantineItems m_items;
  QuarantineStore& m_store;
  IRestoreAllView& m_view;
  ZynHandle<WindowTraits> m_relay;  // message-only, on the window thread
  ZynKernelHandle m_thread;
  ZynKernelHandle m_go;  // manual reset: set while the worker may go on
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_addToTrustList{false};
  std::atomic<int> m_successes{0};
  std::atomic<int> m_failures{0};
};

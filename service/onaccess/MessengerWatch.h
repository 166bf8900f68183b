// Files received by instant messengers: when a tracked messenger writes a ".tmp" file, a short
// watcher on its folder reports the first file changed there to the main program ("FN").
#pragma once

#include "ZynHandle.h"
#include <afx.h>
#include <afxmt.h>

#include <memory>
#include <vector>

#include "OnAccessHost.h"
#include "PidKindMap.h"

class CMessengerWatch {
 public:
  // Watchers end on `stopEvent` (held by a duplicate of its own) or when this object goes.
  CMessengerWatch(OnAccessEnvironment& env, CPidKindMap& kinds, HANDLE stopEvent);
  ~CMessengerWatch();
  CMessengerWatch(const CMessengerWatch&) = delete;
  CMessengerWatch& operator=(const CMessengerWatch&) = delete;

  // 1 when the process is a tracked messenger; *watchStarted tells whether a watcher started.
  BOOL TrackMessengerTmpFile(DWORD processId, LPCWSTR path, ULONG flags, BOOL* watchStarted);

  // Watchers still running.
  size_t RunningWatchers();

 private:
  struct Watcher;
  static DWORD WINAPI WatchThread(void* parameter);
  bool WatchReceivedFiles(Watcher& watcher);
  bool StartWatcher(const CString& folder);
  void ReapEndedWatchers();

  OnAccessEnvironment& m_env;
  CPidKindMap& m_kinds;
  ZynKernelHandle m_stopEvent;  // the service's
  ZynKernelHandle m_endEvent;   // this object's end
  CCriticalSection m_lock;
  std::vector<std::unique_ptr<ZynKernelHandle>> m_threads;
};

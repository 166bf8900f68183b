// Infected-file handling: what happens to a file the on-access check found infected. The cloud
// white list may clear it first; otherwise the web white list, a quarantine copy, disinfection
// of "Win32." threats and deletion are tried in order, and every outcome goes to the real-time
// protection log and to the main program ("ST"). The copy, the disinfection and the deletion go
// through one handle on the file (CScannedFile), so that they reach the object that was scanned:
// a path that leads elsewhere now (a folder replaced by a link) is left alone.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <deque>
#include <string>
#include <unordered_set>

#include "OnAccessHost.h"
#include "OnAccessItems.h"

class COnAccessCheck;
class CScannedFile;
struct BDScanResult;
struct BDEngineResult;

class CInfectedFileHandler {
 public:
  CInfectedFileHandler(OnAccessEnvironment& env, COnAccessCheck& check) : m_env(env), m_check(check) {}
  CInfectedFileHandler(const CInfectedFileHandler&) = delete;
  CInfectedFileHandler& operator=(const CInfectedFileHandler&) = delete;

  // The worker's pass over the infected files found since the last one.
  void HandleInfectedQueue();
  // The net-query thread's step: asks the cloud about the waiting files.
  void QueryNet(bool quitting);
  // 1 when the item was dealt with, 0 when it was dropped without a record.
  BOOL OnHandleInfectFile(InfectedItem& item);
  // After the worker's own scan of a queued file found a threat (the worker context's head);
  // `state` is the file's state in the cache.
  void HandleQueuedInfection(const BDScanResult& result, const FileStateRef& state);
  void OnHandleInfectFileResult(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome);

  // An infected file found by the worker's queued scans, waiting for the cloud.
  void Append(InfectedItem item) { m_InfectedList.push_back(std::move(item)); }
  // Protection went off: the worker's items are dropped unhandled.
  void DropWorkerList() { m_InfectedList.clear(); }
  // The output object goes: every waiting item is dropped.
  void DiscardAll();
  size_t WaitingForCloud();

  // The engine result callback of the worker's queued scans (context: the worker context).
  static void QueuedScanCallback(BDEngineResult* result, int* answer, void* context);
  static bool IsOnCdRom(LPCWSTR path);

 private:
  void SendToCloud();
  // The quarantine copy, then disinfection (`cleaned` is its outcome) or deletion, the copy coming
  // back out of the store when the file stays; null when the file is gone already.
  LPCWSTR Handle(const CString& path, LPCWSTR threat, LPCWSTR cleaned, const FileStateRef& state);
  bool Disinfect(CScannedFile& file);
  // Through the handle; a file held by another process without sharing deletion takes the
  // forced delete when its folder is the one named.
  void Delete(CScannedFile& file);
  bool AutoHandles(LONG sync, LPCWSTR path) const;

  OnAccessEnvironment& m_env;
  COnAccessCheck& m_check;
  std::deque<InfectedItem> m_InfectedList;  // the worker's own
  CCriticalSection m_netLock;
  std::deque<InfectedItem> m_NetQueryQueue;
  CCriticalSection m_confirmedLock;
  std::deque<InfectedItem> m_ConfirmedQueue;
};

// Removes earlier items whose path comes again later, so that the latest of each file stays.
template <typename Item>
void KeepLatestByPath(std::deque<Item>& items) {
  std::deque<Item> kept;
  std::unordered_set<std::wstring> seen;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (seen.insert(static_cast<LPCWSTR>(it->path)).second) kept.push_front(std::move(*it));
  }
  items.swap(kept);
}

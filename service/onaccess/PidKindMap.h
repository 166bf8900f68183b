// Processes the service tracks by kind (kind 1: an instant messenger whose ".tmp" files are
// watched); written by the service loop, read by the driver's threads.
#pragma once

#include <windows.h>

#include <map>

#include "RWSpinLock.h"

enum : LONG { kPidKindMessenger = 1 };

class CPidKindMap {
 public:
  void Set(DWORD processId, LONG kind) {
    {
      CSharedSpinLock shared(m_lock);
      auto found = m_kinds.find(processId);
      if (found != m_kinds.end()) {
        InterlockedExchange(&found->second, kind);
        return;
      }
    }
    CExclusiveSpinLock exclusive(m_lock);
    m_kinds.emplace(processId, kind);
  }
  // 0 when absent.
  LONG Get(DWORD processId) {
    CSharedSpinLock shared(m_lock);
    auto found = m_kinds.find(processId);
    return found == m_kinds.end() ? 0 : found->second;
  }

 private:
  RWSpinLock m_lock;
  std::map<DWORD, volatile LONG> m_kinds;
};

/*
 * Keeps a scan task's state, options and path queue for the threads that share them: options and
 * paths are copied in and out under one lock, while the state is stored with an interlocked write.
 */
#include "ScanTaskBase.h"

CScanTaskBase::CScanTaskBase() : m_state(kTaskNoEngine), m_options() {}

void CScanTaskBase::SetState(LONG state, bool notify) {
  // While the receiver is being told, State() still gives the previous value.
  if (notify) NotifyStateChanged(m_state, state);
  InterlockedExchange(&m_state, state);
}

void CScanTaskBase::SetParameters(const EngineOptions& options) {
  CSingleLock lock(&m_lock, TRUE);
  m_options = options;
}

void CScanTaskBase::GetParameters(EngineOptions& out) {
  CSingleLock lock(&m_lock, TRUE);
  out = m_options;
}

void CScanTaskBase::AddPath(const CString& path) {
  CSingleLock lock(&m_lock, TRUE);
  m_paths.push_back(path);
}

bool CScanTaskBase::PopPath(CString& out) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_paths.empty()) return false;
  out = m_paths.front();
  m_paths.pop_front();
  return true;
}

void CScanTaskBase::ClearPathQueue() {
  CSingleLock lock(&m_lock, TRUE);
  m_paths.clear();
}

std::deque<CString> CScanTaskBase::CopyPathQueue() {
  CSingleLock lock(&m_lock, TRUE);
  return m_paths;
}

/*
 * Holds the state that the threads handing in task commands share with the thread that runs them:
 * a first-in first-out queue, and the events pointer with its scan type, each object under its own
 * lock. The two engine callbacks take one process-wide lock instead, read the context pair from
 * their user data and forward to its events. Code that changes the pair under that lock therefore
 * never does so in the middle of a callback.
 */
#include "ScanTaskHolders.h"

#include "IScanTaskEvents.h"

void ScanCommandQueue::Push(DWORD command, int argument) {
  CSingleLock lock(&m_lock, TRUE);
  m_commands.push_back(ScanCommand{command, argument});
}

bool ScanCommandQueue::Pop(ScanCommand& out) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_commands.empty()) return false;
  out = m_commands.front();
  m_commands.pop_front();
  return true;
}

void ScanCommandQueue::Clear() {
  CSingleLock lock(&m_lock, TRUE);
  m_commands.clear();
}

void ScanEventsHolder::Set(IScanTaskEvents* events, int type) {
  CSingleLock lock(&m_lock, TRUE);
  m_events = events;
  m_type = type;
}

// The lock covers only this read: a Set between this call and GetType gives the events of one scan
// and the type of another.
IScanTaskEvents* ScanEventsHolder::GetEvents() {
  CSingleLock lock(&m_lock, TRUE);
  return m_events;
}

int ScanEventsHolder::GetType() {
  CSingleLock lock(&m_lock, TRUE);
  return m_type;
}

CCriticalSection& EngineCallbackLock() {
  static CCriticalSection lock;
  return lock;
}

void EngineObjectCallback(BDEngineResult* object, int* answer, void* pair) {
  CSingleLock lock(&EngineCallbackLock(), TRUE);
  const EngineContextPair* context = static_cast<const EngineContextPair*>(pair);
  // With a null pair or null events the object is dropped and the answer stays as the engine
  // passed it.
  if (context && context->events) context->events->OnScanObject(object, answer, context->context);
}

void EngineProgressCallback(int kind, int number, CString* text, int* answer, void* pair) {
  CSingleLock lock(&EngineCallbackLock(), TRUE);
  const EngineContextPair* context = static_cast<const EngineContextPair*>(pair);
  if (context && context->events)
    context->events->OnEngineProgress(static_cast<DWORD>(kind), static_cast<DWORD>(number),
                                      static_cast<DWORD>(reinterpret_cast<UINT_PTR>(text)),
                                      static_cast<DWORD>(reinterpret_cast<UINT_PTR>(answer)), context->context);
}

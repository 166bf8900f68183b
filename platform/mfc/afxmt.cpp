/*
 * Wraps a Win32 critical section as a lock object and ties a lock to a scope, with m_bAcquired
 * deciding whether the destructor has anything to release.
 */
#include "afxmt.h"

CCriticalSection::CCriticalSection() { ::InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD) { return Lock(); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_bAcquired(FALSE) {
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_bAcquired && m_pObject) m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // A failed unlock leaves m_bAcquired set.
  if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

// MFC's synchronisation classes. CSingleLock holds one lock for a scope:
//   CSingleLock lock(&m_lock, TRUE);   // locked here, unlocked when `lock` goes
#pragma once

#include <windows.h>

class CSyncObject {
 public:
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  virtual ~CSyncObject() = default;

  // TRUE when the object was acquired within `timeout` milliseconds.
  virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
  virtual BOOL Unlock() = 0;

 protected:
  CSyncObject() = default;
};

class CCriticalSection : public CSyncObject {
 public:
  CCriticalSection();
  ~CCriticalSection() override;

  // Critical sections have no time-out: Lock always waits and answers TRUE.
  BOOL Lock() { ::EnterCriticalSection(&m_sect); return TRUE; }
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock() override { ::LeaveCriticalSection(&m_sect); return TRUE; }

  operator CRITICAL_SECTION*() { return &m_sect; }

  CRITICAL_SECTION m_sect;
};

class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  ~CSingleLock();

  // Locking a held lock, or unlocking one not held, does nothing and answers TRUE.
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired;
};

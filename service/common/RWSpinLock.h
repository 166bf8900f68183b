// A reader/writer lock that never blocks in the kernel: every wait is an interlocked attempt
// followed by a 10 ms sleep. It suits short critical sections such as one map search or insert.
#pragma once

#include <windows.h>

class RWSpinLock {
 public:
  RWSpinLock() = default;
  RWSpinLock(const RWSpinLock&) = delete;
  RWSpinLock& operator=(const RWSpinLock&) = delete;

  void AcquireShared() {
    TakeGate();
    while (InterlockedCompareExchange(&m_writer, 0, 0) != 0) Sleep(10);
    InterlockedIncrement(&m_readers);
    InterlockedExchange(&m_gate, 0);
  }
  void ReleaseShared() {
    for (LONG readers = m_readers; readers > 0; readers = m_readers) {
      if (InterlockedCompareExchange(&m_readers, readers - 1, readers) == readers) return;
    }
  }
  // A writer holding the gate keeps new readers out while the present ones leave.
  void AcquireExclusive() {
    TakeGate();
    while (InterlockedCompareExchange(&m_readers, 0, 0) != 0) Sleep(10);
    while (InterlockedCompareExchange(&m_writer, 1, 0) != 0) Sleep(10);
    InterlockedExchange(&m_gate, 0);
  }
  void ReleaseExclusive() { InterlockedExchange(&m_writer, 0); }

 private:
  void TakeGate() {
    while (InterlockedCompareExchange(&m_gate, 1, 0) != 0) Sleep(10);
  }

  volatile LONG m_writer = 0;   // 1 while a writer holds the lock
  volatile LONG m_readers = 0;  // readers inside
  volatile LONG m_gate = 0;     // 1 while one thread is entering
};

class CSharedSpinLock {
 public:
  explicit CSharedSpinLock(RWSpinLock& lock) : m_lock(lock) { m_lock.AcquireShared(); }
  ~CSharedSpinLock() { m_lock.ReleaseShared(); }
  CSharedSpinLock(const CSharedSpinLock&) = delete;
  CSharedSpinLock& operator=(const CSharedSpinLock&) = delete;

 private:
  RWSpinLock& m_lock;
};

class CExclusiveSpinLock {
 public:
  explicit CExclusiveSpinLock(RWSpinLock& lock) : m_lock(lock) { m_lock.AcquireExclusive(); }
  ~CExclusiveSpinLock() { m_lock.ReleaseExclusive(); }
  CExclusiveSpinLock(const CExclusiveSpinLock&) = delete;
  CExclusiveSpinLock& operator=(const CExclusiveSpinLock&) = delete;

 private:
  RWSpinLock& m_lock;
};

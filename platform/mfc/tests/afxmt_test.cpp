/*
 * Checks the critical section and its scoped lock: one test follows the lock's state through
 * repeated calls, the other lets eight threads increment one plain counter.
 */
#include <afxmt.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SyncTest, SingleLockTracksItsState) {
  CCriticalSection section;
  {
    CSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());  // already held: not entered twice
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    // Unlocking a lock that is not held also answers TRUE.
    EXPECT_TRUE(lock.Unlock());
    CSingleLock held(&section, TRUE);
    EXPECT_TRUE(held.IsLocked());
  }
  // Every lock above was released: another thread can take the section.
  bool taken = false;
  // It takes a second thread, because a critical section lets its owner enter again.
  std::thread([&] {
    taken = TryEnterCriticalSection(section) != FALSE;
    if (taken) section.Unlock();
  }).join();
  EXPECT_TRUE(taken);
}

TEST(SyncTest, CriticalSectionExcludesOtherThreads) {
  CCriticalSection section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CSingleLock lock(&section, TRUE);
        // Reading and writing separately means that missing exclusion would lose increments and
        // leave less than 160000.
        long seen = counter;
        if (i % 1000 == 0) SwitchToThread();  // invite a racing thread in
        counter = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 20000);
}

}  // namespace

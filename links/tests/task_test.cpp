// Background tasks: one thread per task, deletion by the reaper on this thread's message loop,
// and StopAll with tasks that stop when told and one that does not.
#include <gtest/gtest.h>

#include <atomic>

#include "InvokeTask.h"

namespace {

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<bool> deleted{false};
  HANDLE thread = nullptr;  // the task thread, duplicated by Run
};

class ProbeTask : public CInvokeTask {
 public:
  enum Kind { kReturns, kStopsWhenTold, kIgnoresStop };
  ProbeTask(Probe& probe, Kind kind) : m_probe(probe), m_kind(kind) {}
  ~ProbeTask() override { m_probe.deleted = true; }

 protected:
  void Run() override {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_probe.thread,
                    0, FALSE, DUPLICATE_SAME_ACCESS);
    ++m_probe.runs;
    while (m_kind == kIgnoresStop || (m_kind == kStopsWhenTold && !IsStopRequested()))
      Sleep(10);
  }

 private:
  Probe& m_probe;
  Kind m_kind;
};

// Serves this thread's message loop until `done` holds or 20 s passed.
template <typename Done>
bool PumpUntil(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
    Sleep(10);
  }
  return done();
}

class InvokeTaskTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CInvokeTaskManager::Instance().StopAll();
    for (Probe* probe : {&a_, &b_})
      if (probe->thread)
        CloseHandle(probe->thread);
  }
  Probe a_, b_;
};

TEST_F(InvokeTaskTest, StartRunsOneThreadAndTheReaperDeletesTheEndedTask) {
  ProbeTask* task = new ProbeTask(a_, ProbeTask::kReturns);
  EXPECT_TRUE(task->Start());
  EXPECT_TRUE(task->Start()) << "a second start is a no-op";
  ASSERT_TRUE(PumpUntil([&] { return a_.deleted.load(); })) << "the reaper deletes the task";
  EXPECT_EQ(a_.runs, 1);
  // With no task left the reaper's timer is gone: no timer message comes any more.
  Sleep(1500);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(InvokeTaskTest, StopAllStopsTheWillingAndTerminatesTheRest) {
  ProbeTask* willing = new ProbeTask(a_, ProbeTask::kStopsWhenTold);
  ProbeTask* stubborn = new ProbeTask(b_, ProbeTask::kIgnoresStop);
  ASSERT_TRUE(willing->Start());
  ASSERT_TRUE(stubborn->Start());
  ASSERT_TRUE(PumpUntil([&] { return a_.runs == 1 && b_.runs == 1; }));
  ASSERT_FALSE(a_.deleted || b_.deleted) << "the reaper leaves running tasks alone";
  CInvokeTaskManager::Instance().StopAll();
  EXPECT_TRUE(a_.deleted && b_.deleted);
  EXPECT_EQ(WaitForSingleObject(a_.thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b_.thread, 0), WAIT_OBJECT_0) << "terminated";
}

TEST_F(InvokeTaskTest, CancelSetsTheStopFlag) {
  ProbeTask task(a_, ProbeTask::kReturns);
  EXPECT_EQ(task.IsStopRequested(), 0);
  task.Cancel();
  EXPECT_NE(task.IsStopRequested(), 0);
  EXPECT_FALSE(CInvokeTaskManager::Instance().Add(nullptr));
}

}  // namespace

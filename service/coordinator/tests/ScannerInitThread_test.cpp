// The scanner-initialisation task: told to stop while the engine starts, it lets the start run to
// its end and then ends by itself; it is never ended by force inside the engine.
#include "ScannerInitThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ProtectionFlags.h"
#include "ScanTaskFakes.h"
#include "ZynHandle.h"

namespace {

TEST(ScannerInitThread, AStopDuringTheEngineStartLetsTheStartFinish) {
  scantest::FakeEngine engine;
  ZynKernelHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ZynKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> calls{0}, returned{0};
  engine.onInitialize = [&] {
    ++calls;
    SetEvent(inside.Get());
    WaitForSingleObject(release.Get(), 30000);
    ++returned;
    return 1;  // not up yet: without the stop it would try again
  };
  CScannerInitThread task([&] { return &engine; });
  ASSERT_TRUE(task.StartOwned());
  ASSERT_EQ(WaitForSingleObject(inside.Get(), 30000), WAIT_OBJECT_0);
  task.Cancel();
  EXPECT_FALSE(task.WaitForEnd(300)) << "still inside the engine's start";
  SetEvent(release.Get());
  EXPECT_TRUE(task.WaitForEnd(10000));
  EXPECT_EQ(returned.load(), 1) << "the engine's start ran to its end";
  EXPECT_EQ(calls.load(), 1) << "and no new attempt followed the stop";
  EXPECT_EQ(static_cast<LONG>(g_nScannerState), 1);
}

}  // namespace

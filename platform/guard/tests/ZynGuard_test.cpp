/*
 * Runs calls through ZynGuardedCall that return, fault, throw or overflow the stack, most of them
 * in zyn_guard_fault.dll, and checks the answers. The DLL is loaded once for the suite, and Entry
 * looks its functions up by name; the type given there must match the export. Some tests also
 * compare the head of the thread's SEH chain before and after, because a guard's frame left on the
 * chain would point into a dead stack frame.
 */
#include "ZynGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// fs:[0] holds the chain's head on 32-bit x86 only.
void* SehChainHead() {
  void* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

class GuardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dll = LoadLibraryW(L"zyn_guard_fault.dll");
    ASSERT_NE(s_dll, nullptr);
  }
  static void TearDownTestSuite() { FreeLibrary(s_dll); }

  template <class T>
  static T Entry(const char* name) {
    FARPROC entry = GetProcAddress(s_dll, name);
    EXPECT_NE(entry, nullptr) << name;
    return reinterpret_cast<T>(reinterpret_cast<void*>(entry));
  }

  static HMODULE s_dll;
};
HMODULE GuardTest::s_dll = nullptr;

using IntFn = int(__stdcall*)();
using VoidFn = void(__stdcall*)();

TEST_F(GuardTest, AnswersTrueForACallThatReturns) {
  auto add = Entry<int(__stdcall*)(int, int)>("Add");
  int sum = 0;
  EXPECT_TRUE(ZynGuardedCall([&] { sum = add(2, 3); }));
  EXPECT_EQ(sum, 5);
}

TEST_F(GuardTest, FaultsAndExceptionsInsideTheDllAnswerFalse) {
  auto divide = Entry<int(__stdcall*)(int)>("DivideBy");
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // Overflow is listed twice because an overflow uses up the stack's guard page, which makes the
  // second one a different case.
  const Case cases[] = {
      {"ReadNull", [] { Entry<IntFn>("ReadNull")(); }},
      {"WriteWild", [] { Entry<VoidFn>("WriteWild")(); }},
      {"DivideBy", [&] { divide(0); }},
      {"ThrowCpp", [] { Entry<VoidFn>("ThrowCpp")(); }},
      {"RaiseSoftware", [] { Entry<VoidFn>("RaiseSoftware")(); }},
      {"Overflow", [] { Entry<int(__stdcall*)(int)>("Overflow")(0); }},
      {"Overflow again", [] { Entry<int(__stdcall*)(int)>("Overflow")(0); }},
  };
  void* chain = SehChainHead();
  for (const Case& c : cases) {
    EXPECT_FALSE(ZynGuardedCall(c.call)) << c.name;
    // The guard must have unlinked its frame on the failure path as well.
    EXPECT_EQ(SehChainHead(), chain) << c.name;
  }
  // The thread goes on working after all of them.
  int quotient = 0;
  EXPECT_TRUE(ZynGuardedCall([&] { quotient = divide(1); }));
  EXPECT_EQ(quotient, 1);
}

TEST_F(GuardTest, CatchesExceptionsOfTheCallersOwnCode) {
  // These are caught by the catch (...) around the lambda and do not get as far as the SEH frame.
  EXPECT_FALSE(ZynGuardedCall([] { throw 42; }));
  EXPECT_FALSE(ZynGuardedCall([] { throw std::logic_error("x"); }));
}

TEST_F(GuardTest, FaultInACallbackPassesTheDllsFrames) {
  auto callBack = Entry<void(__stdcall*)(void (*)(void*), void*)>("CallBack");
  EXPECT_FALSE(ZynGuardedCall([&] {
    callBack([](void*) {
      // The pointer itself is volatile, so the compiler cannot rely on its being null and drop or
      // replace the write.
      volatile int* volatile address = nullptr;
      *address = 0;
    }, nullptr);
  }));
}

TEST_F(GuardTest, InnerHandlersComeFirstAndGuardsNest) {
  // The DLL guards its own fault: the outer call succeeds.
  int answer = 0;
  // The DLL's guard sits nearer the head of the chain and sees the fault first, so its caller gets
  // a normal return with 7.
  EXPECT_TRUE(ZynGuardedCall([&] { answer = Entry<IntFn>("FaultAndRecover")(); }));
  EXPECT_EQ(answer, 7);

  // An inner guard that recovered, then a fault that only the outer guard sees.
  bool inner = true;
  EXPECT_FALSE(ZynGuardedCall([&] {
    // Once the inner guard has recovered, the outer frame is the head of the chain again and
    // catches the next fault. inner was stored before that fault and keeps its false.
    inner = ZynGuardedCall([] { Entry<IntFn>("ReadNull")(); });
    Entry<IntFn>("ReadNull")();
  }));
  EXPECT_FALSE(inner);
}

TEST_F(GuardTest, ThreadsFaultIndependently) {
  auto readNull = Entry<IntFn>("ReadNull");
  auto add = Entry<int(__stdcall*)(int, int)>("Add");
  std::atomic<int> faults{0}, sums{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      void* chain = SehChainHead();
      for (int i = 0; i < 500; ++i) {
        if (!ZynGuardedCall([&] { readNull(); })) ++faults;
        int sum = 0;
        if (ZynGuardedCall([&] { sum = add(i, 1); }) && sum == i + 1) ++sums;
      }
      // A damaged chain must spoil the total: at most 4000 increments cannot bring -1000000 back
      // to the expected 4000.
      if (SehChainHead() != chain) faults = -1000000;
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight threads with 500 rounds each give 4000 faults and as many right sums.
  EXPECT_EQ(faults.load(), 8 * 500);
  EXPECT_EQ(sums.load(), 8 * 500);
}

}  // namespace

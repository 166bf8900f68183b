// The thread error record: raising, the one-line text form and the process-wide registry
// shared by an executable and a DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "PeFixture.h"
#include "ZBErrObj.h"
#include "ZBErrorRegistry.h"
#include "ZBTestSupport.h"

using zbtest::LastError;
using zbtest::Utf8;

namespace {

// Name of the environment variable through which a process publishes its registry. The value is
// the process id and the registry's address, both in hex with a colon between them, as the child
// test checks.
constexpr wchar_t kVariable[] = L"(\">)^&~,$?`.;/@\\+|!<[%*]_ {'}#:";

// The system form takes its code from the thread's last error, so SetLastError must come directly
// before the raise. The text goes through %ls so that a percent sign in it is not read as a
// format. ZBCallBoundary returns false because its body raised.
void RaiseSys(DWORD code, const std::wstring& text) {
  SetLastError(code);
  EXPECT_FALSE(ZBCallBoundary([&] { ZB_THROW_SYS(L"%ls", text.c_str()); }));
}

// Here the code is an argument of the raise, so the last error plays no part.
void RaiseApp(LONG code, const std::wstring& text) {
  EXPECT_FALSE(ZBCallBoundary([&] { ZB_THROW_APP(code, L"%ls", text.c_str()); }));
}

// Gives access to fields that LastError does not return, such as the time, the source line, the
// module and the truncation mark.
const ZBErrorRecord& Record() { return ZBErrorRegistry::GetThreadRecord()->record; }

// Walks the ring from its sentinel until First or Next gives null. The tests call it after waiting
// for their threads to end, so the ring is not changing meanwhile.
bool NodeListed(DWORD threadId) {
  ZBErrorRegistry* registry = ZBErrorRegistry::Current();
  ZBTLRing<ZBErrorNode> ring(&registry->sentinel);
  for (ZBErrorNode* node = ring.First(); node; node = ring.Next(node)) {
    if (node->threadId == threadId) return true;
  }
  return false;
}

// The check has to run inside the worker, because the record belongs to the thread that raised.
// The result travels out as the exit code, 0 for success.
DWORD WINAPI RaiseInWorker(void*) {
  RaiseApp(22, L"worker");
  return LastError().code == 22 ? 0 : 1;
}

// The kind is thrown away; what counts is the record lookup that the query makes in a new thread.
DWORD WINAPI LookUpOnce(void*) {
  ZBGetLastErrorKind();
  return 0;
}

// A missing variable gives an empty string, because the buffer starts zeroed and the call then
// leaves no value in it.
std::wstring VariableValue() {
  wchar_t value[64] = {};
  GetEnvironmentVariableW(kVariable, value, 64);
  return value;
}

}  // namespace

TEST(ErrorRecord, TextFormIsOneByteExactLine) {
  RaiseApp(7, L"坏数据");
  const ZBErrorRecord& r = Record();
  wchar_t expected[ZB_ERROR_TEXT_CHARS];
  // Time and source line differ from run to run, so they are taken from the record itself; the
  // test therefore fixes the order, padding and separators of the fields. The field before APP is
  // empty for this error.
  swprintf(expected, ZB_ERROR_TEXT_CHARS, L"0|%04hu-%02hu-%02hu|%02hu:%02hu:%02hu|ZBErrObjTest.cpp|%u||APP|7|坏数据",
           r.time.wYear, r.time.wMonth, r.time.wDay, r.time.wHour, r.time.wMinute, r.time.wSecond, r.line);
  const auto error = LastError();
  EXPECT_EQ(error.kind, ZBE_APP);
  EXPECT_EQ(error.code, 7);
  EXPECT_EQ(Utf8(error.line), Utf8(expected));
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(r.time.wYear, now.wYear);  // UTC
}

TEST(ErrorRecord, SysRecordAppendsTheSystemTextAndKeepsTheCode) {
  // The module is the DLL that supplies the message text; it is empty where the system's own
  // messages contain the code.
  struct Case {
    DWORD code;
    const wchar_t* module;
  } cases[] = {
      {0, L""}, {5, L""}, {2102, L"netmsg.dll"}, {12029, L"wininet.dll"}, {0xC00E0001, L"mqutil.dll"},
  };
  for (const Case& c : cases) {
    RaiseSys(c.code, L"打开失败");
    // The last error is read first, since the calls that follow could change it.
    EXPECT_EQ(GetLastError(), c.code);
    const auto error = LastError();
    SCOPED_TRACE(Utf8(error.line));
    EXPECT_EQ(error.kind, ZBE_SYS);
    // 0xC00E0001 is negative as a signed 32-bit code, so the comparison is made on DWORDs.
    EXPECT_EQ(static_cast<DWORD>(error.code), c.code);
    EXPECT_STREQ(Record().module, c.module);
    // rfind with position 0 tests for a prefix. The next check then shows that some system text
    // follows the two dashes.
    EXPECT_EQ(error.message.rfind(L"打开失败--", 0), 0u);
    EXPECT_GT(error.message.size(), wcslen(L"打开失败--"));
    EXPECT_EQ(error.message.find_first_of(L"\r\n"), std::wstring::npos);  // first line only
  }
  RaiseSys(0, L"x");
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"x--操作成功完成"));
  RaiseSys(5, L"x");
  EXPECT_EQ(LastError().message.find(L"无系统错误信息"), std::wstring::npos);  // code 5 has a system text
}

TEST(ErrorRecord, LongTextsAreTruncatedAsEachKindRequires) {
  // The message holds at most 255 characters, and this suffix takes 8: two dashes and six
  // characters of text.
  const std::wstring system = L"--操作成功完成";  // code 0
  struct Case {
    bool sys;
    size_t length;
    std::wstring expected;  // message, with the caller's text as 'a's
    DWORD truncated;
  } cases[] = {
      {true, 300, L"", 1},
      {true, 256, L"", 1},
      {true, 255, std::wstring(255, L'a'), 1},
      {true, 254, std::wstring(254, L'a'), 1},
      {true, 253, std::wstring(253, L'a') + L"--", 1},
      {true, 250, std::wstring(250, L'a') + L"--操作成", 1},
      {true, 100, std::wstring(100, L'a') + system, 0},
      {false, 300, std::wstring(255, L'a'), 1},
      {false, 255, std::wstring(255, L'a'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::wstring text(c.length, L'a');
    if (c.sys) {
      RaiseSys(0, text);
    } else {
      RaiseApp(1, text);
    }
    EXPECT_EQ(Utf8(Record().message), Utf8(c.expected));
    EXPECT_EQ(Record().truncated, c.truncated);
  }
}

TEST(ErrorRecord, BarsInTheMessageBecomeBlanksInLineAndRecord) {
  RaiseApp(1, L"a|b||c");
  const auto error = LastError();
  EXPECT_EQ(error.message, L"a b  c");
  EXPECT_STREQ(Record().message, L"a b  c");
  // The line has nine fields and so eight separators. A bar surviving from the message would raise
  // the count and break a reader that splits on bars.
  EXPECT_EQ(std::count(error.line.begin(), error.line.end(), L'|'), 8);
}

TEST(ErrorRecord, OutOfMemoryIsSysCodeEight) {
  // No last error is set beforehand: the raise itself has to supply code 8 and leave it as the
  // thread's last error.
  EXPECT_FALSE(ZBCallBoundary([] { ZB_THROW_OOM(); }));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  const auto error = LastError();
  EXPECT_EQ(error.kind, ZBE_SYS);
  EXPECT_EQ(error.code, 8);
  EXPECT_EQ(error.message.rfind(L"内存空间不足--", 0), 0u);
}

TEST(ErrorRecord, QueriesLeaveLastErrorAndErrnoAlone) {
  // Arbitrary values that the queries would hardly produce themselves. Code handling a failure can
  // then ask for the record first and still read its own error codes.
  SetLastError(1234);
  errno = 42;
  ZBGetLastErrorKind();
  wchar_t text[ZB_ERROR_TEXT_CHARS];
  LONG code;
  ZBGetLastErrorText(&code, text);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(errno, 42);
}

TEST(ErrorRecord, RethrowCarriesTheInnerKind) {
  RaiseApp(2, L"inner");
  THREADERRORTYPE caught = ZBE_NON;
  try {
    // No exception is active at this point, because the boundary inside RaiseApp has already ended
    // the first one. The kind must come from the thread's record.
    ZBRethrowLastError();
  } catch (THREADERRORTYPE kind) {
    caught = kind;
  }
  EXPECT_EQ(caught, ZBE_APP);
}

TEST(ErrorRegistry, EachThreadHasItsOwnRecordAndDeadThreadsAreReaped) {
  RaiseApp(11, L"main");
  DWORD workerId = 0;
  HANDLE worker = CreateThread(nullptr, 0, RaiseInWorker, nullptr, 0, &workerId);
  ASSERT_NE(worker, nullptr);
  WaitForSingleObject(worker, INFINITE);
  // Starting at 1 makes a failed GetExitCodeThread count as a failure of the worker.
  DWORD exitCode = 1;
  GetExitCodeThread(worker, &exitCode);
  CloseHandle(worker);
  EXPECT_EQ(exitCode, 0u);
  // The worker raised 22 in the meantime; a record shared between threads would show that here.
  EXPECT_EQ(LastError().code, 11);
  EXPECT_TRUE(NodeListed(workerId));  // kept after its thread ended

  // Another thread's first lookup walks the list and frees the dead thread's node.
  DWORD probeId = 0;
  HANDLE probe = CreateThread(nullptr, 0, LookUpOnce, nullptr, 0, &probeId);
  ASSERT_NE(probe, nullptr);
  WaitForSingleObject(probe, INFINITE);
  CloseHandle(probe);
  // The system may give the probe the dead worker's thread id. The probe's own node would then
  // match, and the list could not tell whether the worker's node was freed.
  if (probeId != workerId) {
    EXPECT_FALSE(NodeListed(workerId));
  }
}

TEST(ErrorRegistry, ExecutableAndDllShareOneRecord) {
  using RaiseFn = void (*)(LONG, const wchar_t*);
  using ReadFn = THREADERRORTYPE (*)(LONG*, wchar_t*);
  using RegistryFn = void* (*)();
  ZBErrorRegistry* registry = ZBErrorRegistry::Current();
  ASSERT_NE(registry, nullptr);
  // The count is compared relative to this value, so the test does not depend on how many modules
  // are attached already.
  const DWORD modulesBefore = registry->moduleCount;

  HMODULE dll = LoadLibraryW(L"zb_errtest.dll");
  ASSERT_NE(dll, nullptr);
  auto raise = reinterpret_cast<RaiseFn>(reinterpret_cast<void*>(GetProcAddress(dll, "ZBTestDllRaise")));
  auto read = reinterpret_cast<ReadFn>(reinterpret_cast<void*>(GetProcAddress(dll, "ZBTestDllRead")));
  auto dllRegistry = reinterpret_cast<RegistryFn>(reinterpret_cast<void*>(GetProcAddress(dll, "ZBTestDllRegistry")));
  ASSERT_TRUE(raise && read && dllRegistry);
  // The DLL has its own copy of the library, so equal addresses prove that its copy found the
  // existing registry instead of building a second one.
  EXPECT_EQ(dllRegistry(), registry);
  EXPECT_EQ(registry->moduleCount, modulesBefore + 1);

  // Both directions are tried on one thread: raise here and read in the DLL, then raise in the DLL
  // and read here.
  RaiseApp(41, L"from the executable");
  LONG code = 0;
  wchar_t text[ZB_ERROR_TEXT_CHARS] = {};
  EXPECT_EQ(read(&code, text), ZBE_APP);
  EXPECT_EQ(code, 41);
  // The leading bar makes sure that the message begins its field and has nothing in front of it.
  EXPECT_NE(std::wstring(text).find(L"|from the executable"), std::wstring::npos);

  raise(42, L"from the DLL");
  const auto error = LastError();
  EXPECT_EQ(error.code, 42);
  EXPECT_EQ(error.message, L"from the DLL");

  // From here on raise, read and dllRegistry point into unloaded code and must not be called.
  FreeLibrary(dll);
  EXPECT_EQ(ZBErrorRegistry::Current(), registry);
  EXPECT_EQ(registry->moduleCount, modulesBefore);
  EXPECT_EQ(LastError().code, 42);  // the registry outlived the DLL's exit
  EXPECT_FALSE(VariableValue().empty());
}

TEST(ErrorRegistry, ChildProcessBuildsItsOwnRegistry) {
  wchar_t expected[32];
  // The prefix is the process id in hex with the colon. A child receives this value but has
  // another id, which is how it can tell that the registry is not its own.
  swprintf(expected, 32, L"%x:", static_cast<unsigned>(GetCurrentProcessId()));
  ASSERT_EQ(VariableValue().rfind(expected, 0), 0u);  // the child inherits this value

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The path is quoted because it may contain blanks. CreateProcessW may write into the command
  // line, so it is passed as a modifiable buffer.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=ErrorRegistryChild.*";
  SetEnvironmentVariableW(L"ZB_REGISTRY_CHILD", L"1");
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
  // The child received its copy of the environment when it was created. Removing the flag here
  // keeps OwnsRegistry skipped in this process.
  SetEnvironmentVariableW(L"ZB_REGISTRY_CHILD", nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
}

// Runs only as the child of the test above.
TEST(ErrorRegistryChild, OwnsRegistry) {
  // With no buffer the call returns the size needed, ending zero included, so 0 means that the
  // flag is not set.
  if (GetEnvironmentVariableW(L"ZB_REGISTRY_CHILD", nullptr, 0) == 0) GTEST_SKIP();
  wchar_t expected[32];
  swprintf(expected, 32, L"%x:%x", static_cast<unsigned>(GetCurrentProcessId()),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(ZBErrorRegistry::Current())));
  ASSERT_NE(ZBErrorRegistry::Current(), nullptr);
  EXPECT_EQ(VariableValue(), expected);
  RaiseApp(3, L"child");
  EXPECT_EQ(LastError().code, 3);
}

// The HTTP task manager against the loopback server of http_task_test.py (its port in
// ZYN_HTTP_PORT): the messages each kind of answer gives, the success rule, the body in chunks,
// what the server saw of the request, abandoned tasks, the speed, and destruction while
// transfers hang. The manager is a hidden top-level window of the test thread, which pumps
// messages until the tasks have been reaped.
#include <winsock2.h>

#include <afxwin.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FCHttpTaskManager.h"

namespace {

const DWORD kWaitMs = 15000;
const DWORD kChunk = FCHttpTask::kDefaultChunkSize;

// The server's body bytes: byte i is (i * 7 + 3) mod 256.
std::string Pattern(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

std::string Narrow(LPCWSTR text) {
  std::string narrow;
  for (; *text; ++text)
    narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

CString Url(LPCWSTR path) {
  wchar_t port[16] = {};
  GetEnvironmentVariableW(L"ZYN_HTTP_PORT", port, 16);
  CString url(L"http://127.0.0.1:");
  url += port;
  url += path;
  return url;
}

// What the manager reported of one task, with the task's fields as they were at the end.
struct TaskRecord {
  int headers = 0;
  std::vector<DWORD> chunks;
  std::vector<DWORD> speeds;  // the task's speed after each chunk
  std::vector<DWORD> chunkTicks;
  std::string body;
  int finishes = 0;
  BOOL success = -1;
  DWORD status = 0;
  DWORD contentLength = 0;
  DWORD received = 0;
  BOOL hostReachable = FALSE;
  SYSTEMTIME lastModified = {};
  int abandonAtChunk = 0;  // > 0: the test clears the run flag in that chunk's OnReceive
};

class CRecordingManager : public FCHttpTaskManager<CWnd> {
 public:
  BOOL Create() {
    return CreateEx(0, AfxRegisterWndClass(0), L"HttpTask Notify Wnd", 0, 0, 0, 0, 0, nullptr, nullptr);
  }
  // Starts a task and records its reports in `record`.
  FCHttpTask* Start(std::unique_ptr<FCHttpTask> task, TaskRecord* record) {
    FCHttpTask* started = StartTask(std::move(task));
    if (started)
      m_records[started] = record;
    return started;
  }

 protected:
  void OnResponseHeader(FCHttpTask* task) override {
    TaskRecord& record = *m_records.at(task);
    ++record.headers;
    record.status = task->m_dwStatusCode;
    record.contentLength = task->m_dwContentLength;
    record.lastModified = task->m_LastModified;
  }
  void OnReceive(FCHttpTask* task, const BYTE* data, DWORD count) override {
    TaskRecord& record = *m_records.at(task);
    record.chunks.push_back(count);
    record.speeds.push_back(task->m_nSpeed);
    record.chunkTicks.push_back(GetTickCount());
    record.body.append(reinterpret_cast<const char*>(data), count);
    if (static_cast<int>(record.chunks.size()) == record.abandonAtChunk)
      task->m_bRun = 0;
  }
  void OnFinish(FCHttpTask* task, BOOL success) override {
    TaskRecord& record = *m_records.at(task);
    ++record.finishes;
    record.success = success;
    record.received = task->m_nReceived;
    record.hostReachable = task->m_bHostReachable;
  }

 private:
  std::map<FCHttpTask*, TaskRecord*> m_records;
};

// Dispatches the thread's messages until `done` holds, looking again after every message and
// whenever one of `wakers` is signalled; false when kWaitMs passed first.
template <class Condition>
bool PumpUntil(Condition done, const std::vector<HANDLE>& wakers = {}) {
  const DWORD start = GetTickCount();
  while (!done()) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kWaitMs)
      return false;
    MsgWaitForMultipleObjects(static_cast<DWORD>(wakers.size()), wakers.data(), FALSE, kWaitMs - elapsed,
                              QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// A sink that keeps the body and counts the sinks alive.
class CBodySink : public FCHttpDataSink {
 public:
  explicit CBodySink(std::string* body) : m_body(body) { ++s_live; }
  ~CBodySink() override { --s_live; }
  void Write(const BYTE* data, DWORD count) override { m_body->append(reinterpret_cast<const char*>(data), count); }
  static int s_live;

 private:
  std::string* m_body;
};
int CBodySink::s_live = 0;

// Counts the internet sessions the worker opens.
class CCountingSystem : public CHttpTaskSystem {
 public:
  HINTERNET Open(LPCWSTR agent) override {
    ++opens;
    return CHttpTaskSystem::Open(agent);
  }
  int opens = 0;
};

// WinINet as on Windows, where closing a request handle cuts short a read that blocks on
// another thread (WinINet under Wine goes on waiting for the server): each read runs on a helper
// thread, and the worker's read fails as cancelled once a handle of the task is closed. The
// helper ends when the server does.
class CCancellingSystem : public CHttpTaskSystem {
 public:
  CCancellingSystem()
      : m_closed(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_waiting(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  BOOL ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) override {
    auto pending = std::make_shared<PendingRead>(size);
    std::thread([pending, request] {
      pending->ok = IHttpTaskSystem::Default().ReadFile(request, pending->data.data(), pending->size, &pending->read);
      SetEvent(pending->done.Get());
    }).detach();
    const HANDLE events[] = {pending->done.Get(), m_closed.Get()};
    DWORD which = WaitForMultipleObjects(2, events, FALSE, kBlockedMs);
    if (which == WAIT_TIMEOUT) {
      SetEvent(m_waiting.Get());
      which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    }
    if (which != WAIT_OBJECT_0) {
      SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
      return FALSE;
    }
    memcpy(buffer, pending->data.data(), pending->read);
    *read = pending->read;
    return pending->ok;
  }
  BOOL CloseHandle(HINTERNET handle) override {
    SetEvent(m_closed.Get());
    return CHttpTaskSystem::CloseHandle(handle);
  }
  // Signalled once a read has been blocked for a while.
  HANDLE BlockedEvent() const { return m_waiting.Get(); }
  bool IsBlocked() const { return WaitForSingleObject(m_waiting.Get(), 0) == WAIT_OBJECT_0; }

 private:
  static const DWORD kBlockedMs = 100;
  struct PendingRead {
    explicit PendingRead(DWORD bytes)
        : size(bytes), data(bytes), done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    DWORD size;
    std::vector<BYTE> data;
    ZynKernelHandle done;
    BOOL ok = FALSE;
    DWORD read = 0;
  };
  ZynKernelHandle m_closed;
  ZynKernelHandle m_waiting;
};

class HttpTaskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  }
  static void TearDownTestSuite() { WSACleanup(); }

  void SetUp() override {
    ASSERT_NE(0u, GetEnvironmentVariableW(L"ZYN_HTTP_PORT", nullptr, 0)) << "run by http_task_test.py";
    m_manager = std::make_unique<CRecordingManager>();
    ASSERT_TRUE(m_manager->Create());
  }

  // Runs one task to its end (reaped by the manager) and records it.
  TaskRecord Run(std::unique_ptr<FCHttpTask> task, int abandonAtChunk = 0) {
    TaskRecord record;
    record.abandonAtChunk = abandonAtChunk;
    EXPECT_NE(nullptr, m_manager->Start(std::move(task), &record));
    EXPECT_TRUE(PumpUntil([this] { return m_manager->GetTaskList().empty(); })) << "the task was not reaped";
    return record;
  }
  TaskRecord Run(LPCWSTR path) { return Run(std::make_unique<FCHttpTask>(Url(path))); }

  std::unique_ptr<CRecordingManager> m_manager;
};

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

TEST_F(HttpTaskTest, EachAnswerEndsAsTheSuccessRuleSays) {
  struct Case {
    LPCWSTR path;
    DWORD status;
    DWORD contentLength;
    DWORD received;
    BOOL success;
    BOOL hostReachable;
  };
  const Case cases[] = {
      {L"/status/404", 404, 9, 0, FALSE, FALSE},           // no body is read
      {L"/bytes/20000", 200, 20000, 20000, TRUE, FALSE},   // the announced length arrived
      {L"/nolength/10000", 200, 0, 10000, TRUE, FALSE},    // no length: the host resolves
      {L"/short/20000/5000", 200, 20000, 5000, FALSE, TRUE},  // ended short, host reachable
  };
  SYSTEMTIME lastModified = {};
  lastModified.wYear = 2015, lastModified.wMonth = 10, lastModified.wDay = 21, lastModified.wHour = 7,
  lastModified.wMinute = 28;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    const TaskRecord record = Run(c.path);
    EXPECT_EQ(1, record.headers);
    EXPECT_EQ(c.status, record.status);
    EXPECT_EQ(c.contentLength, record.contentLength);
    EXPECT_EQ(1, record.finishes);
    EXPECT_EQ(c.success, record.success);
    EXPECT_EQ(c.received, record.received);
    EXPECT_EQ(c.hostReachable, record.hostReachable);
    EXPECT_EQ(Pattern(c.received), record.body);
    for (DWORD chunk : record.chunks) {
      EXPECT_GT(chunk, 0u);
      EXPECT_LE(chunk, kChunk);
    }
    if (c.status != 200) {
      EXPECT_TRUE(record.chunks.empty());
    }
    if (c.contentLength == 20000 && c.success) {
      EXPECT_TRUE(SameTime(lastModified, record.lastModified));
    }
  }
}

TEST_F(HttpTaskTest, TasksThatReachNoServerFailAtOnce) {
  // A host name that does not resolve fails in WinINet; a URL that cannot be cracked (no
  // scheme, a host name longer than any) fails before anything is opened.
  struct Case {
    CString url;
    int opens;
  };
  const Case cases[] = {
      {L"http://zyn-http-test.invalid/", 1},
      {L"not a url", 0},
      {CString(L"http://") + CString(L'h', 300) + L"/", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.url).substr(0, 40));
    CCountingSystem system;
    auto task = std::make_unique<FCHttpTask>(c.url);
    task->m_pSystem = &system;
    const DWORD start = GetTickCount();
    const TaskRecord record = Run(std::move(task));
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(c.opens, system.opens);
    EXPECT_EQ(0, record.headers);
    EXPECT_TRUE(record.chunks.empty());
    EXPECT_EQ(1, record.finishes);
    EXPECT_FALSE(record.success);
  }
}

TEST_F(HttpTaskTest, TheServerSeesTheUserAgentAndTheExtraHeaders) {
  struct Case {
    LPCWSTR agent;  // null: the task's default
    LPCWSTR headers;
    const char* echo;
  };
  const Case cases[] = {
      {nullptr, L"", "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\nX-Zyn-Probe: -\n"},
      {L"ZynTest/1.0", L"X-Zyn-Probe: 42\r\n", "User-Agent: ZynTest/1.0\nX-Zyn-Probe: 42\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.echo);
    std::string body;
    auto task = std::make_unique<FCHttpTask>(Url(L"/echo"));
    if (c.agent)
      task->m_strUserAgent = c.agent;
    task->m_strHeaders = c.headers;
    task->SetSink(new CBodySink(&body), TRUE);
    const TaskRecord record = Run(std::move(task));
    EXPECT_TRUE(record.success);
    EXPECT_EQ(c.echo, body);  // through the sink
    EXPECT_EQ(c.echo, record.body);
    EXPECT_EQ(0, CBodySink::s_live);  // the owned sink went with the task
  }
}

TEST_F(HttpTaskTest, AnAbandonedTaskGetsNoFinishAndIsStillReaped) {
  // The run flag cleared in the first chunk's OnReceive: no further chunk, no OnFinish.
  const TaskRecord record = Run(std::make_unique<FCHttpTask>(Url(L"/bytes/20000")), 1);
  EXPECT_EQ(1, record.headers);
  EXPECT_EQ(1u, record.chunks.size());
  EXPECT_EQ(0, record.finishes);
}

TEST_F(HttpTaskTest, TheSpeedIsMeasuredAfterMoreThan2000Ms) {
  // 8192 bytes at once, the rest 2200 ms later: the first chunk comes too early for a
  // measurement; the second gives the bytes since the worker started over the time since then.
  const DWORD start = GetTickCount();
  const TaskRecord record = Run(L"/trickle");
  ASSERT_EQ((std::vector<DWORD>{kChunk, kChunk}), record.chunks);
  EXPECT_TRUE(record.success);
  EXPECT_EQ(0u, record.speeds[0]);
  const DWORD elapsedAtMost = record.chunkTicks[1] - start + 20;
  EXPECT_GE(record.speeds[1], 2 * kChunk * 1000 / elapsedAtMost);
  EXPECT_LT(record.speeds[1], 2 * kChunk * 1000 / 2000);
}

TEST_F(HttpTaskTest, DestroyingTheManagerCutsHangingTransfersShort) {
  // Three transfers that hang in the body. Every wait that timed out would cost 500 ms and
  // end in TerminateThread, so a shorter destruction terminated no worker.
  const int kTasks = 3;
  CCancellingSystem systems[kTasks];
  TaskRecord records[kTasks];
  std::vector<HANDLE> blocked;
  for (int i = 0; i < kTasks; ++i) {
    blocked.push_back(systems[i].BlockedEvent());
    auto task = std::make_unique<FCHttpTask>(Url(L"/hang"));
    task->m_pSystem = &systems[i];
    ASSERT_NE(nullptr, m_manager->Start(std::move(task), &records[i]));
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < kTasks; ++i)
      if (records[i].headers != 1 || !systems[i].IsBlocked())
        return false;
    return true;
  }, blocked));
  const DWORD start = GetTickCount();
  m_manager.reset();
  EXPECT_LT(GetTickCount() - start, 500u);
  for (const TaskRecord& record : records)
    EXPECT_EQ(0, record.finishes);
}

}  // namespace

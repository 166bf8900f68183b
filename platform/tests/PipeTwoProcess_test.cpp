// Two real processes under Wine talk over a message-mode named pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct OwnedHandle {
  HANDLE h = nullptr;
  ~OwnedHandle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

TEST(PipeTwoProcessTest, PeerProcessAnswersOverANamedPipe) {
  wchar_t name[128];
  swprintf(name, 128, L"\\\\.\\pipe\\zyn_platform_test_%lu", GetCurrentProcessId());
  OwnedHandle pipe{CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096,
                                    4096, 0, nullptr)};
  ASSERT_NE(pipe.h, INVALID_HANDLE_VALUE);
  OwnedHandle connected{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped = {};
  overlapped.hEvent = connected.h;
  BOOL immediately = ConnectNamedPipe(pipe.h, &overlapped);
  DWORD connectError = GetLastError();
  ASSERT_TRUE(!immediately && (connectError == ERROR_IO_PENDING || connectError == ERROR_PIPE_CONNECTED));

  std::wstring commandLine = L"zyn_pipe_peer.exe " + std::wstring(name);
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(L"zyn_pipe_peer.exe", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  OwnedHandle processHandle{process.hProcess}, threadHandle{process.hThread};

  // A peer that dies before connecting must not hang the test.
  if (connectError == ERROR_IO_PENDING) {
    HANDLE waits[] = {connected.h, process.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0) << "the peer did not connect";
  }
  ULONG clientPid = 0;
  ASSERT_TRUE(GetNamedPipeClientProcessId(pipe.h, &clientPid));
  EXPECT_EQ(clientPid, process.dwProcessId);

  const std::wstring message = L"扫描开始 C:\\测试";
  OVERLAPPED io = {};
  io.hEvent = connected.h;
  ResetEvent(connected.h);
  DWORD bytes = 0;
  if (!WriteFile(pipe.h, message.data(), static_cast<DWORD>(message.size() * sizeof(wchar_t)), nullptr, &io)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(pipe.h, &io, &bytes, TRUE));

  wchar_t reply[256] = {};
  ResetEvent(connected.h);
  if (!ReadFile(pipe.h, reply, sizeof(reply) - sizeof(wchar_t), nullptr, &io)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    HANDLE waits[] = {connected.h, process.hProcess};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, 60000);
    ASSERT_TRUE(which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 1);
  }
  ASSERT_TRUE(GetOverlappedResult(pipe.h, &io, &bytes, TRUE));
  EXPECT_EQ(std::wstring(reply, bytes / sizeof(wchar_t)), L"回复:" + message);

  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
